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
    chooser.launchAsync (flags, [onResult = std::move (onResult)] (const juce::FileChooser& fc)
                         { onResult (fc.getResult()); });
    workingDirectory.setAsCurrentWorkingDirectory();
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
