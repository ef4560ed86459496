#include "DesktopServices.h"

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

void DesktopServices::launchAsync (juce::FileChooser& chooser, int flags, FileResult onResult)
{
    // The framework's zenity launcher moves the process into the start folder to show it there;
    // the host's working directory is not ours to change, so it is put back once the dialog runs.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    auto typed = std::make_shared<TypedName>();
    chooser.launchAsync (flags, [onResult = std::move (onResult), typed] (const juce::FileChooser& fc)
                         {
                             auto result = fc.getResult();
                             if (result != juce::File() && typed->startsWithTilde())
                                 result = juce::File (juce::File::addTrailingSeparator (typed->folder.getFullPathName()) + typed->name);
                             onResult (result);
                         });
    watchTypedName (typed);
    workingDirectory.setAsCurrentWorkingDirectory();
}

namespace
{
/** The first component of the type among the children (and, when deep, their descendants). */
template <typename T>
T* findWithin (juce::Component& parent, bool deep = true)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;
        if (auto* found = deep ? findWithin<T> (*child) : nullptr)
            return found;
    }
    return nullptr;
}
} // namespace

void DesktopServices::watchTypedName (const std::shared_ptr<TypedName>& typed)
{
    // The framework's own dialog (used when no desktop dialog is installed) joins its folder and
    // the typed name with a call that reads "~Pad" as user Pad's home folder. The folder and the
    // name as typed are read just before it closes, so the answer can be joined literally.
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    if (dialog == nullptr)
        return;

    auto* browser = findWithin<juce::FileBrowserComponent> (*dialog);
    if (browser == nullptr || ! browser->isSaveMode())
        return;

    // The name box is the browser's only text box of its own.
    auto* nameBox = findWithin<juce::TextEditor> (*browser, false);
    if (nameBox == nullptr)
        return;

    // Callbacks attached later run first, so this one still sees the dialog.
    juce::ModalComponentManager::getInstance()->attachCallback (
        dialog, juce::ModalCallbackFunction::create (
                    [typed, browserPtr = juce::Component::SafePointer<juce::FileBrowserComponent> (browser),
                     namePtr = juce::Component::SafePointer<juce::TextEditor> (nameBox)] (int)
                    {
                        if (browserPtr != nullptr && namePtr != nullptr)
                        {
                            typed->folder = browserPtr->getRoot();
                            typed->name = namePtr->getText();
                        }
                    }));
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
