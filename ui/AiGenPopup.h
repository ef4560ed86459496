#pragma once

#include "../generator/PatchGenerator.h"
#include "PictureCache.h"
#include "controls/PopupBlocker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <thread>

class HLQuaverraAudioProcessorEditor;

/** The window-sized overlay in which the user describes a sound and asks for matching settings.
    A run happens on a worker thread; the 16 ms timer picks up its completion, reports the result
    and closes the popup after a run that changed settings. */
class AiGenPopup : public juce::Component,
                   public juce::Timer
{
public:
    /** Children carry their member names as component IDs. */
    explicit AiGenPopup (HLQuaverraAudioProcessorEditor& owner);
    /** Waits for a pending run: it touches the parameter state, never the popup. */
    ~AiGenPopup() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void timerCallback() override;

    void showPopup();
    void closePopup();
    void onGenerateClicked();

    static constexpr const char* initialPrompt = "Enter your sound description...";

private:
    /** Completion of a run, posted by the worker to the message thread. */
    void markGenerationDone (const juce::String& summary, int appliedCount);

    HLQuaverraAudioProcessorEditor& editor;
    std::unique_ptr<PictureCache::View> backgroundComponent;
    std::unique_ptr<PopupBlocker> blocker;
    juce::TextButton closeButton;
    juce::TextEditor promptEditor;
    juce::TextButton generateButton { "Generate" };
    juce::Label messageLabel;
    juce::Label statusLabel;

    std::atomic<bool> generationDone { false };
    std::atomic<bool> isGenerating { false };
    juce::String summaryText;
    int lastAppliedCount = 0;
    /** A run applied nothing and the person has neither typed nor pressed Generate since: its
        message stays up, also across closing and reopening (the run may end while closed). */
    bool failedRunMessageKept = false;

    /** Rules, random engine and summary of the runs; while a run is pending only the worker uses it. */
    std::shared_ptr<PatchGenerator> generator;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AiGenPopup)
};
