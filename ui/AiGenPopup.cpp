/*
 * Runs the window-sized overlay where a sound description is typed and turned into settings. The
 * constructor styles the children and builds a PatchGenerator seeded from std::random_device.
 * onGenerateClicked checks the prompt, starts a worker thread that generates and applies settings,
 * and starts a 16 ms timer. The worker posts markGenerationDone through callAsync with a
 * SafePointer; it stores the summary and count and then raises generationDone, which timerCallback
 * polls. A run that applied nothing leaves the popup open with its message, and
 * failedRunMessageKept keeps that message across closing and reopening until the prompt is edited
 * or Generate is pressed again.
 */
#include "AiGenPopup.h"

#include "PluginEditor.h"
#include "UiData.h"

#include <random>
#include <utility>

namespace
{
// The static_cast relies on the editor's processor being an HLQuaverraAudioProcessor.
juce::AudioProcessorValueTreeState& parameterStateOf (HLQuaverraAudioProcessorEditor& editor)
{
    return static_cast<HLQuaverraAudioProcessor&> (editor.processor).apvts;
}

std::uint32_t freshSeed()
{
    std::random_device device;
    // std::random_device yields an unsigned int, cast here to 32 bits for the generator's seed.
    return (std::uint32_t) device();
}
} // namespace

// The generator is held by shared_ptr so the worker lambda can own a copy of it.
AiGenPopup::AiGenPopup (HLQuaverraAudioProcessorEditor& owner)
    : editor (owner),
      generator (std::make_shared<PatchGenerator> (parameterStateOf (owner), freshSeed()))
{
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] { closePopup(); };
    // Fully transparent, so it works as a click area over the background artwork.
    closeButton.setAlpha (0.0f);
    addAndMakeVisible (closeButton);

    promptEditor.setMultiLine (true, true);
    promptEditor.setReturnKeyStartsNewLine (true);
    promptEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFFFFFFFFu));
    promptEditor.setColour (juce::TextEditor::textColourId, juce::Colour (0xFF000000u));
    promptEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF000000u));
    promptEditor.setFont (juce::Font (14.0f, juce::Font::plain));
    // The placeholder is real text, which is why onGenerateClicked rejects a prompt equal to it.
    promptEditor.setText (initialPrompt, false);
    promptEditor.setWantsKeyboardFocus (true);
    promptEditor.setPopupMenuEnabled (true);
    promptEditor.setEscapeAndReturnKeysConsumed (false);
    promptEditor.onTextChange = [this] {
        // std::exchange clears the flag and returns its old value, so only the first edit after a
        // failed run hides the kept message.
        if (std::exchange (failedRunMessageKept, false))
            messageLabel.setVisible (false);
    };
    addAndMakeVisible (promptEditor);

    generateButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    generateButton.onClick = [this] { onGenerateClicked(); };
    addAndMakeVisible (generateButton);

    messageLabel.setJustificationType (juce::Justification::topLeft);
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF000000u));
    messageLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xE6FFFFFFu));
    messageLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    addAndMakeVisible (messageLabel);

    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF0000FFu));
    statusLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xCCFFFFFFu));
    statusLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    addAndMakeVisible (statusLabel);

    backgroundComponent = std::make_unique<PictureCache::View> (
        PictureCache::Png { UiData::generator_popup_png, UiData::generator_popup_pngSize });
    // Added after the controls, so it would cover them; showPopup puts them back in front.
    addAndMakeVisible (*backgroundComponent);

    closeButton.setComponentID ("closeButton");
    promptEditor.setComponentID ("promptEditor");
    generateButton.setComponentID ("generateButton");
    messageLabel.setComponentID ("messageLabel");
    statusLabel.setComponentID ("statusLabel");
    backgroundComponent->setComponentID ("backgroundComponent");
}

AiGenPopup::~AiGenPopup()
{
    stopTimer();
    // The worker never waits for the message thread, so joining here cannot deadlock; its posted
    // completion finds the popup gone and does nothing.
    if (worker.joinable())
        worker.join();
}

void AiGenPopup::resized()
{
    // The layout is drawn at 800×600 and scaled by the smaller ratio to keep its shape; at
    // 1200×600, s = min(1.5, 1.0) = 1.0.
    const float s = juce::jmin ((float) getWidth() / 800.0f, (float) getHeight() / 600.0f);
    const auto place = [s] (juce::Component& c, float x, float y, float w, float h) {
        c.setBounds ((int) (x * s), (int) (y * s), (int) (w * s), (int) (h * s));
    };
    place (closeButton, 600.0f, 125.0f, 25.0f, 25.0f);
    place (promptEditor, 175.0f, 180.0f, 450.0f, 150.0f);
    place (generateButton, 340.0f, 345.0f, 120.0f, 30.0f);
    place (messageLabel, 175.0f, 385.0f, 450.0f, 100.0f);
    // The status line overlaps the Generate button (y 350–380 against 345–375), which is why
    // timerCallback hides it after a run that applied nothing.
    place (statusLabel, 250.0f, 350.0f, 300.0f, 30.0f);

    backgroundComponent->setBounds (getLocalBounds());
    // The blocker exists only once showPopup has run.
    if (blocker != nullptr)
        blocker->setBounds (getLocalBounds());
}

void AiGenPopup::showPopup()
{
    // Created on the first show and reused afterwards.
    if (blocker == nullptr)
    {
        blocker = std::make_unique<PopupBlocker>();
        blocker->setComponentID ("blocker");
    }
    addAndMakeVisible (*blocker);
    blocker->setBounds (getLocalBounds());
    backgroundComponent->setVisible (true);
    backgroundComponent->setBounds (getLocalBounds());

    // Back to front.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             blocker.get(), backgroundComponent.get(), &promptEditor, &generateButton, &closeButton, &messageLabel,
             &statusLabel })
        c->toFront (false);

    closeButton.setVisible (true);
    promptEditor.setVisible (true);
    generateButton.setVisible (true);
    // On reopening, the message shows only when a failed run's message is being kept.
    messageLabel.setVisible (failedRunMessageKept);
    statusLabel.setVisible (false);

    editor.hideMainControls();
    setVisible (true);
    toFront (false);
    // Called explicitly so a freshly created blocker and the children get their bounds before
    // painting.
    resized();
    repaint();

    // Focus only sticks once the popup is showing and in front.
    promptEditor.grabKeyboardFocus();
}

// Does not stop the timer, so a run that ends while the popup is closed is still picked up by
// timerCallback.
void AiGenPopup::closePopup()
{
    if (blocker != nullptr)
        blocker->setVisible (false);
    backgroundComponent->setVisible (false);
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &closeButton, &promptEditor, &generateButton, &messageLabel, &statusLabel })
        c->setVisible (false);
    editor.showMainControls();
    setVisible (false);
    repaint();
}

void AiGenPopup::onGenerateClicked()
{
    // The button is also disabled during a run, but this guard stops a second worker from starting
    // through any other caller.
    if (isGenerating.load())
        return;

    failedRunMessageKept = false;
    const auto prompt = promptEditor.getText().trim();
    // initialPrompt has no surrounding spaces, so comparing the trimmed text still catches the
    // untouched placeholder.
    if (prompt.isEmpty() || prompt == initialPrompt)
    {
        messageLabel.setText ("Please enter a description", juce::dontSendNotification);
        messageLabel.setVisible (true);
        return;
    }

    isGenerating = true;
    generateButton.setEnabled (false);
    generateButton.setButtonText ("Generating...");
    statusLabel.setText ("Analyzing your description...", juce::dontSendNotification);
    statusLabel.setVisible (true);
    messageLabel.setVisible (false);

    // The previous run posted its completion before this one could start: its thread has ended.
    if (worker.joinable())
        worker.join();

    // The worker only touches the generator it shares and the copied prompt; it reaches the popup
    // only through the posted call, whose SafePointer is null once the popup is deleted.
    worker = std::thread ([run = generator, prompt, popup = juce::Component::SafePointer<AiGenPopup> (this)] {
        const int applied = run->applySettings (run->generateSettings (prompt));
        juce::MessageManager::callAsync ([popup, summary = run->getSummaryText(), applied] {
            if (auto* p = popup.getComponent())
                p->markGenerationDone (summary, applied);
        });
    });

    // Polls about 60 times a second until markGenerationDone raises the flag.
    startTimer (16);
}

void AiGenPopup::markGenerationDone (const juce::String& summary, int appliedCount)
{
    summaryText = summary;
    lastAppliedCount = appliedCount;
    // Raised last, after the values that timerCallback reads.
    generationDone = true;
}

void AiGenPopup::timerCallback()
{
    if (! generationDone.load())
        return;

    // Resets the run state first, so Generate can start the next run from either branch below.
    stopTimer();
    isGenerating = false;
    generationDone = false;
    generateButton.setEnabled (true);
    generateButton.setButtonText ("Generate");

    // A count of zero or below means no setting changed.
    if (lastAppliedCount < 1)
    {
        // Nothing changed: stay open so the description can be reworded. The status line would
        // cover the Generate button, so it goes.
        statusLabel.setVisible (false);
        messageLabel.setText (summaryText, juce::dontSendNotification);
        messageLabel.setVisible (true);
        failedRunMessageKept = true;
        return;
    }

    statusLabel.setText ("Generation complete!", juce::dontSendNotification);
    statusLabel.setVisible (true);
    messageLabel.setText ("Applied Settings:\n" + summaryText, juce::dontSendNotification);
    messageLabel.setVisible (true);

    // Closing only while still shown: a popup opened meanwhile must keep the main controls hidden.
    juce::Timer::callAfterDelay (0, [popup = juce::Component::SafePointer<AiGenPopup> (this)] {
        if (auto* p = popup.getComponent(); p != nullptr && p->isVisible())
            p->closePopup();
    });
}
