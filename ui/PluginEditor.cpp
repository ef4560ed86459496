/*
 * Builds the plugin window: every control is placed from design rectangles in 800 x 600 units,
 * scaled to fit the window and letterboxed, and is bound to its parameter through an attachment,
 * with the three pairs of module knobs rebound whenever the page parameter changes. Parameter
 * listener callbacks may arrive on any thread; they only raise atomic flags and post one async
 * update, which then refreshes the page, the sync switches and the time read-outs on the message
 * thread. A 16 ms timer counts down the status line, feeds the meters and progress overlay and
 * repaints, and the page picture is drawn from a PictureCache. The preset bar, burger menu and
 * file dialogs hand their results back through callAsync with a SafePointer, so the work runs
 * after the dialog or menu has closed and is dropped if the window has gone.
 */
#include "PluginEditor.h"

#include "../params/ParameterIds.h"
#include "../params/ParameterLayout.h"
#include "UiData.h"
#include "ReadoutFormat.h"
#include "ui/ExternalPages.h"
#include "ui/controls/DisplayTypeface.h"
#include "ui/controls/ValueText.h"

#include <algorithm>

namespace
{
// One row per effect module: the parameter ID of its main setting, the ID of its mix and the unit
// suffix shown by its value knob's read-out.
struct FxModule
{
    const char* mainID;
    const char* mixID;
    const char* suffix;
};

// Filled from FxPages.def, each mix ID being the module name followed by "Mix". updateFxPage reads
// row 3 * (page - 1) + column, so the rows must run page by page, three per page, for 8 pages.
constexpr std::array<FxModule, 24> fxModules { {
#define QV_FX_MODULE(module, mainSetting, suffix, name, caption) { #mainSetting, #module "Mix", suffix },
#include "FxPages.def"
#undef QV_FX_MODULE
} };

// Areas the window paints itself (progress bars) or marks (status line), in design units.
namespace area
{
// Only QV_AREA expands in this block, so DesignRects.def yields one constexpr float array { x, y,
// w, h } per named area, used by paint and resized.
#define QV_CONTROL(member, x, y, w, h)
#define QV_METER(member, x, y, w, h)
#define QV_AREA(name, x, y, w, h) constexpr float name[] { x, y, w, h };
#include "DesignRects.def"
#undef QV_CONTROL
#undef QV_METER
#undef QV_AREA
} // namespace area

// parameterChanged maps a change to any of these four IDs onto a refresh of the time read-outs.
constexpr std::array<const char*, 4> timeParameterIDs { qv::ParamID::stutterTimeFree, qv::ParamID::stutterTimeBpm,
                                                        qv::ParamID::refreshTimeFree, qv::ParamID::refreshTimeBpm };

// Everything the window listens to: the time read-outs, the sync visibility and the page.
constexpr std::array<const char*, 7> listenedParameterIDs {
    qv::ParamID::stutterTimeFree, qv::ParamID::stutterTimeBpm, qv::ParamID::refreshTimeFree,
    qv::ParamID::refreshTimeBpm,  qv::ParamID::stutterSync,    qv::ParamID::refreshSync,
    qv::ParamID::pageNum
};

// The companion ID a RangeKnobSlider takes beside its main one: an ID "X" gives "XRange".
juce::String rangeOf (const char* id)
{
    return juce::String (id) + "Range";
}

// Keeps a font height positive and bounded whatever the scale; at the smallest window (scale 0.5)
// 12 design units still give 6 px.
float fontHeight (float h)
{
    return juce::jlimit (0.1f, 10000.0f, h);
}

// A failure stays on the status line long enough to be read: about four seconds.
constexpr int failureTicks = 250;

// Callers pass only results other than loaded, so every result other than unreadable is reported
// as not being a preset.
juce::String loadFailureText (PresetManager::LoadResult result)
{
    return result == PresetManager::LoadResult::unreadable ? "Not loaded: that file could not be read."
                                                           : "Not loaded: that file is not a Quaverra preset.";
}

// There is no default case, so the compiler can flag a new SaveResult left unhandled; saved yields
// an empty string, but callers only pass failures.
juce::String saveFailureText (PresetManager::SaveResult result)
{
    using R = PresetManager::SaveResult;
    switch (result)
    {
        case R::noName: return "Not saved: please type a name for the preset.";
        case R::nameIsAFolder: return "Not saved: a folder already has that name.";
        case R::nameTooLong: return "Not saved: the name is too long.";
        case R::noFolder: return "Not saved: that folder does not exist.";
        case R::notWritable: return "Not saved: that folder cannot be written to.";
        case R::saved: break;
    }
    return {};
}
} // namespace

//==============================================================================
juce::Rectangle<int> HLQuaverraAudioProcessorEditor::Frame::place (float x, float y, float w, float h) const noexcept
{
    // Each of x, y, w and h is scaled and rounded on its own and x, y are offset by the frame's
    // origin. At scale 1.5 with the origin at (0, 0), (10, 20, 30, 8) becomes (15, 30, 45, 12).
    // Because width is rounded separately, a right edge can differ by a pixel from rounding x + w.
    return { area.getX() + juce::roundToInt (x * scale), area.getY() + juce::roundToInt (y * scale),
             juce::roundToInt (w * scale), juce::roundToInt (h * scale) };
}

HLQuaverraAudioProcessorEditor::Frame HLQuaverraAudioProcessorEditor::frameFor (int width, int height) noexcept
{
    // The scale that fits 800 x 600 inside the window without distortion, and the frame centred in
    // it. For 1000 x 600, s = min(1.25, 1.0) = 1, so the frame is 800 x 600 at x = 100, with 100
    // px of margin on each side.
    const float s = std::min ((float) width / 800.0f, (float) height / 600.0f);
    const int fw = juce::roundToInt (800.0f * s), fh = juce::roundToInt (600.0f * s);
    return { s, { (width - fw) / 2, (height - fh) / 2, fw, fh } };
}

// The module knobs start on page 1's modules; updateFxPage binds them to the current page.
RangeKnobSlider HLQuaverraAudioProcessorEditor::valueKnob (HLQuaverraAudioProcessorEditor& w, HoverableLabel& label, size_t c)
{
    // c indexes fxModules directly, so the column passed here must be 0, 1 or 2, matching the
    // three page-1 modules.
    return RangeKnobSlider (&w, &label, w.apvts, fxModules[c].mainID, rangeOf (fxModules[c].mainID));
}

RangeKnobSlider HLQuaverraAudioProcessorEditor::mixKnob (HLQuaverraAudioProcessorEditor& w, HoverableLabel& label, size_t c)
{
    return RangeKnobSlider (&w, &label, w.apvts, fxModules[c].mixID, rangeOf (fxModules[c].mixID));
}

//==============================================================================
HLQuaverraAudioProcessorEditor::HLQuaverraAudioProcessorEditor (HLQuaverraAudioProcessor& p,
                                                                juce::AudioProcessorValueTreeState& state)
    : AudioProcessorEditor (p),
      apvts (state),
      audioProcessor (p),
      moduleValueKnobs { valueKnob (*this, moduleValueLabels[0], 0), valueKnob (*this, moduleValueLabels[1], 1),
                         valueKnob (*this, moduleValueLabels[2], 2) },
      moduleMixKnobs { mixKnob (*this, moduleMixLabels[0], 0), mixKnob (*this, moduleMixLabels[1], 1),
                       mixKnob (*this, moduleMixLabels[2], 2) },
      pages (*this,
             { { UiData::page1_png, UiData::page1_pngSize }, { UiData::page2_png, UiData::page2_pngSize },
               { UiData::page3_png, UiData::page3_pngSize }, { UiData::page4_png, UiData::page4_pngSize },
               { UiData::page5_png, UiData::page5_pngSize }, { UiData::page6_png, UiData::page6_pngSize },
               { UiData::page7_png, UiData::page7_pngSize }, { UiData::page8_png, UiData::page8_pngSize } },
             (size_t) 192 << 20)
{
    // The look-and-feels are created before the setup functions hand their raw pointers to
    // controls, and they outlive those controls' use because the destructor clears every control's
    // look-and-feel first.
    largeKnobLookAndFeel = std::make_unique<LargeKnobLookAndFeel>();
    smallKnobLookAndFeel = std::make_unique<SmallKnobLookAndFeel>();
    // Both knob looks get an opaque white thumb and a fully transparent outline and fill, so only
    // the look-and-feel's own drawing shows.
    for (juce::LookAndFeel* laf : { (juce::LookAndFeel*) largeKnobLookAndFeel.get(), (juce::LookAndFeel*) smallKnobLookAndFeel.get() })
    {
        laf->setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFFFFFF));
        laf->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x00FFFFFF));
        laf->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x00FFFFFF));
    }
    gearButtonLookAndFeel = std::make_unique<GearButtonLookAndFeel>();
    syncButtonLookAndFeel = std::make_unique<SyncButtonLookAndFeel>();
    horizontalSliderLookAndFeel = std::make_unique<HorizontalSliderLookAndFeel>();
    // With a transparent track and background, only the white thumb of the horizontal sliders is
    // drawn.
    horizontalSliderLookAndFeel->setColour (juce::Slider::trackColourId, juce::Colour (0x00000000));
    horizontalSliderLookAndFeel->setColour (juce::Slider::backgroundColourId, juce::Colour (0x00000000));
    horizontalSliderLookAndFeel->setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFFFFFF));
    burgerMenuButtonLookAndFeel = std::make_unique<BurgerMenuButtonLookAndFeel>();
    presetSaveButtonLookAndFeel = std::make_unique<PresetSaveButtonLookAndFeel>();
    presetDropdownLookAndFeel = std::make_unique<PresetDropdownLookAndFeel>();
    presetNavButtonLookAndFeel = std::make_unique<PresetNavButtonLookAndFeel>();

    // Created before updatePresetBox and setupPresetBar, both of which read the manager and its
    // factory list.
    presetManager = std::make_unique<PresetManager> (audioProcessor);

    // Opening the window adopts the current factory preset's name for the preset bar and
    // applies nothing: the parameters may have been edited since that preset was loaded.
    const int presetIndex = (int) apvts.getRawParameterValue (qv::ParamID::currentPresetIndex)->load();
    // The index is stored as a float parameter. A value outside the factory list leaves the
    // manager's own current name untouched.
    if (presetIndex >= 0 && presetIndex < (int) presetManager->factoryPresets.size())
    {
        presetManager->currentIndex = presetIndex;
        presetManager->setCurrentPresetName (presetManager->factoryPresets[(size_t) presetIndex].name);
    }

    // This runs before the box has any items; setText simply shows the name, and buildInterface
    // sets it again once the items exist.
    updatePresetBox();
    // Registers the parameter listeners and fills the time read-outs before buildInterface creates
    // the attachments.
    setupTimeLabels();
    buildInterface();

    // A tick of 16 ms, about 60 per second. The timer stays running, since showStatus relies on it
    // for the countdown.
    startTimer (16);
    // The limits run from half to double the design size. Their aspect is not enforced; frameFor
    // letterboxes any other shape.
    setResizeLimits (400, 300, 1600, 1200);
    setSize (800, 600);

    // Added after every control, so the popup sits above all of them when it is brought to the
    // front.
    fxModulePopup = std::make_unique<FxModulePopup> (this, &apvts);
    addChildComponent (*fxModulePopup);

    // Hidden until opened, when it comes to the front; the progress overlay stays the front-most
    // of the window's own children.
    aiGenPopup = std::make_unique<AiGenPopup> (*this);
    aiGenPopup->setComponentID ("aiGenPopup");
    addChildComponent (*aiGenPopup);

    // The overlay lets every click through to the controls beneath it, and being added last it
    // stays the front-most child.
    progressIndicator = std::make_unique<ProgressIndicator>();
    progressIndicator->setComponentID ("progressIndicator");
    progressIndicator->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*progressIndicator);
    resized();
}

HLQuaverraAudioProcessorEditor::~HLQuaverraAudioProcessorEditor()
{
    // Any replace question still open is deleted before the window it is associated with goes.
    delete replaceQuestion.getComponent();
    // The timer is stopped first, so that no tick touches the meters or the overlay while they are
    // being torn down.
    stopTimer();
    // The listeners are removed before pending updates are cancelled, so that no new async update
    // can be posted after the cancel.
    for (auto* id : listenedParameterIDs)
        apvts.removeParameterListener (id, this);
    cancelPendingUpdate();

    // Each control that was given a look-and-feel is cleared of it here, before the look-and-feel
    // objects owned by this editor are destroyed; JUCE asserts when a LookAndFeel is deleted while
    // a component still uses it.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &stutterTimeFreeKnob, &stutterTimeBpmKnob, &refreshTimeFreeKnob, &refreshTimeBpmKnob, &inputSlider,
             &mixSlider, &outputSlider, &stutterSyncButton, &refreshSyncButton, &pageButtons[0], &pageButtons[1],
             &gearButtons[0], &gearButtons[1], &gearButtons[2], &burgerButton, &savePresetButton, &presetBox,
             &prevPresetButton, &nextPresetButton })
        c->setLookAndFeel (nullptr);
    for (int c = 0; c < 3; ++c)
    {
        moduleValueKnobs[(size_t) c].setLookAndFeel (nullptr);
        moduleMixKnobs[(size_t) c].setLookAndFeel (nullptr);
    }

    // Undoes the addListener calls made in setupSliders.
    for (auto* s : { &inputSlider, &mixSlider, &outputSlider })
        s->removeListener (this);
    for (size_t c = 0; c < 3; ++c)
    {
        moduleValueKnobs[c].removeListener (this);
        moduleMixKnobs[c].removeListener (this);
    }

    // The overlay and the meters are detached and freed explicitly while the rest of the editor is
    // still intact.
    removeChildComponent (progressIndicator.get());
    progressIndicator.reset();
    for (size_t i = 0; i < 2; ++i)
    {
        removeChildComponent (inputMeters[i].get());
        inputMeters[i].reset();
        removeChildComponent (outputMeters[i].get());
        outputMeters[i].reset();
    }
}

//==============================================================================
void HLQuaverraAudioProcessorEditor::buildInterface()
{
    // The order matters. Controls exist before the attachments bind them, updateFxPage then binds
    // the module knobs to the current page, and the preset box text is set last, once its items
    // exist.
    setupSliders();
    setupButtons();
    setupPresetBar();
    createAttachments();
    updateFxPage();
    updatePresetBox();

    // Each control carries its member name, for tests and the snapshot tool.
#define QV_CONTROL(member, x, y, w, h) member.setComponentID (#member);
// Only QV_CONTROL expands in this block, giving each control in the def an ID equal to its member
// name. The meters are arrays and get indexed IDs below.
#define QV_METER(member, x, y, w, h)
#define QV_AREA(name, x, y, w, h)
#include "DesignRects.def"
#undef QV_CONTROL
#undef QV_METER
#undef QV_AREA
    // The IDs copy the member expression, e.g. "inputMeters[1]".
    for (size_t i = 0; i < 2; ++i)
    {
        inputMeters[i]->setComponentID ("inputMeters[" + juce::String ((int) i) + "]");
        outputMeters[i]->setComponentID ("outputMeters[" + juce::String ((int) i) + "]");
    }
    statusLabel.setComponentID ("statusLabel");
    // These labels are placed in resized from their sliders' bounds rather than from the def, so
    // they are named here by hand.
    for (auto [label, id] : { std::pair { &inputLabel, "inputLabel" }, { &mixLabel, "mixLabel" }, { &outputLabel, "outputLabel" } })
        label->setComponentID (id);
    for (size_t c = 0; c < 3; ++c)
    {
        moduleValueLabels[c].setComponentID ("moduleValueLabels[" + juce::String ((int) c) + "]");
        moduleMixLabels[c].setComponentID ("moduleMixLabels[" + juce::String ((int) c) + "]");
    }
}

void HLQuaverraAudioProcessorEditor::setupSliders()
{
    // Only the free-time knobs get " ms". The synced ones show their value through
    // formatSyncDivision in the time labels.
    for (auto* knob : { &stutterTimeFreeKnob, &stutterTimeBpmKnob, &refreshTimeFreeKnob, &refreshTimeBpmKnob })
    {
        knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        if (knob == &stutterTimeFreeKnob || knob == &refreshTimeFreeKnob)
            knob->setTextValueSuffix (" ms");
        knob->setLookAndFeel (largeKnobLookAndFeel.get());
        knob->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00FFFFFF));
        addAndMakeVisible (*knob);
    }

    // Each level slider is tied to its read-out label, and its suffix is taken from the
    // parameter's unit.
    for (auto [slider, label, id] : { std::tuple { &inputSlider, &inputLabel, qv::ParamID::input },
                                      { &outputSlider, &outputLabel, qv::ParamID::output },
                                      { &mixSlider, &mixLabel, qv::ParamID::mix } })
    {
        slider->setOwner (this, label);
        // No text box shows it: the unit tells the read-out what a typed unit means.
        slider->setTextValueSuffix (qv::unitOf (id));
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setLookAndFeel (horizontalSliderLookAndFeel.get());
        addAndMakeVisible (*slider);
    }

    // A read-out label edits on either a single or a double click, and an edit is kept, not
    // discarded, when focus is lost. It is added hidden; updateHoverValueText shows it.
    auto setupReadout = [this] (HoverableLabel& label, juce::Slider& slider)
    {
        label.setOwner (this, &slider);
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (true, true, false);
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0xB2000000));
        label.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
        addChildComponent (label);
    };

    // Both knobs of a column share the small look. The mix suffix is fixed at " %", while the
    // value suffix is set per page by updateFxPage.
    for (size_t c = 0; c < 3; ++c)
    {
        for (auto* knob : { &moduleValueKnobs[c], &moduleMixKnobs[c] })
        {
            knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob->setLookAndFeel (smallKnobLookAndFeel.get());
            knob->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00FFFFFF));
            addAndMakeVisible (*knob);
        }
        moduleMixKnobs[c].setTextValueSuffix (" %");
        setupReadout (moduleValueLabels[c], moduleValueKnobs[c]);
        setupReadout (moduleMixLabels[c], moduleMixKnobs[c]);
        // Each hover area is tied to its read-out and given the label's bounds in resized. It
        // stays visible where the hidden label would be.
        moduleValueHoverAreas[c].setOwner (this, &moduleValueLabels[c]);
        moduleMixHoverAreas[c].setOwner (this, &moduleMixLabels[c]);
        addAndMakeVisible (moduleValueHoverAreas[c]);
        addAndMakeVisible (moduleMixHoverAreas[c]);
    }

    // The captions are only starting text: once a read-out is visible, updateLevelLabels and
    // showControlValue replace it with the value.
    for (auto [label, slider, text] : { std::tuple { &inputLabel, &inputSlider, "Input" },
                                        { &mixLabel, &mixSlider, "Mix" },
                                        { &outputLabel, &outputSlider, "Output" } })
    {
        label->setText (text, juce::dontSendNotification);
        setupReadout (*label, *slider);
    }

    for (auto [area, label] : { std::pair { &inputHoverArea, &inputLabel }, { &mixHoverArea, &mixLabel }, { &outputHoverArea, &outputLabel } })
    {
        area->setOwner (this, label);
        addAndMakeVisible (*area);
    }

    // Only the level sliders and module knobs notify the editor directly. The time read-outs
    // follow the parameter listener instead.
    for (auto* s : { &inputSlider, &mixSlider, &outputSlider })
        s->addListener (this);
    for (size_t c = 0; c < 3; ++c)
    {
        moduleValueKnobs[c].addListener (this);
        moduleMixKnobs[c].addListener (this);
    }

    // Meters 0 and 1 on each side are fed from inputLevels[i] and outputLevels[i] in
    // timerCallback.
    for (size_t i = 0; i < 2; ++i)
    {
        inputMeters[i] = std::make_unique<VUMeter>();
        outputMeters[i] = std::make_unique<VUMeter>();
        addAndMakeVisible (*inputMeters[i]);
        addAndMakeVisible (*outputMeters[i]);
    }
}

void HLQuaverraAudioProcessorEditor::setupButtons()
{
    // The null check keeps a second call from replacing a look-and-feel that buttons already use.
    if (pageNumButtonLookAndFeel == nullptr)
        pageNumButtonLookAndFeel = std::make_unique<PageNumButtonLookAndFeel>();

    // The click toggles the state, and the ButtonAttachment made in createAttachments carries it
    // to the sync parameter.
    for (auto* b : { &stutterSyncButton, &refreshSyncButton })
    {
        b->setLookAndFeel (syncButtonLookAndFeel.get());
        b->setClickingTogglesState (true);
        b->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*b);
    }
    // The page buttons do not toggle; their onClick handlers, which turn the page, are set in
    // createAttachments.
    for (auto& b : pageButtons)
    {
        b.setLookAndFeel (pageNumButtonLookAndFeel.get());
        b.setClickingTogglesState (false);
        b.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (b);
    }
    for (int c = 0; c < 3; ++c)
    {
        auto& b = gearButtons[(size_t) c];
        b.setLookAndFeel (gearButtonLookAndFeel.get());
        b.setWantsKeyboardFocus (false);
        b.setClickingTogglesState (false);
        b.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // c is captured by value, so each gear opens the popup for its own column.
        b.onClick = [this, c] { openFxModulePopup (c); };
        addAndMakeVisible (b);
    }
    // The click flips the freeze state first; toggleFreeze then overwrites it with the processor's
    // actual state, so the button cannot drift from it.
    aiGenButton.setClickingTogglesState (false);
    freezeButton.setClickingTogglesState (true);
    for (auto* b : { &aiGenButton, &freezeButton })
    {
        // Invisible hit areas over the button artwork of the page picture.
        b->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // Alpha 0 hides the button but leaves it taking clicks, since alpha does not affect hit
        // testing.
        b->setAlpha (0.0f);
        addAndMakeVisible (*b);
    }
    addChildComponent (statusLabel); // shown while it holds a message

    aiGenButton.onClick = [this] { openGeneratorPopup(); };
    freezeButton.onClick = [this] { toggleFreeze(); };
}

void HLQuaverraAudioProcessorEditor::setupPresetBar()
{
    // Shared setup for the four text buttons of the preset bar. onClick is moved into the button.
    const auto setupButton = [this] (juce::TextButton& b, juce::LookAndFeel* laf, std::function<void()> onClick)
    {
        b.setLookAndFeel (laf);
        b.setClickingTogglesState (false);
        b.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        b.onClick = std::move (onClick);
        addAndMakeVisible (b);
    };
    setupButton (burgerButton, burgerMenuButtonLookAndFeel.get(), [this] { showBurgerMenu(); });
    setupButton (savePresetButton, presetSaveButtonLookAndFeel.get(), [this] { showSavePresetDialog(); });

    presetBox.setLookAndFeel (presetDropdownLookAndFeel.get());
    presetBox.clear (juce::dontSendNotification);
    // ID 1 is the custom-load entry, and factory preset i gets ID i + 2, because a ComboBox uses
    // ID 0 for no selection. presetBoxChanged reverses this with id - 2.
    presetBox.addItem ("Load Custom Preset...", 1);
    presetBox.addSeparator();
    for (size_t i = 0; i < presetManager->factoryPresets.size(); ++i)
        presetBox.addItem (presetManager->factoryPresets[i].name, (int) i + 2);
    presetBox.onChange = [this] { presetBoxChanged(); };
    addAndMakeVisible (presetBox);

    setupButton (prevPresetButton, presetNavButtonLookAndFeel.get(), [this] { loadPreviousPresetStep(); });
    setupButton (nextPresetButton, presetNavButtonLookAndFeel.get(), [this] { loadNextPresetStep(); });
}

void HLQuaverraAudioProcessorEditor::updatePresetBox()
{
    // Shows the manager's current name as plain text without firing onChange, so no preset is
    // loaded by it.
    if (presetManager != nullptr)
        presetBox.setText (presetManager->getCurrentPresetName(), juce::dontSendNotification);
}

//==============================================================================
void HLQuaverraAudioProcessorEditor::setupTimeLabels()
{
    // Display-only labels: they cannot be edited, and their text comes from updateTimeLabels.
    for (auto* label : { &stutterTimeFreeLabel, &stutterTimeBpmLabel, &refreshTimeFreeLabel, &refreshTimeBpmLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setEditable (false, false, false);
        addAndMakeVisible (*label);
    }
    // The destructor removes this same list of IDs.
    for (auto* id : listenedParameterIDs)
        apvts.addParameterListener (id, this);

    // Initial visibility of the labels. updateSyncVisibility, called from createAttachments, later
    // applies the same rule to the knobs as well.
    stutterTimeFreeLabel.setVisible (! isOn (qv::ParamID::stutterSync));
    stutterTimeBpmLabel.setVisible (isOn (qv::ParamID::stutterSync));
    refreshTimeFreeLabel.setVisible (! isOn (qv::ParamID::refreshSync));
    refreshTimeBpmLabel.setVisible (isOn (qv::ParamID::refreshSync));
    updateTimeLabels();
}

void HLQuaverraAudioProcessorEditor::createAttachments()
{
    // Each attachment takes the slider's range and value from its parameter.
    auto attach = [this] (const char* id, juce::Slider& s) { return std::make_unique<SliderAttachment> (apvts, id, s); };
    stutterTimeFreeAttachment = attach (qv::ParamID::stutterTimeFree, stutterTimeFreeKnob);
    stutterTimeBpmAttachment = attach (qv::ParamID::stutterTimeBpm, stutterTimeBpmKnob);
    refreshTimeFreeAttachment = attach (qv::ParamID::refreshTimeFree, refreshTimeFreeKnob);
    refreshTimeBpmAttachment = attach (qv::ParamID::refreshTimeBpm, refreshTimeBpmKnob);
    inputAttachment = attach (qv::ParamID::input, inputSlider);
    mixAttachment = attach (qv::ParamID::mix, mixSlider);
    outputAttachment = attach (qv::ParamID::output, outputSlider);
    stutterSyncAttachment = std::make_unique<ButtonAttachment> (apvts, qv::ParamID::stutterSync, stutterSyncButton);
    refreshSyncAttachment = std::make_unique<ButtonAttachment> (apvts, qv::ParamID::refreshSync, refreshSyncButton);

    // Runs after the sync attachments exist, so the visible knobs match the stored sync state.
    updateSyncVisibility();

    // The left page button turns back and the right one turns forward; both wrap.
    pageButtons[0].onClick = [this] { turnPage (-1); };
    pageButtons[1].onClick = [this] { turnPage (1); };
}

bool HLQuaverraAudioProcessorEditor::isOn (const char* parameterID) const
{
    // The raw value of a switch parameter is compared with 0.5, so anything above half counts as
    // on.
    return apvts.getRawParameterValue (parameterID)->load() > 0.5f;
}

void HLQuaverraAudioProcessorEditor::updateSyncVisibility()
{
    // In each time pair, the free knob and label or the synced knob and label show, never both.
    const bool stutterSynced = isOn (qv::ParamID::stutterSync), refreshSynced = isOn (qv::ParamID::refreshSync);
    stutterTimeFreeKnob.setVisible (! stutterSynced);
    stutterTimeFreeLabel.setVisible (! stutterSynced);
    stutterTimeBpmKnob.setVisible (stutterSynced);
    stutterTimeBpmLabel.setVisible (stutterSynced);
    refreshTimeFreeKnob.setVisible (! refreshSynced);
    refreshTimeFreeLabel.setVisible (! refreshSynced);
    refreshTimeBpmKnob.setVisible (refreshSynced);
    refreshTimeBpmLabel.setVisible (refreshSynced);
}

void HLQuaverraAudioProcessorEditor::updateTimeLabels()
{
    // Each read-out is formatted from the parameter's raw value, not from the knob, so it follows
    // automation even when the knob is hidden.
    auto raw = [this] (const char* id) { return apvts.getRawParameterValue (id)->load(); };
    stutterTimeFreeLabel.setText (qv::readout::formatFreeTime (raw (qv::ParamID::stutterTimeFree)), juce::dontSendNotification);
    stutterTimeBpmLabel.setText (qv::readout::formatSyncDivision (raw (qv::ParamID::stutterTimeBpm)), juce::dontSendNotification);
    refreshTimeFreeLabel.setText (qv::readout::formatFreeTime (raw (qv::ParamID::refreshTimeFree)), juce::dontSendNotification);
    refreshTimeBpmLabel.setText (qv::readout::formatSyncDivision (raw (qv::ParamID::refreshTimeBpm)), juce::dontSendNotification);
}

void HLQuaverraAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float)
{
    // Any thread, the audio thread included: flag the update and post it only when it was not
    // already pending, so a burst of automation costs one message.
    std::atomic<bool>* pending = nullptr;
    // There are three separate flags, so the async update redoes only what changed. IDs not listed
    // here are ignored.
    if (parameterID == qv::ParamID::stutterSync || parameterID == qv::ParamID::refreshSync)
        pending = &syncPending;
    else if (parameterID == qv::ParamID::pageNum)
        pending = &pagePending;
    else if (std::find_if (timeParameterIDs.begin(), timeParameterIDs.end(),
                           [&] (const char* id) { return parameterID == id; })
             != timeParameterIDs.end())
        pending = &timeLabelsPending;

    // exchange returns the old value, so only the change from false to true posts. For example,
    // ten stutterTimeFree changes before the message loop runs post one update, which then reads
    // the latest values.
    if (pending != nullptr && ! pending->exchange (true))
        triggerAsyncUpdate();
}

void HLQuaverraAudioProcessorEditor::handleAsyncUpdate()
{
    // Each flag is cleared before its work is done. A change arriving during that work sets the
    // flag again and posts a fresh update, so it is not lost.
    if (pagePending.exchange (false))
        updateFxPage();
    if (syncPending.exchange (false))
    {
        updateSyncVisibility();
        // The whole window is repainted because the set of visible controls has changed.
        repaint();
    }
    if (timeLabelsPending.exchange (false))
        updateTimeLabels();
}

//==============================================================================
void HLQuaverraAudioProcessorEditor::updateFxPage()
{
    // A page outside 1 to 8 leaves the module knobs bound as they were.
    const int k = juce::roundToInt (apvts.getRawParameterValue (qv::ParamID::pageNum)->load());
    if (k < 1 || k > 8)
        return;

    for (size_t c = 0; c < 3; ++c)
    {
        // For example, page 3, column 1 reads row 3 * 2 + 1 = 7.
        const auto& m = fxModules[(size_t) (3 * (k - 1)) + c];
        // The old attachments are destroyed before the new ones are made, so that only one
        // attachment at a time drives each knob.
        moduleValueAttachments[c].reset();
        moduleMixAttachments[c].reset();
        moduleValueAttachments[c] = std::make_unique<SliderAttachment> (apvts, m.mainID, moduleValueKnobs[c]);
        moduleMixAttachments[c] = std::make_unique<SliderAttachment> (apvts, m.mixID, moduleMixKnobs[c]);
        // The knob's own IDs follow the new module, so its range parameter matches.
        moduleValueKnobs[c].setParameterIDs (m.mainID, rangeOf (m.mainID));
        moduleMixKnobs[c].setParameterIDs (m.mixID, rangeOf (m.mixID));
        // The suffix is set only when it differs.
        if (moduleValueKnobs[c].getTextValueSuffix() != m.suffix)
            moduleValueKnobs[c].setTextValueSuffix (m.suffix);
    }
    repaint();
}

void HLQuaverraAudioProcessorEditor::turnPage (int direction)
{
    const int p = juce::roundToInt (apvts.getRawParameterValue (qv::ParamID::pageNum)->load());
    // The page wraps: back from 1 gives 8 and forward from 8 gives 1; a stored value below 2 also
    // turns back to 8.
    const int next = direction < 0 ? (p < 2 ? 8 : p - 1) : (p < 8 ? p + 1 : 1);
    auto* param = apvts.getParameter (qv::ParamID::pageNum);
    // Setting the value also fires parameterChanged and a later updateFxPage; calling updateFxPage
    // directly here rebinds the knobs at once.
    param->setValueNotifyingHost (param->convertTo0to1 ((float) next));
    updateFxPage();
    repaint();
}

// Any level or module knob change refreshes all the visible read-outs, not just its own.
void HLQuaverraAudioProcessorEditor::sliderValueChanged (juce::Slider*)
{
    updateLevelLabels();
}

std::optional<juce::String> HLQuaverraAudioProcessorEditor::readoutText (const HoverableLabel* label,
                                                                        bool floorInclusive) const
{
    // Each read-out is matched by address to its slider. floorInclusive reaches only the module
    // value read-outs; all others pass false, and an unknown label gives nullopt.
    if (label == &inputLabel)
        return formatUnitValue ((float) inputSlider.getValue(), " dB", false);
    if (label == &outputLabel)
        return formatUnitValue ((float) outputSlider.getValue(), " dB", false);
    if (label == &mixLabel)
        return formatUnitValue ((float) mixSlider.getValue(), " %", false);
    for (size_t c = 0; c < 3; ++c)
    {
        if (label == &moduleValueLabels[c])
            return formatUnitValue ((float) moduleValueKnobs[c].getValue(), moduleValueKnobs[c].getTextValueSuffix(),
                                    floorInclusive);
        if (label == &moduleMixLabels[c])
            return formatUnitValue ((float) moduleMixKnobs[c].getValue(), moduleMixKnobs[c].getTextValueSuffix(), false);
    }
    return std::nullopt;
}

void HLQuaverraAudioProcessorEditor::updateLevelLabels()
{
    // Only visible read-outs are rewritten; a hidden one gets its value when showControlValue
    // shows it. The const_cast is needed because the list holds const pointers to members of this
    // editor.
    for (const auto* label : { &inputLabel, &mixLabel, &outputLabel, &moduleValueLabels[0], &moduleValueLabels[1],
                               &moduleValueLabels[2], &moduleMixLabels[0], &moduleMixLabels[1], &moduleMixLabels[2] })
        if (label->isVisible())
            if (auto text = readoutText (label, false))
                const_cast<HoverableLabel*> (label)->setText (*text, juce::dontSendNotification);
}

void HLQuaverraAudioProcessorEditor::updateHoverValueText (HoverableLabel* label)
{
    // Returning on an already visible label means repeated hover neither rewrites its text nor
    // reorders it.
    if (label == nullptr || label->isVisible())
        return;
    showControlValue (label);
    label->setVisible (true);
    // Raised above the knobs without taking keyboard focus.
    label->toFront (false);
}

void HLQuaverraAudioProcessorEditor::showControlValue (HoverableLabel* label)
{
    // When it comes up, a dB read-out already counts -60 itself as silence.
    if (auto text = readoutText (label, true))
        label->setText (*text, juce::dontSendNotification);
}

//==============================================================================
void HLQuaverraAudioProcessorEditor::toggleFreeze()
{
    // The state is read back rather than assumed, and the button is set from it without
    // notification, so onClick does not run again.
    audioProcessor.setFrozen (! audioProcessor.isFrozen());
    const bool frozen = audioProcessor.isFrozen();
    freezeButton.setToggleState (frozen, juce::dontSendNotification);
    // The message appears only when freezing, and only if a start time was saved.
    if (! frozen || ! audioProcessor.hasSavedStartTime())
        return;

    // The start is the host time that processBlock published, never the play head read here.
    if (auto text = qv::readout::formatFreezeMessage (audioProcessor.getSavedStartTime(), audioProcessor.getSampleRate()))
        showStatus (*text, 50);
}

void HLQuaverraAudioProcessorEditor::showStatus (const juce::String& text, int ticks)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setVisible (true);
    statusCountdown = ticks;
    // The timer normally runs from the constructor onwards; the check restarts it if it has
    // stopped. 50 ticks of 16 ms is about 0.8 s.
    if (! isTimerRunning())
        startTimer (16);
}

void HLQuaverraAudioProcessorEditor::timerCallback()
{
    // The countdown hides the label exactly once, on the tick it reaches zero; at zero it stays
    // idle.
    if (statusCountdown > 0 && --statusCountdown == 0)
        statusLabel.setVisible (false);

    if (progressIndicator != nullptr)
    {
        // The first tick after construction makes the overlay visible.
        if (! progressIndicator->isVisible())
            progressIndicator->setVisible (true);
        // The engine's progress values are clamped to 0 to 1 before reaching the overlay.
        progressIndicator->setStutterProgress (juce::jlimit (0.0f, 1.0f, audioProcessor.engine.sliceProgress.load()));
        progressIndicator->setRefreshProgress (juce::jlimit (0.0f, 1.0f, audioProcessor.engine.refreshProgress.load()));
    }

    for (size_t i = 0; i < 2; ++i)
    {
        if (inputMeters[i] != nullptr)
            inputMeters[i]->setLevel (audioProcessor.inputLevels[i].load());
    }
    for (size_t i = 0; i < 2; ++i)
    {
        if (outputMeters[i] != nullptr)
            outputMeters[i]->setLevel (audioProcessor.outputLevels[i].load());
    }
    // The full repaint each tick lets paint redraw the progress bars from the engine's current
    // values.
    repaint();
}

void HLQuaverraAudioProcessorEditor::setMainControlsVisible (bool visible)
{
    // One switch for everything that belongs to the main page; hideMainControls and
    // showMainControls build on it.
    for (size_t c = 0; c < 3; ++c)
        for (juce::Component* comp : std::initializer_list<juce::Component*> {
                 &moduleValueKnobs[c], &moduleMixKnobs[c], &gearButtons[c], &moduleValueHoverAreas[c],
                 &moduleMixHoverAreas[c] })
            comp->setVisible (visible);
    for (juce::Component* comp : std::initializer_list<juce::Component*> {
             &inputSlider, &mixSlider, &outputSlider, &inputHoverArea, &mixHoverArea, &outputHoverArea,
             &stutterSyncButton, &refreshSyncButton, &aiGenButton, &freezeButton, &burgerButton, &savePresetButton,
             &presetBox, &prevPresetButton, &nextPresetButton })
        comp->setVisible (visible);
    for (size_t i = 0; i < 2; ++i)
    {
        pageButtons[i].setVisible (visible);
        if (inputMeters[i] != nullptr)
            inputMeters[i]->setVisible (visible);
        if (outputMeters[i] != nullptr)
            outputMeters[i]->setVisible (visible);
    }
    if (progressIndicator != nullptr)
        progressIndicator->setVisible (visible);
}

void HLQuaverraAudioProcessorEditor::hideMainControls()
{
    // Hiding goes beyond setMainControlsVisible, because showing must not bring back the read-outs
    // and the time knobs unconditionally.
    setMainControlsVisible (false);
    // Read-outs and the time knobs come back only as hover and the sync switches decide.
    for (size_t c = 0; c < 3; ++c)
    {
        moduleValueLabels[c].setVisible (false);
        moduleMixLabels[c].setVisible (false);
    }
    for (juce::Component* comp : std::initializer_list<juce::Component*> {
             &inputLabel, &mixLabel, &outputLabel, &stutterTimeFreeKnob, &stutterTimeBpmKnob, &refreshTimeFreeKnob,
             &refreshTimeBpmKnob, &stutterTimeFreeLabel, &stutterTimeBpmLabel, &refreshTimeFreeLabel,
             &refreshTimeBpmLabel })
        comp->setVisible (false);
}

void HLQuaverraAudioProcessorEditor::showMainControls()
{
    setMainControlsVisible (true);
    // The time knobs and labels come back only as the sync switches choose, while the read-outs
    // stay hidden until hovered.
    updateSyncVisibility();
}

void HLQuaverraAudioProcessorEditor::openFxModulePopup (int column)
{
    // column is the gear's index, 0 to 2. The popup is sized to the whole window and brought to
    // the front.
    if (fxModulePopup == nullptr)
        return;
    fxModulePopup->showForSlot (column);
    fxModulePopup->setBounds (getLocalBounds());
    fxModulePopup->setVisible (true);
    fxModulePopup->toFront (false);
    repaint();
}

void HLQuaverraAudioProcessorEditor::openGeneratorPopup()
{
    // The bounds are set before showPopup, so the popup opens at the window's current size.
    aiGenPopup->setBounds (getLocalBounds());
    aiGenPopup->showPopup();
}

//==============================================================================
void HLQuaverraAudioProcessorEditor::resized()
{
    const auto frame = frameFor (getWidth(), getHeight());
    const float s = frame.scale;

    // A fold over the unique_ptrs that skips any null one; the looks not listed here are not given
    // the scale.
    auto scale = [s] (auto&... lafs) { ((lafs != nullptr ? lafs->setScale (s) : void()), ...); };
    scale (largeKnobLookAndFeel, syncButtonLookAndFeel, horizontalSliderLookAndFeel, burgerMenuButtonLookAndFeel,
           presetSaveButtonLookAndFeel, presetDropdownLookAndFeel, presetNavButtonLookAndFeel);

    // Meter i moves right by i * (round(2s) + round(10.15s)). At s = 1 the second meter sits 2 +
    // 10 = 12 px right of the first; at s = 2 it sits 4 + 20 = 24 px right.
    auto placeMeters = [&] (std::array<std::unique_ptr<VUMeter>, 2>& meters, float x, float y, float w, float h)
    {
        for (int i = 0; i < 2; ++i)
        {
            auto& meter = meters[(size_t) i];
            // Skips meters not yet created, or no longer children of this window.
            if (meter == nullptr || meter->getParentComponent() != this)
                continue;
            auto r = frame.place (x, y, w, h);
            r.setX (r.getX() + i * (juce::roundToInt (2.0f * s) + juce::roundToInt (10.15f * s)));
            meter->setBounds (r);
            meter->setScale (s);
            meter->repaint();
        }
    };

// Each control in the def is placed through frame.place; meters go through placeMeters, and areas
// are skipped.
#define QV_CONTROL(member, x, y, w, h) member.setBounds (frame.place (x, y, w, h));
#define QV_METER(member, x, y, w, h) placeMeters (member, x, y, w, h);
#define QV_AREA(name, x, y, w, h)
#include "DesignRects.def"
#undef QV_CONTROL
#undef QV_METER
#undef QV_AREA

    // The read-outs use 12 design units of height; the time labels use 18 units of the display
    // face, with kerning that grows with the scale.
    const auto plainFont = juce::Font (fontHeight (12.0f * s));
    const auto timeFont = juce::Font (getDisplayTypeface()).withHeight (fontHeight (18.0f * s)).withExtraKerningFactor (0.15f * s);
    for (auto* label : { &stutterTimeFreeLabel, &stutterTimeBpmLabel, &refreshTimeFreeLabel, &refreshTimeBpmLabel })
        label->setFont (timeFont);

    for (auto [label, area, slider] : { std::tuple { &inputLabel, &inputHoverArea, &inputSlider },
                                        { &mixLabel, &mixHoverArea, &mixSlider },
                                        { &outputLabel, &outputHoverArea, &outputSlider } })
    {
        // The label is half the slider's width, starts a quarter of the way in and sits 25 units
        // above it, 20 units tall. A slider at x = 100 that is 200 px wide gives a label at x =
        // 150, 100 px wide.
        const auto b = slider->getBounds();
        label->setBounds (b.getX() + b.getWidth() / 4, b.getY() - juce::roundToInt (25.0f * s), b.getWidth() / 2,
                          juce::roundToInt (20.0f * s));
        area->setBounds (label->getBounds());
        label->setFont (plainFont);
    }

    // The knob size of 42.2 units sets how far below a knob's top its read-out sits: 1.2 knob
    // sizes, truncated. At s = 1 that is round(42.2) = 42 and 1.2 * 42 = 50.4, so y + 50.
    const int knobSize = juce::roundToInt (42.2f * s);
    for (size_t c = 0; c < 3; ++c)
    {
        const auto v = moduleValueKnobs[c].getBounds(), m = moduleMixKnobs[c].getBounds();
        const int labelY = (int) ((float) v.getY() + 1.2f * (float) knobSize);
        // The value label spans from one knob width left of the knob to its right edge; the mix
        // label starts at its knob's left edge and runs two widths right.
        moduleValueLabels[c].setBounds (v.getX() - v.getWidth(), labelY, 2 * v.getWidth(), juce::roundToInt (20.0f * s));
        moduleValueHoverAreas[c].setBounds (moduleValueLabels[c].getBounds());
        moduleMixLabels[c].setBounds (m.getX(), (int) ((float) m.getY() + 1.2f * (float) knobSize), 2 * m.getWidth(),
                                      juce::roundToInt (20.0f * s));
        moduleMixHoverAreas[c].setBounds (moduleMixLabels[c].getBounds());
        moduleValueLabels[c].setFont (plainFont);
        moduleMixLabels[c].setFont (plainFont);
    }

    // Below 600 x 450 the status line stops shrinking, so that a message stays legible, and
    // carries a plate of its own over the artwork's, which has become too small for it.
    const float statusScale = std::max (s, 0.75f);
    // ownPlate holds only when s < 0.75. At 400 x 300, s = 0.5, so the line is drawn at scale 0.75
    // and is re-centred vertically on the middle of the artwork's status line.
    const bool ownPlate = statusScale > s;
    const int statusWidth = juce::roundToInt (area::statusLine[2] * statusScale);
    // Centred on the window; the frame is centred too, so the two agree to within a pixel.
    auto status = juce::Rectangle<int> (getWidth() / 2 - statusWidth / 2,
                                        frame.area.getY() + juce::roundToInt (area::statusLine[1] * s), statusWidth,
                                        juce::roundToInt (area::statusLine[3] * statusScale));
    if (ownPlate)
        status.setCentre (status.getCentreX(),
                          frame.area.getY() + juce::roundToInt ((area::statusLine[1] + area::statusLine[3] / 2) * s));
    statusLabel.setBounds (status);
    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setFont (juce::Font (fontHeight (12.0f * statusScale), juce::Font::bold));
    statusLabel.setMinimumHorizontalScale (0.9f); // a longer message takes a second line rather than squeezed letters
    // The label's own background and outline show only with ownPlate. Otherwise both are
    // transparent and the artwork's plate shows through.
    statusLabel.setColour (juce::Label::backgroundColourId, juce::Colour (ownPlate ? 0xFFDDE3E8 : 0x00000000));
    statusLabel.setColour (juce::Label::outlineColourId, juce::Colour (ownPlate ? 0xFF5A6571 : 0x00000000));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF000000));

    // The popups always cover the whole window, frame and margins alike.
    if (fxModulePopup != nullptr)
        fxModulePopup->setBounds (getLocalBounds());

    // The overlay draws in design units: scaled and moved onto the design frame, its bars lie
    // exactly on the painted ones at every size.
    if (progressIndicator != nullptr)
    {
        // The overlay is 800 x 600 in its own coordinates. The transform scales it by s and then
        // moves it to the frame's origin.
        progressIndicator->setBounds (0, 0, 800, 600);
        progressIndicator->setTransform (juce::AffineTransform::scale (s).translated ((float) frame.area.getX(),
                                                                                      (float) frame.area.getY()));
    }

    if (aiGenPopup != nullptr)
        aiGenPopup->setBounds (getLocalBounds());
}

void HLQuaverraAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto frame = frameFor (getWidth(), getHeight());
    // A page value outside 1 to 8 draws page 1's picture.
    const int k = juce::roundToInt (apvts.getRawParameterValue (qv::ParamID::pageNum)->load());
    const int page = (k >= 1 && k <= 8) ? k : 1;

    // Drawn pixel for pixel from a copy made at the frame's size (at the display's pixel density),
    // so a repaint every tick costs no resampling of the 3200 x 2400 picture.
    pages.draw (g, page - 1, frame.area.toFloat());

    // The bars are painted only while the overlay is visible. Each bar's width is p * w * s:
    // progress 0.5 on a 100-unit bar at s = 1.5 fills 75 px, and a non-finite progress fills
    // nothing.
    if (progressIndicator != nullptr && progressIndicator->isVisible())
    {
        const float s = frame.scale;
        const auto origin = frame.area.getPosition().toFloat();
        g.setColour (juce::Colour (0xFFFFFFFF));
        const float progress[] { audioProcessor.engine.sliceProgress.load(), audioProcessor.engine.refreshProgress.load() };
        const float* bars[] { area::sliceProgressBar, area::refreshProgressBar };
        for (int i = 0; i < 2; ++i)
        {
            const float p = std::isfinite (progress[i]) ? juce::jlimit (0.0f, 1.0f, progress[i]) : 0.0f;
            const float* b = bars[i];
            g.fillRect (juce::Rectangle<float> (origin.x + b[0] * s, origin.y + b[1] * s, p * b[2] * s, b[3] * s));
        }
    }
}

//==============================================================================
bool HLQuaverraAudioProcessorEditor::isWindowShown() const
{
    // Visible, not on screen: the host shows the window; tests drive it headless.
    return isVisible();
}

void HLQuaverraAudioProcessorEditor::postPresetRefresh()
{
    // The refresh is deferred to a later message and dropped if the window has gone or is hidden.
    // resized lays out and sets fonts again after the load.
    juce::MessageManager::callAsync ([safe = SafePointer (this)]
    {
        if (safe == nullptr || ! safe->isWindowShown())
            return;
        safe->updateFxPage();
        safe->updateTimeLabels();
        safe->resized();
    });
}

void HLQuaverraAudioProcessorEditor::presetBoxChanged()
{
    // ID 1 opens the load dialog. An ID of 0 or below means the box shows text that is not one of
    // its items, and nothing is loaded.
    const int id = presetBox.getSelectedId();
    if (id == 1)
    {
        showLoadPresetDialog();
        return;
    }
    if (id <= 0 || presetManager == nullptr)
        return;

    // IDs from 2 up map back to factory index id - 2.
    presetManager->loadFactoryPreset (id - 2);
    presetBox.setText (presetManager->getCurrentPresetName(), juce::dontSendNotification);
    postPresetRefresh();
}

void HLQuaverraAudioProcessorEditor::loadPreviousPresetStep()
{
    if (presetManager == nullptr)
        return;
    // The manager steps through its presets; the box then shows the name it settled on.
    presetManager->loadPreviousPreset();
    updatePresetBox();
    postPresetRefresh();
}

void HLQuaverraAudioProcessorEditor::loadNextPresetStep()
{
    if (presetManager == nullptr)
        return;
    presetManager->loadNextPreset();
    updatePresetBox();
    postPresetRefresh();
}

juce::PopupMenu HLQuaverraAudioProcessorEditor::createBurgerMenu()
{
    // The item IDs are the editor's constants. A dismissed menu returns 0, which
    // handleBurgerMenuResult ignores.
    juce::PopupMenu menu;
    menu.addItem (resetItem, "Reset");
    menu.addSeparator();
    menu.addItem (savePresetItem, "Save Preset");
    menu.addItem (loadPresetItem, "Load Preset");
    menu.addSeparator();
    menu.addItem (manualItem, "Manual");
    menu.addItem (helpItem, "Help");
    return menu;
}

void HLQuaverraAudioProcessorEditor::showBurgerMenu()
{
    auto menu = createBurgerMenu();
    // The menu is drawn with the dropdown's look-and-feel.
    menu.setLookAndFeel (presetDropdownLookAndFeel.get());
    // The result runs after the menu has closed completely, and never on a closed window.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&burgerButton).withStandardItemHeight (25),
                        [safe = SafePointer (this)] (int result)
                        {
                            juce::MessageManager::callAsync ([safe, result]
                            {
                                if (safe != nullptr)
                                    safe->handleBurgerMenuResult (result);
                            });
                        });
}

void HLQuaverraAudioProcessorEditor::handleBurgerMenuResult (int itemID)
{
    // A result arriving while the window is not shown does nothing.
    if (! isWindowShown())
        return;

    switch (itemID)
    {
        case resetItem: resetAllParameters(); break;
        case savePresetItem: showSavePresetDialog(); break;
        case loadPresetItem: showLoadPresetDialog(); break;
        // Both pages are opened through the desktop services member.
        case manualItem: desktop.openUrl (qv::ExternalPages::manualPage()); break;
        case helpItem: desktop.openUrl (qv::ExternalPages::helpPage()); break;
        default: break;
    }
}

void HLQuaverraAudioProcessorEditor::resetAllParameters()
{
    if (! isWindowShown() || presetManager == nullptr)
        return;

    // The parameters are reset at once; the refresh of the controls and of the name is deferred.
    presetManager->resetAllParameters();
    juce::MessageManager::callAsync ([safe = SafePointer (this)]
    {
        if (safe == nullptr || ! safe->isWindowShown())
            return;
        safe->updateFxPage();
        safe->updateTimeLabels();
        // updatePresetBox runs first, and the name is then overwritten with "Default" in both the
        // manager and the box, so "Default" is what shows.
        safe->updatePresetBox();
        if (safe->presetManager != nullptr)
            safe->presetManager->setCurrentPresetName ("Default");
        safe->presetBox.setText ("Default", juce::dontSendNotification);
    });
}

//==============================================================================
void HLQuaverraAudioProcessorEditor::showLoadPresetDialog()
{
    launchPresetDialog (true);
}

void HLQuaverraAudioProcessorEditor::showSavePresetDialog()
{
    launchPresetDialog (false);
}

void HLQuaverraAudioProcessorEditor::launchPresetDialog (bool loading)
{
    if (presetManager == nullptr)
        return;

    // Files only, in open or save mode according to loading.
    const int flags = juce::FileBrowserComponent::canSelectFiles
                      | (loading ? juce::FileBrowserComponent::openMode : juce::FileBrowserComponent::saveMode);
    // The dialog is owned by fileDialogs until its result is handled. The unique_ptr keeps its
    // address stable while the vector grows, so that address can later identify it.
    auto& dialog = *fileDialogs.emplace_back (std::make_unique<DesktopServices::FileDialog> (
        loading ? "Load Preset" : "Save Preset", presetManager->getPresetFolder(), "*.qv2p", flags));

    // The callback captures the dialog's address rather than an index, since several dialogs may
    // be pending at once.
    desktop.launchFileChooser (dialog,
                               [safe = SafePointer (this), dialogPtr = &dialog, loading] (const juce::File& file)
                               {
                                   // Handled after the dialog has closed completely; dropped with the window.
                                   juce::MessageManager::callAsync ([safe, dialogPtr, loading, file]
                                   {
                                       if (safe == nullptr)
                                           return;
                                       if (loading)
                                           safe->onLoadPresetFileChosen (file);
                                       else
                                           safe->onSavePresetFileChosen (file);
                                       // Released after the result is handled. If the window has
                                       // gone, the dialogs went with it.
                                       safe->releaseFileDialog (dialogPtr);
                                   });
                               });
}

void HLQuaverraAudioProcessorEditor::releaseFileDialog (const DesktopServices::FileDialog* dialog)
{
    // Erase-remove by address: an address not in the list leaves it unchanged.
    fileDialogs.erase (std::remove_if (fileDialogs.begin(), fileDialogs.end(),
                                       [dialog] (const auto& d) { return d.get() == dialog; }),
                       fileDialogs.end());
}

void HLQuaverraAudioProcessorEditor::onLoadPresetFileChosen (const juce::File& file)
{
    if (presetManager == nullptr)
        return;
    // Whatever the dialog's outcome, the box leaves "Load Custom Preset...", so that choosing it
    // again reports a change and opens the dialog again.
    updatePresetBox();
    // An empty path means the dialog was cancelled.
    if (! isWindowShown() || file.getFullPathName().isEmpty())
        return;

    const auto result = presetManager->loadPresetFile (file);
    // A failure is shown for failureTicks, and the preset box keeps the previous name.
    if (result != PresetManager::LoadResult::loaded)
    {
        showStatus (loadFailureText (result), failureTicks);
        return;
    }
    // After a successful load, the box shows the loaded preset's name, and the controls are
    // refreshed on a later message.
    updatePresetBox();
    postPresetRefresh();
}

void HLQuaverraAudioProcessorEditor::onSavePresetFileChosen (const juce::File& file)
{
    // An empty path means cancelled; nothing is reported.
    if (! isWindowShown() || presetManager == nullptr || file.getFullPathName().isEmpty())
        return;

    // Asked before anything else: the folder itself (what an answer of blanks comes back as)
    // must not turn into a question about a file beside it.
    if (const auto refusal = PresetManager::checkSaveChoice (file); refusal != PresetManager::SaveResult::saved)
    {
        showStatus (saveFailureText (refusal), failureTicks);
        return;
    }

    // The dialog cannot warn: it never sees the ".qv2p" that the save appends.
    const auto target = PresetManager::saveTargetFor (file);
    // With no file of that name, the preset is saved straight away without asking.
    if (! target.existsAsFile())
    {
        savePreset (file);
        return;
    }

    // Only one question is open at a time; an earlier one is deleted first.
    delete replaceQuestion.getComponent();
    const auto question = juce::MessageBoxOptions()
                              .withIconType (juce::MessageBoxIconType::QuestionIcon)
                              .withTitle ("Replace '" + target.getFileName() + "'?")
                              .withMessage ("A preset of this name already exists in this folder. Replacing it "
                                            "overwrites its settings with the current ones.")
                              .withButton ("Replace")
                              .withButton ("Cancel")
                              .withAssociatedComponent (this);
    // The answer is deferred to a later message, and the preset is saved only for Replace, and
    // only if the window still exists and is shown.
    replaceQuestion = desktop.ask (*this, question, [safe = SafePointer (this), file] (bool replace)
    {
        juce::MessageManager::callAsync ([safe, file, replace]
        {
            if (safe != nullptr && replace && safe->isWindowShown())
                safe->savePreset (file);
        });
    });
}

void HLQuaverraAudioProcessorEditor::savePreset (const juce::File& chosen)
{
    if (presetManager == nullptr)
        return;
    // The name box is refreshed whether or not the save succeeded; a failure also goes to the
    // status line.
    const auto result = presetManager->savePresetFile (chosen);
    if (result != PresetManager::SaveResult::saved)
        showStatus (saveFailureText (result), failureTicks);
    updatePresetBox();
}
