#pragma once

#include "PictureCache.h"
#include "controls/PopupBlocker.h"
#include "controls/PopupDropdownLookAndFeel.h"
#include "controls/PopupValueLabel.h"
#include "controls/RangeSliderParameterAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

class HLQuaverraAudioProcessorEditor;

/** The settings of one FX module beyond its two window knobs, opened by the gear above the
    module's column: its follow mode, its own extra settings (two-thumb sliders for a setting and
    its sweep end, drop-down lists) and its input and output gains, one row each. The rows exist
    only while the popup is open. */
class FxModulePopup : public juce::Component,
                      public juce::AudioProcessorValueTreeState::Listener,
                      private juce::AsyncUpdater
{
public:
    /** One row of a module's list. */
    struct ControlDescriptor
    {
        juce::String paramID;
        juce::String rangeParamID; // empty when the row has no sweep end
        juce::String label;
        int kind = slider;
        juce::StringArray choices; // drop-down items, in order

        enum Kind
        {
            slider = 0,
            checkbox = 1,
            dropdown = 2
        };
    };

    FxModulePopup (HLQuaverraAudioProcessorEditor* editor, juce::AudioProcessorValueTreeState* state);
    ~FxModulePopup() override;

    /** Opens the popup for the module in column 0..2 of the current page. */
    void showForSlot (int column);
    void closePopup();

    bool isPopupOpen() const noexcept { return isOpen.load(); }
    int getCurrentSlot() const noexcept { return currentSlot; }

    /** Module index 0..23 of a column on the current page, or -1 for a page outside 1..8. */
    int moduleIndexFor (int column) const;
    juce::String getModuleName (int column) const;
    std::vector<ControlDescriptor> getModuleControls (int column) const;
    /** The follow-mode ID of the open module, empty when closed. */
    juce::String getFollowParameterID() const;

    /** The tables, by module index 0..23 ("UNKNOWN" and no rows outside). */
    static juce::String moduleName (int moduleIndex);
    static std::vector<ControlDescriptor> moduleControls (int moduleIndex);

    /** The open rows, for inspection: row i's name label, control and value read-out. */
    int getNumRows() const noexcept { return (int) controls.size(); }
    juce::Label* getRowName (int i) const { return nameLabels[(size_t) i].get(); }
    juce::Component* getRowControl (int i) const { return controls[(size_t) i].get(); }
    PopupValueLabel* getRowValue (int i) const { return valueLabels[(size_t) i].get(); }
    juce::String getTitle() const { return titleLabel.getText(); }
    juce::Rectangle<int> getTitleBounds() const { return titleLabel.getBounds(); }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    /** Any thread: posts a refresh of the Follow list. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    struct RowMetrics
    {
        int y0, rowHeight, rowStep, nameWidth, controlWidth, x0;
    };
    RowMetrics rowMetrics() const;
    float layoutScale() const;

    void buildControlRows (int column);
    void clearControlRows();
    void layoutRows();
    void refreshFollowDropdown();
    void addFollowListener();
    void removeFollowListener();
    void handleAsyncUpdate() override;

    HLQuaverraAudioProcessorEditor* editor;
    juce::AudioProcessorValueTreeState* state;
    std::atomic<bool> isOpen { false };
    int currentSlot = -1;
    int openModule = -1;
    // The follow parameter this popup listens to: removed by this ID, never by the current page,
    // which the host may have changed while the popup was open.
    juce::String registeredFollowID;

    std::unique_ptr<PictureCache::View> backgroundComponent;
    std::unique_ptr<PopupBlocker> blocker;
    juce::TextButton closeButton;
    juce::Label titleLabel;

    std::vector<std::unique_ptr<RangeSliderParameterAttachment>> rangeAttachments;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::vector<std::unique_ptr<juce::Label>> nameLabels;
    std::vector<std::unique_ptr<PopupValueLabel>> valueLabels;
    std::unique_ptr<PopupDropdownLookAndFeel> dropdownLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxModulePopup)
};
