/*
 * Shows the settings of one effect module in an overlay over the editor. A column from 0 to 2 and
 * the "pageNum" parameter pick a module from a 24-entry table in chain order. moduleControls
 * assembles that module's rows: a Follow dropdown, the module's own rows, then the input and
 * output gain sliders. showForSlot builds a name label, a control and a value label for each row,
 * binds the controls to the parameter state through attachments, and listens to the open module's
 * Follow parameter so that changes from any thread reach the dropdown through an async update on
 * the message thread. closePopup and the destructor remove that listener before tearing the rows
 * down. The layout is drawn at 800×600, scaled, and anchored to the editor's fitted frame.
 */
#include "FxModulePopup.h"

#include "PluginEditor.h"
#include "controls/DisplayTypeface.h"
#include "controls/PopupCheckbox.h"
#include "controls/PopupParameterSlider.h"

#include "UiData.h"

namespace
{
using Row = FxModulePopup::ControlDescriptor;

// The word builds the IDs of every module's standard rows; "delay" gives "delayFollow",
// "delayInput" and "delayOutput".
struct ModuleEntry
{
    const char* word;  // parameter ID prefix
    const char* title; // popup title
};

// Chain order.
constexpr std::array<ModuleEntry, 24> modules { {
    { "gate", "GATE" },         { "sidechain", "SIDECHAIN" }, { "fade", "FADE" },        { "lopass", "LO PASS" },
    { "hipass", "HI PASS" },    { "telephone", "PHONE" },     { "saturation", "SATURATE" }, { "distortion", "DISTORT" },
    { "exciter", "EXCITE" },    { "bitcrusher", "BITCRUSH" }, { "lofi", "LOFI" },        { "vinyl", "VINYL" },
    { "vibrato", "VIBRATO" },   { "tremolo", "TREMOLO" },     { "tapesim", "TAPESIM" },  { "chorus", "CHORUS" },
    { "flanger", "FLANGER" },   { "phaser", "PHASER" },       { "deesser", "DEESS" },    { "delay", "DELAY" },
    { "reverb", "REVERB" },     { "spread", "SPREAD" },       { "compressor", "COMP" },  { "limiter", "LIMITER" },
} };

Row sweep (const char* label, const juce::String& id)
{
    // Pairs the value with a partner parameter ID + "Range"; sweep("Attack", "gateAttack") gives
    // "gateAttack" and "gateAttackRange". Because that partner is never empty, buildControlRows
    // gives each sweep row a range slider.
    return { id, id + "Range", label, Row::slider, {} };
}

Row list (const char* label, const juce::String& id, const juce::StringArray& items)
{
    // A dropdown with no range partner; its choices become ComboBox items numbered from 1.
    return { id, {}, label, Row::dropdown, items };
}

/** Each module's own rows, between its Follow row and its two gain rows. */
const std::array<std::vector<Row>, 24>& ownRows()
{
    // One list shared by the lo-pass and hi-pass slope rows.
    static const juce::StringArray slopes { "12 dB/oct", "18 dB/oct", "24 dB/oct", "30 dB/oct", "36 dB/oct" };
    // Indexed like modules; an empty entry, such as index 5 for "telephone", leaves that module
    // with only its Follow and gain rows. The array is built once, on the first call.
    static const std::array<std::vector<Row>, 24> rows { {
        { sweep ("Attack", "gateAttack"), sweep ("Release", "gateRelease") },
        { list ("Shape", "sidechainShape", { "Classic", "Punch", "Quick", "Short", "Shorter" }) },
        { list ("Curve", "fadeCurve", { "Linear", "Quadratic", "S-Curve" }) },
        { sweep ("Q", "lopassQ"), list ("Slope", "lopassSlope", slopes) },
        { sweep ("Q", "hipassQ"), list ("Slope", "hipassSlope", slopes) },
        {},
        { sweep ("Warmth", "saturationWarmth") },
        { sweep ("Tone", "distortionTone") },
        {},
        {},
        {},
        {},
        { sweep ("Depth", "vibratoDepth") },
        { sweep ("Depth", "tremoloDepth") },
        { sweep ("Flutter", "tapesimFlutter") },
        { sweep ("Rate", "chorusRate") },
        { sweep ("Rate", "flangerRate"), sweep ("Feedback", "flangerFeedback") },
        { sweep ("Rate", "phaserRate") },
        { sweep ("Threshold", "deesserThreshold") },
        { sweep ("Feedback", "delayFeedback"), list ("Ping Pong", "delayPingPong", { "Off", "On" }),
          list ("PP Direction", "delayPingPongDirection", { "Left", "Right" }) },
        { sweep ("Pre-Delay", "reverbPreDelay"), sweep ("Diffuse", "reverbDiffuse") },
        {},
        { sweep ("Ratio", "compressorRatio"), sweep ("Attack", "compressorAttack"),
          sweep ("Release", "compressorRelease") },
        { sweep ("Release", "limiterRelease") },
    } };
    return rows;
}

// The Q rows put 3.0 at mid-travel: most useful Q values lie far below the top of 18.
bool isQRange (const juce::String& rangeID)
{
    return rangeID == "lopassQRange" || rangeID == "hipassQRange";
}
constexpr double qMidTravelValue = 3.0;
} // namespace

//==============================================================================
FxModulePopup::FxModulePopup (HLQuaverraAudioProcessorEditor* e, juce::AudioProcessorValueTreeState* s)
    : editor (e), state (s)
{
    // A plain button, not a toggle, so a click only closes the popup.
    closeButton.setClickingTogglesState (false);
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] { closePopup(); };
    closeButton.setAlpha (0.0f); // a click area over the picture's cross
    addAndMakeVisible (closeButton);

    titleLabel.setJustificationType (juce::Justification::centred);
    // White until showForSlot switches the title to black over the artwork.
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));
    addAndMakeVisible (titleLabel);

    backgroundComponent =
        std::make_unique<PictureCache::View> (PictureCache::Png { UiData::fx_popup_png, UiData::fx_popup_pngSize });
    addAndMakeVisible (*backgroundComponent);

    // Owned here while the dropdowns only point at it, so clearControlRows detaches them before
    // they are destroyed.
    dropdownLookAndFeel = std::make_unique<PopupDropdownLookAndFeel>();
}

FxModulePopup::~FxModulePopup()
{
    // Listener first, so no new update can be triggered; then any pending update is cancelled;
    // then the rows and bindings go.
    removeFollowListener();
    cancelPendingUpdate();
    clearControlRows();
}

//==============================================================================
int FxModulePopup::moduleIndexFor (int column) const
{
    if (state == nullptr || column < 0 || column > 2)
        return -1;
    const int page = (int) state->getRawParameterValue ("pageNum")->load();
    // Page 1 starts at module 0, and each page holds three modules: column 1 on page 2 gives 1 + 6
    // − 3 = 4, "hipass". Page 0 gives a negative index and any page past 8 goes beyond 23; both
    // return -1.
    const int m = column + 3 * page - 3;
    return m >= 0 && m < (int) modules.size() ? m : -1;
}

juce::String FxModulePopup::moduleName (int m)
{
    // -1 from moduleIndexFor becomes "UNKNOWN".
    return m >= 0 && m < (int) modules.size() ? modules[(size_t) m].title : "UNKNOWN";
}

std::vector<FxModulePopup::ControlDescriptor> FxModulePopup::moduleControls (int m)
{
    if (m < 0 || m >= (int) modules.size())
        return {};

    const juce::String word (modules[(size_t) m].word);
    // The Follow row always comes first; refreshFollowDropdown relies on it being
    // controls.front().
    std::vector<Row> rows { list ("Follow", word + "Follow", { "Stutter", "Refresh", "Inactive" }) };
    const auto& own = ownRows()[(size_t) m];
    rows.insert (rows.end(), own.begin(), own.end());
    rows.push_back (sweep ("Input Gain", word + "Input"));
    rows.push_back (sweep ("Output Gain", word + "Output"));
    // Delay, for example, ends with 1 + 3 + 2 = 6 rows.
    return rows;
}

juce::String FxModulePopup::getModuleName (int column) const
{
    return moduleName (moduleIndexFor (column));
}

std::vector<FxModulePopup::ControlDescriptor> FxModulePopup::getModuleControls (int column) const
{
    return moduleControls (moduleIndexFor (column));
}

juce::String FxModulePopup::getFollowParameterID() const
{
    // Both are -1 while closed, so no ID is returned then.
    if (currentSlot < 0 || openModule < 0)
        return {};
    return juce::String (modules[(size_t) openModule].word) + "Follow";
}

//==============================================================================
void FxModulePopup::showForSlot (int column)
{
    // showForSlot may be called while another module is open, so the old listener goes before
    // openModule changes.
    removeFollowListener();
    currentSlot = column;
    openModule = moduleIndexFor (column);
    // Read with load() in parameterChanged, which can run on whichever thread changed the
    // parameter.
    isOpen = true;

    if (blocker == nullptr)
        blocker = std::make_unique<PopupBlocker>();
    addAndMakeVisible (*blocker);
    blocker->setBounds (getLocalBounds());

    // Removing and re-adding the background puts it above the blocker.
    removeChildComponent (backgroundComponent.get());
    addAndMakeVisible (*backgroundComponent);
    backgroundComponent->setBounds (getLocalBounds());

    titleLabel.setText (moduleName (openModule), juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF000000));
    titleLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));

    // The title and the close button are re-added after the background, the close button last, so
    // they lie above it.
    removeChildComponent (&closeButton);
    removeChildComponent (&titleLabel);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (closeButton);

    // Rows are built before the listener is added, so the Follow dropdown exists before any update
    // can reach it.
    buildControlRows (column);
    addFollowListener();

    closeButton.toFront (false);
    titleLabel.toFront (false);

    if (editor != nullptr)
        editor->hideMainControls();

    setVisible (true);
    toFront (false);
    // resized also sets the fonts of the row labels, which buildControlRows leaves unset.
    resized();
    repaint();
}

void FxModulePopup::closePopup()
{
    removeFollowListener();
    // An update still pending after this finds isOpen false and does nothing.
    isOpen = false;
    currentSlot = -1;
    openModule = -1;
    clearControlRows();

    if (blocker != nullptr)
        blocker->setVisible (false);
    if (backgroundComponent != nullptr)
        backgroundComponent->setVisible (false);
    closeButton.setVisible (false);
    titleLabel.setVisible (false);

    if (editor != nullptr)
        editor->showMainControls();

    setVisible (false);
    repaint();
}

void FxModulePopup::addFollowListener()
{
    const auto id = getFollowParameterID();
    if (id.isEmpty() || state == nullptr)
        return;
    // The ID is kept so the removal uses the same one after openModule has changed.
    registeredFollowID = id;
    state->addParameterListener (registeredFollowID, this);
}

void FxModulePopup::removeFollowListener()
{
    // With nothing registered a second call does nothing, so closePopup and the destructor can
    // both call it.
    if (registeredFollowID.isEmpty() || state == nullptr)
        return;
    // Once this returns no thread is inside parameterChanged, and none will enter it again.
    state->removeParameterListener (registeredFollowID, this);
    registeredFollowID = {};
}

void FxModulePopup::parameterChanged (const juce::String&, float)
{
    // Only the open module's follow parameter is listened to; the list moves on the message thread.
    if (isOpen.load())
        triggerAsyncUpdate();
}

void FxModulePopup::handleAsyncUpdate()
{
    refreshFollowDropdown();
}

void FxModulePopup::refreshFollowDropdown()
{
    if (! isOpen.load() || controls.empty() || registeredFollowID.isEmpty() || state == nullptr)
        return;

    auto* param = state->getParameter (registeredFollowID);
    // The normalised value is mapped back to the parameter's own range and rounded to an item
    // index; for a three-choice range 0 to 2, 0.5 gives index 1, "Refresh". Without notification,
    // the box does not write the value back.
    if (auto* box = dynamic_cast<juce::ComboBox*> (controls.front().get()); box != nullptr && param != nullptr)
        box->setSelectedItemIndex (juce::roundToInt (param->convertFrom0to1 (param->getValue())),
                                   juce::dontSendNotification);
}

//==============================================================================
float FxModulePopup::layoutScale() const
{
    // At 1000×600, s = min(1.0, 1.25) = 1.0.
    return std::min ((float) getHeight() / 600.0f, (float) getWidth() / 800.0f);
}

FxModulePopup::RowMetrics FxModulePopup::rowMetrics() const
{
    const float s = layoutScale();
    // The picture is fitted and centred like the window's frame; the rows follow its top edge.
    const int top = HLQuaverraAudioProcessorEditor::frameFor (getWidth(), getHeight()).area.getY();
    RowMetrics m;
    // At s = 1, rows start 190 below the frame's top, 30 high and 35 apart.
    m.y0 = top + (int) (190.0f * s);
    m.rowHeight = (int) (30.0f * s);
    m.rowStep = (int) (35.0f * s);
    m.nameWidth = (int) (120.0f * s);
    m.controlWidth = (int) (180.0f * s);
    // Centres the name, control and value columns, with the two 10-pixel gaps left unscaled; at s
    // = 1 and a width of 800, x0 = (800 − 440) / 2 = 180.
    m.x0 = (getWidth() - (m.controlWidth + 20 + 2 * m.nameWidth)) / 2;
    return m;
}

void FxModulePopup::buildControlRows (int column)
{
    clearControlRows();
    const auto rows = getModuleControls (column);
    const auto m = rowMetrics();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        // At s = 1, row 2 sits at y0 + 70.
        const int y = m.y0 + (int) i * m.rowStep;

        auto name = std::make_unique<juce::Label>();
        name->setText (row.label, juce::dontSendNotification);
        name->setBounds (m.x0, y, m.nameWidth, m.rowHeight);
        name->setJustificationType (juce::Justification::centred);
        name->setColour (juce::Label::textColourId, juce::Colour (0xFF000000));
        addAndMakeVisible (*name);
        nameLabels.push_back (std::move (name));

        auto value = std::make_unique<PopupValueLabel>();
        // The value column follows the control column and uses the name width.
        value->setBounds (m.x0 + m.nameWidth + 10 + m.controlWidth + 10, y, m.nameWidth, m.rowHeight);
        value->setParameterID (row.paramID);
        value->setJustificationType (juce::Justification::centred);
        value->setValueTreeState (state);
        addAndMakeVisible (*value);

        // A missing parameter still gets a control, but a plain slider or dropdown stays unbound;
        // a range slider is bound whenever the state exists.
        auto* param = state != nullptr ? state->getParameter (row.paramID) : nullptr;
        std::unique_ptr<juce::Component> control;
        if (row.kind == Row::dropdown)
        {
            auto box = std::make_unique<juce::ComboBox>();
            box->addItemList (row.choices, 1);
            box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFFFFFFFF));
            box->setColour (juce::ComboBox::textColourId, juce::Colour (0xFF000000));
            // Reset in clearControlRows before the box is destroyed.
            box->setLookAndFeel (dropdownLookAndFeel.get());
            if (param != nullptr)
                comboAttachments.push_back (
                    std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (*state, row.paramID, *box));
            control = std::move (box);
        }
        else if (row.kind == Row::checkbox)
        {
            auto box = std::make_unique<PopupCheckbox>();
            if (param != nullptr)
                buttonAttachments.push_back (
                    std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (*state, row.paramID, *box));
            control = std::move (box);
        }
        else if (row.rangeParamID.isNotEmpty())
        {
            auto slider = std::make_unique<PopupRangeSlider> ("Range");
            slider->setChangeNotificationOnlyOnRelease (false);
            if (param != nullptr)
            {
                const auto& range = param->getNormalisableRange();
                // Copying the parameter's own range keeps the slider in parameter units.
                slider->setRange (range.start, range.end, range.interval);
                if (isQRange (row.rangeParamID))
                    slider->setSkewFactorFromMidPoint (qMidTravelValue);
            }
            if (state != nullptr)
                rangeAttachments.push_back (
                    std::make_unique<RangeSliderParameterAttachment> (*state, row.paramID, row.rangeParamID, *slider));
            control = std::move (slider);
        }
        else
        {
            auto slider = std::make_unique<PopupParameterSlider>();
            slider->setChangeNotificationOnlyOnRelease (false);
            if (param != nullptr)
            {
                const auto& range = param->getNormalisableRange();
                slider->setRange (range.start, range.end, range.interval);
                sliderAttachments.push_back (
                    std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (*state, row.paramID, *slider));
            }
            control = std::move (slider);
        }

        control->setBounds (m.x0 + m.nameWidth + 10, y, m.controlWidth, m.rowHeight);
        addAndMakeVisible (*control);
        // The value label follows this control, which stays alive in controls alongside it.
        value->setSourceControl (control.get());
        controls.push_back (std::move (control));
        valueLabels.push_back (std::move (value));
    }

    // Stacks controls first, then name labels, then value labels on top.
    for (auto& c : controls)
        c->toFront (false);
    for (auto& l : nameLabels)
        l->toFront (false);
    for (auto& l : valueLabels)
        l->toFront (false);

    // The thumbs are read once more after this turn of the message loop, when every binding has
    // settled; each attachment's update dies with it.
    for (auto& a : rangeAttachments)
        a->requestSync();
}

void FxModulePopup::clearControlRows()
{
    // Children are detached from the popup before anything is destroyed.
    for (auto& c : controls)
        removeChildComponent (c.get());
    for (auto& l : nameLabels)
        removeChildComponent (l.get());
    for (auto& l : valueLabels)
        removeChildComponent (l.get());

    // Bindings go before the controls they drive.
    sliderAttachments.clear();
    buttonAttachments.clear();
    comboAttachments.clear();
    rangeAttachments.clear();
    // Detached from the popup-owned look-and-feel before the controls are deleted.
    for (auto& c : controls)
        c->setLookAndFeel (nullptr);
    controls.clear();
    nameLabels.clear();
    valueLabels.clear();
    repaint();
}

void FxModulePopup::layoutRows()
{
    const auto m = rowMetrics();
    // Repositions the existing rows with the same metrics as buildControlRows, so a resize does
    // not rebuild any bindings.
    for (size_t i = 0; i < nameLabels.size(); ++i)
    {
        const int y = m.y0 + (int) i * m.rowStep;
        nameLabels[i]->setBounds (m.x0, y, m.nameWidth, m.rowHeight);
        if (i < controls.size())
            controls[i]->setBounds (m.x0 + m.nameWidth + 10, y, m.controlWidth, m.rowHeight);
        if (i < valueLabels.size())
            valueLabels[i]->setBounds (m.x0 + m.nameWidth + 10 + m.controlWidth + 10, y, m.nameWidth, m.rowHeight);
    }
}

void FxModulePopup::resized()
{
    const float s = layoutScale();
    // The dropdowns' look-and-feel scales with the popup.
    dropdownLookAndFeel->setScale (s);

    // Clamped so a zero-sized popup still gets a valid font height: s = 0 gives 0.1, and s = 1.5
    // gives 21.
    const auto rowFont = juce::Font (juce::jlimit (0.1f, 10000.0f, 14.0f * s));
    for (auto& l : nameLabels)
        l->setFont (rowFont);
    for (auto& l : valueLabels)
        l->setFont (rowFont);

    // Measured from the fitted picture's corner, so the areas stay on its artwork at any size.
    const auto frame = HLQuaverraAudioProcessorEditor::frameFor (getWidth(), getHeight()).area;
    const int left = frame.getX(), top = frame.getY();
    const auto place = [&] (float x, float y, float w, float h)
    { return juce::Rectangle<int> (left + (int) (x * s), top + (int) (y * s), (int) (w * s), (int) (h * s)); };
    // At s = 1 the close button covers left + 600, top + 150, 25×25.
    closeButton.setBounds (place (600.0f, 150.0f, 25.0f, 25.0f));
    titleLabel.setBounds (place (275.0f, 150.0f, 250.0f, 24.0f));
    // Kerning scales with s, keeping the title's letter spacing in proportion.
    titleLabel.setFont (juce::Font (getDisplayTypeface())
                            .withHeight (juce::jlimit (0.1f, 10000.0f, 25.0f * s))
                            .withExtraKerningFactor (0.12f * s));

    if (backgroundComponent != nullptr)
        backgroundComponent->setBounds (getLocalBounds());
    if (blocker != nullptr)
        blocker->setBounds (getLocalBounds());

    // Rows exist only while a module is open.
    if (isOpen.load() && currentSlot >= 0)
        layoutRows();
}
