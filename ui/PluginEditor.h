#pragma once

#include "../core/PluginProcessor.h"
#include "../core/PresetManager.h"
#include "ui/AiGenPopup.h"
#include "ui/DesktopServices.h"
#include "ui/FxModulePopup.h"
#include "ui/PictureCache.h"
#include "ui/controls/HoverReadoutOwner.h"
#include "ui/controls/HoverableLabel.h"
#include "ui/controls/HoverableSlider.h"
#include "ui/controls/LabelHoverArea.h"
#include "ui/controls/BurgerMenuButtonLookAndFeel.h"
#include "ui/controls/GearButtonLookAndFeel.h"
#include "ui/controls/HorizontalSliderLookAndFeel.h"
#include "ui/controls/LargeKnobLookAndFeel.h"
#include "ui/controls/PageNumButtonLookAndFeel.h"
#include "ui/controls/PresetDropdownLookAndFeel.h"
#include "ui/controls/PresetNavButtonLookAndFeel.h"
#include "ui/controls/PresetSaveButtonLookAndFeel.h"
#include "ui/controls/SmallKnobLookAndFeel.h"
#include "ui/controls/SyncButtonLookAndFeel.h"
#include "ui/controls/ProgressIndicator.h"
#include "ui/controls/RangeKnobSlider.h"
#include "ui/controls/VUMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

/** Quaverra's window: the page picture scaled into the 800 x 600 design frame, with the
    controls laid over its artwork. Every control carries its member name as component ID. */
class HLQuaverraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                       public juce::Timer,
                                       public juce::AudioProcessorValueTreeState::Listener,
                                       public juce::Slider::Listener,
                                       public HoverReadoutOwner,
                                       private juce::AsyncUpdater
{
public:
    HLQuaverraAudioProcessorEditor (HLQuaverraAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~HLQuaverraAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** Fills a hidden read-out from its control and shows it in front; a shown one stays. */
    void updateHoverValueText (HoverableLabel* label) override;
    /** Sets a read-out's text from its control, as when it comes up. */
    void showControlValue (HoverableLabel* label) override;
    void hideMainControls();
    void showMainControls();

    /** Rebinds the six module knobs to the modules of the page that pageNum holds. */
    void updateFxPage();
    void updateTimeLabels();
    void toggleFreeze();

    /** What the gear of a column and the generator button open. */
    void openFxModulePopup (int column);
    void openGeneratorPopup();

    //==============================================================================
    // Preset bar, burger menu and preset dialogs (message thread). Each handler does nothing
    // once the window is no longer shown.

    enum BurgerMenuItem
    {
        resetItem = 1,
        savePresetItem,
        loadPresetItem,
        manualItem,
        helpItem
    };

    /** Reset; Save Preset, Load Preset; Manual, Help; separators between the groups. */
    static juce::PopupMenu createBurgerMenu();
    void showBurgerMenu();
    void handleBurgerMenuResult (int itemID);
    void presetBoxChanged();
    void loadPreviousPresetStep();
    void loadNextPresetStep();
    void showLoadPresetDialog();
    void showSavePresetDialog();
    void onLoadPresetFileChosen (const juce::File& file);
    void onSavePresetFileChosen (const juce::File& file);
    /** Every parameter to its default; the box then shows "Default". */
    void resetAllParameters();

    /** How web pages, file dialogs and questions reach the desktop; tests replace these. */
    DesktopServices desktop;

    PresetManager* getPresetManager() noexcept { return presetManager.get(); }
    FxModulePopup* getFxModulePopup() noexcept { return fxModulePopup.get(); }

    /** The design frame: scale and the scaled 800 x 600 frame, centred in a window of w x h. */
    struct Frame
    {
        float scale;
        juce::Rectangle<int> area;
        juce::Rectangle<int> place (float x, float y, float w, float h) const noexcept;
    };
    static Frame frameFor (int width, int height) noexcept;

private:
    /** Shows or hides the controls that a popup covers and that always return with the window. */
    void setMainControlsVisible (bool visible);
    static RangeKnobSlider valueKnob (HLQuaverraAudioProcessorEditor&, HoverableLabel&, size_t column);
    static RangeKnobSlider mixKnob (HLQuaverraAudioProcessorEditor&, HoverableLabel&, size_t column);
    void buildInterface();
    void setupSliders();
    void setupButtons();
    void setupPresetBar();
    void setupTimeLabels();
    void createAttachments();
    void updatePresetBox();
    bool isWindowShown() const;
    void postPresetRefresh();
    void launchPresetDialog (bool loading);
    void releaseFileDialog (const DesktopServices::FileDialog* dialog);
    /** Saves to the chosen file and shows why when it could not. */
    void savePreset (const juce::File& chosen);
    /** Shows a message on the status line for a number of timer ticks. */
    void showStatus (const juce::String& text, int ticks);
    void updateLevelLabels();
    std::optional<juce::String> readoutText (const HoverableLabel* label, bool floorInclusive) const;
    void updateSyncVisibility();
    void turnPage (int direction);
    bool isOn (const char* parameterID) const;
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& apvts;
    HLQuaverraAudioProcessor& audioProcessor;

    std::unique_ptr<ProgressIndicator> progressIndicator;

    std::unique_ptr<HorizontalSliderLookAndFeel> horizontalSliderLookAndFeel;
    std::unique_ptr<LargeKnobLookAndFeel> largeKnobLookAndFeel;
    std::unique_ptr<SmallKnobLookAndFeel> smallKnobLookAndFeel;
    std::unique_ptr<SyncButtonLookAndFeel> syncButtonLookAndFeel;
    std::unique_ptr<PageNumButtonLookAndFeel> pageNumButtonLookAndFeel;
    std::unique_ptr<GearButtonLookAndFeel> gearButtonLookAndFeel;
    std::unique_ptr<BurgerMenuButtonLookAndFeel> burgerMenuButtonLookAndFeel;
    std::unique_ptr<PresetSaveButtonLookAndFeel> presetSaveButtonLookAndFeel;
    std::unique_ptr<PresetDropdownLookAndFeel> presetDropdownLookAndFeel;
    std::unique_ptr<PresetNavButtonLookAndFeel> presetNavButtonLookAndFeel;

    std::array<std::unique_ptr<VUMeter>, 2> inputMeters, outputMeters;

    juce::Slider stutterTimeFreeKnob, stutterTimeBpmKnob, refreshTimeFreeKnob, refreshTimeBpmKnob;
    juce::TextButton stutterSyncButton, refreshSyncButton;
    std::array<juce::TextButton, 2> pageButtons;
    std::array<juce::TextButton, 3> gearButtons;
    juce::TextButton aiGenButton, freezeButton;

    juce::Label stutterTimeFreeLabel, stutterTimeBpmLabel, refreshTimeFreeLabel, refreshTimeBpmLabel;
    HoverableLabel inputLabel, mixLabel, outputLabel;
    std::array<HoverableLabel, 3> moduleValueLabels, moduleMixLabels;
    LabelHoverArea inputHoverArea, mixHoverArea, outputHoverArea;
    std::array<LabelHoverArea, 3> moduleValueHoverAreas, moduleMixHoverAreas;
    HoverableSlider inputSlider, mixSlider, outputSlider;
    std::array<RangeKnobSlider, 3> moduleValueKnobs, moduleMixKnobs;

    juce::TextButton burgerButton, savePresetButton;
    juce::ComboBox presetBox;
    juce::TextButton prevPresetButton, nextPresetButton;

    std::unique_ptr<PresetManager> presetManager;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> stutterTimeFreeAttachment, stutterTimeBpmAttachment, refreshTimeFreeAttachment,
        refreshTimeBpmAttachment, inputAttachment, mixAttachment, outputAttachment;
    std::array<std::unique_ptr<SliderAttachment>, 3> moduleValueAttachments, moduleMixAttachments;
    std::unique_ptr<ButtonAttachment> stutterSyncAttachment, refreshSyncAttachment;

    juce::Label statusLabel;
    int statusCountdown = 0;

    // The question before a preset file is replaced, while it is open. It goes with the window.
    juce::Component::SafePointer<juce::Component> replaceQuestion;

    std::unique_ptr<FxModulePopup> fxModulePopup;

    // Every file dialog this window opened and whose result is not handled yet. They go with the
    // window, and a result that arrives after it has gone is dropped.
    std::vector<std::unique_ptr<DesktopServices::FileDialog>> fileDialogs;

    // Parameter changes may arrive on the audio thread: each kind of update is flagged here and
    // carried out once on the message thread, reading the values current then.
    std::atomic<bool> timeLabelsPending { false }, syncPending { false }, pagePending { false };

    // The eight page pictures, at the frame's size in physical pixels. Every page shown stays
    // ready for the next turn (a new decode takes about 100 ms) while the copies hold up to
    // 192 MB: all eight up to 3200 x 2400 physical pixels, 1600 x 1200 at double density.
    PictureCache pages;

    // Last, so it goes first: it waits for a pending generator run while the window is still whole.
    std::unique_ptr<AiGenPopup> aiGenPopup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HLQuaverraAudioProcessorEditor)
};
