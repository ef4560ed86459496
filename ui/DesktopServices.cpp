#include "DesktopServices.h"

#include "core/FileInFolder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

void DesktopServices::openInDefaultBrowser (const juce::URL& page)
{
    // The framework hands the address to a shell, where a '$' or a backquote in the install path
    // would run as a command. The opener gets it as one argument instead, with no shell between.
    const auto address = page.toString (true).toStdString();
    const char* const opener[] = { "xdg-open", address.c_str(), nullptr };
    const char* const fallback[] = { "/etc/alternatives/x-www-browser", address.c_str(), nullptr };

    const auto child = fork();

    if (child == 0)
    {
        // The opener runs in a grandchild that init adopts, so no zombie is left with the host.
        setsid();

        if (fork() == 0)
        {
            if (const auto devNull = open ("/dev/null", O_RDWR); devNull >= 0)
            {
                dup2 (devNull, STDIN_FILENO);
                dup2 (devNull, STDOUT_FILENO);
                dup2 (devNull, STDERR_FILENO);
            }

            execvp (opener[0], const_cast<char* const*> (opener));
            execv (fallback[0], const_cast<char* const*> (fallback));
        }

        _exit (0);
    }

    if (child > 0)
        waitpid (child, nullptr, 0);
}

/** The framework's file browser in its dialog box, put together as the framework's own chooser
    does it. The browser keeps its name box to itself but hands it to its look-and-feel to lay
    out; that is where it is picked up, so the name can be read as typed. */
class DesktopServices::FileDialog::OwnDialog
{
public:
    OwnDialog (const FileDialog& request, FileResult onResultToUse)
        : onResult (std::move (onResultToUse)), parts (std::make_unique<Parts> (request))
    {
        parts->box.centreWithDefaultSize (nullptr);
        parts->box.enterModalState (true,
                                    juce::ModalCallbackFunction::create (
                                        [this, box = juce::Component::SafePointer<juce::Component> (&parts->box)] (int result)
                                        {
                                            if (box != nullptr)
                                                closed (result != 0);
                                        }),
                                    false);
    }

    ~OwnDialog()
    {
        if (parts != nullptr)
            parts->box.exitModalState (0);
    }

private:
    /** The default look, which also keeps the name box it is given to lay out. */
    struct NameBoxLook : juce::LookAndFeel_V4
    {
        void layoutFileBrowserComponent (juce::FileBrowserComponent& browser, juce::DirectoryContentsDisplayComponent* list,
                                         juce::FilePreviewComponent* preview, juce::ComboBox* pathBox,
                                         juce::TextEditor* filenameBox, juce::Button* goUpButton) override
        {
            nameBox = filenameBox;
            juce::LookAndFeel_V4::layoutFileBrowserComponent (browser, list, preview, pathBox, filenameBox, goUpButton);
        }

        juce::Component::SafePointer<juce::TextEditor> nameBox;
    };

    struct Parts
    {
        explicit Parts (const FileDialog& request)
            : filter ((request.flags & juce::FileBrowserComponent::canSelectFiles) != 0 ? request.filters : juce::String(),
                      (request.flags & juce::FileBrowserComponent::canSelectDirectories) != 0 ? "*" : juce::String(), {}),
              browser (request.flags, request.start, &filter, nullptr),
              box (request.title, {}, browser, (request.flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
                   browser.findColour (juce::AlertWindow::backgroundColourId))
        {
            browser.setLookAndFeel (&look);
        }

        ~Parts() { browser.setLookAndFeel (nullptr); }

        NameBoxLook look;
        juce::WildcardFileFilter filter;
        juce::FileBrowserComponent browser;
        juce::FileChooserDialogBox box;
    };

    /** The file the dialog names: the browser's own reading of the name box, except for a bare
        name starting with "~". The browser reads "~Pad" as the home folder of a user Pad, and
        where there is no such user the framework's chooser hands it back as "/~Pad"; here it is
        a file of that name in the folder shown. */
    juce::File chosenFile() const
    {
        const auto& folder = parts->browser.getRoot();
        const auto name = parts->look.nameBox != nullptr ? parts->look.nameBox->getText() : juce::String();
        if (name.startsWithChar ('~') && ! name.containsChar ('/') && folder != juce::File())
            return qv::fileInFolder (folder, name);
        return parts->browser.getNumSelectedFiles() > 0 ? parts->browser.getSelectedFile (0) : juce::File();
    }

    void closed (bool accepted)
    {
        const auto chosen = accepted ? chosenFile() : juce::File();
        // The dialog goes as it closes, as the framework's chooser's does.
        parts.reset();
        // Whoever receives the result may let this dialog go at once.
        const auto report = onResult;
        report (chosen);
    }

    FileResult onResult;
    std::unique_ptr<Parts> parts;
};

DesktopServices::FileDialog::FileDialog (const juce::String& titleToUse, const juce::File& startToUse,
                                         const juce::String& filtersToUse, int flagsToUse)
    : title (titleToUse),
      start (startToUse),
      filters (filtersToUse.containsNonWhitespaceChars() ? filtersToUse : "*"),
      flags (flagsToUse)
{
}

DesktopServices::FileDialog::~FileDialog() = default;

void DesktopServices::launchAsync (FileDialog& dialog, FileResult onResult)
{
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        launchOwnDialog (dialog, std::move (onResult));
        return;
    }

    // The framework's zenity launcher moves the process into the start folder to show it there;
    // the host's working directory is not ours to change, so it is put back once the dialog runs.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    dialog.ownDialog.reset();
    dialog.desktopChooser = std::make_unique<juce::FileChooser> (dialog.title, dialog.start, dialog.filters);
    dialog.desktopChooser->launchAsync (dialog.flags, [onResult = std::move (onResult)] (const juce::FileChooser& chooser)
                                        { onResult (chooser.getResult()); });
    workingDirectory.setAsCurrentWorkingDirectory();
}

void DesktopServices::launchOwnDialog (FileDialog& dialog, FileResult onResult)
{
    dialog.desktopChooser.reset();
    dialog.ownDialog = std::make_unique<FileDialog::OwnDialog> (dialog, std::move (onResult));
}

juce::Component* DesktopServices::askAsync (juce::Component& window, const juce::MessageBoxOptions& question, Answer onAnswer)
{
    // As AlertWindow::showAsync shows it, but the alert is handed back: it must not outlive the
    // window it is placed over.
    auto* alert = window.getLookAndFeel().createAlertWindow (question.getTitle(), question.getMessage(),
                                                             question.getButtonText (0), question.getButtonText (1), {},
                                                             question.getIconType(), 2, &window);
    alert->enterModalState (true,
                            juce::ModalCallbackFunction::create ([onAnswer = std::move (onAnswer)] (int button)
                                                                 { onAnswer (button == 1); }),
                            true);
    return alert;
}
