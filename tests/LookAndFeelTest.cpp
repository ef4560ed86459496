/*
 * Renders controls through the plug-in's custom look-and-feel classes and checks chosen pixels:
 * thumb marks, knob arcs, the sync lamp's colour, popup-menu margins and separators, and that some
 * styles and buttons draw nothing at all. Pixel probes go through the shared helpers snapshot,
 * pixel, isTransparent, isDark and allTransparent. Tests on the parameterised fixture run once per
 * scale, size their controls with px and place probes in design units multiplied by that scale.
 * Each control is wrapped in Styled, so it is tied to its look-and-feel only for the control's
 * lifetime.
 */
#include "UiTestHelpers.h"

#include "ui/controls/BurgerMenuButtonLookAndFeel.h"
#include "ui/controls/GearButtonLookAndFeel.h"
#include "ui/controls/HorizontalSliderLookAndFeel.h"
#include "ui/controls/LargeKnobLookAndFeel.h"
#include "ui/controls/PageNumButtonLookAndFeel.h"
#include "ui/controls/PopupDropdownLookAndFeel.h"
#include "ui/controls/PresetDropdownLookAndFeel.h"
#include "ui/controls/PresetNavButtonLookAndFeel.h"
#include "ui/controls/PresetSaveButtonLookAndFeel.h"
#include "ui/controls/SmallKnobLookAndFeel.h"
#include "ui/controls/SyncButtonLookAndFeel.h"

#include <gtest/gtest.h>

using namespace qvtest;

namespace
{
const juce::Colour white (0xFFFFFFFFu);
const juce::Colour black (0xFF000000u);

/** Runs a test body at the window's smallest-but-one and largest design scales. */
class ScaledLookAndFeelTest : public ::testing::TestWithParam<float>
{
protected:
    float s = GetParam();
    // Rounds design units to whole pixels, so 129.4 becomes 129 at scale 1 and 259 at scale 2.
    int px (float designUnits) const { return juce::roundToInt (designUnits * s); }
};

/** A control configured as the window configures it, detached from its look-and-feel on exit. */
template <typename Control>
struct Styled : Control
{
    // Each test declares the look-and-feel before the control, so the look-and-feel outlives it;
    // clearing the pointer in the destructor leaves the control holding no pointer to it when it
    // is destroyed.
    explicit Styled (juce::LookAndFeel& lf) { this->setLookAndFeel (&lf); }
    ~Styled() override { this->setLookAndFeel (nullptr); }
};
} // namespace

TEST_P (ScaledLookAndFeelTest, HorizontalThumbHasTwoBlackMarksAndTravelsInsideTheTrack)
{
    HorizontalSliderLookAndFeel lf;
    // A transparent track and background leave the thumb as the only thing drawn, which is what
    // the probe away from the thumb relies on.
    lf.setColour (juce::Slider::trackColourId, juce::Colour (0x00000000u));
    lf.setColour (juce::Slider::backgroundColourId, juce::Colour (0x00000000u));
    lf.setColour (juce::Slider::thumbColourId, white);
    lf.setScale (s);

    Styled<juce::Slider> slider (lf);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 1.0);
    slider.setBounds (0, 0, px (129.4f), px (8.45f));
    const auto track = lf.getSliderLayout (slider).sliderBounds.toFloat();
    const float thumbWidth = 18.75f * s;
    const float centreY = track.getY() + track.getHeight() / 2.0f;

    for (const double value : { 0.0, 1.0 })
    {
        slider.setValue (value, juce::dontSendNotification);
        const auto image = snapshot (slider);
        // At each end the thumb's edge meets the track's edge, so its centre lies half a thumb
        // width inside, which is 9.375 pixels at scale 1.
        const float cx = value == 0.0 ? track.getX() + thumbWidth / 2.0f : track.getRight() - thumbWidth / 2.0f;
        SCOPED_TRACE ("value " + std::to_string (value) + ", thumb centre " + std::to_string (cx));

        EXPECT_EQ (pixel (image, cx, centreY), white);            // the gap between the marks
        EXPECT_EQ (pixel (image, cx - 2.0f * s, centreY), black); // left mark
        EXPECT_EQ (pixel (image, cx + 2.0f * s, centreY), black); // right mark
        EXPECT_EQ (pixel (image, cx - 6.0f * s, centreY), white); // thumb body
        EXPECT_EQ (pixel (image, cx + 6.0f * s, centreY), white);
        // Nothing but the thumb: the transparent track leaves the rest of the slider empty.
        const float away = value == 0.0 ? cx + 12.0f * s : cx - 12.0f * s;
        EXPECT_TRUE (isTransparent (pixel (image, away, centreY)));
    }
}

TEST (LookAndFeel, HorizontalSliderLookAndFeelDrawsNoOtherSliderStyle)
{
    HorizontalSliderLookAndFeel lf;
    lf.setColour (juce::Slider::thumbColourId, white);
    Styled<juce::Slider> slider (lf);
    for (const auto style : { juce::Slider::LinearVertical, juce::Slider::LinearBar, juce::Slider::LinearBarVertical })
    {
        juce::Image image (juce::Image::ARGB, 40, 120, true);
        juce::Graphics g (image);
        // The slider position 60 lies between the minimum 0 and the maximum 120, so an empty image
        // cannot come from a thumb placed outside the range.
        lf.drawLinearSlider (g, 0, 0, 40, 120, 60.0f, 0.0f, 120.0f, style, slider);
        EXPECT_TRUE (allTransparent (image)) << "style " << (int) style;
    }
}

TEST_P (ScaledLookAndFeelTest, LargeKnobShowsASliverAtItsMinimumAndTheFullArcAtItsMaximum)
{
    LargeKnobLookAndFeel lf;
    lf.setScale (s);
    Styled<juce::Slider> knob (lf);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (0.0, 1.0);
    knob.setBounds (0, 0, px (147.9f), px (147.9f));

    const int w = knob.getWidth();
    // At scale 1 the knob is 148 pixels wide, giving r = 74 × 0.95 = 70.3 and a ring middle near
    // 66.8.
    const float r = (float) (w / 2) * 0.95f;
    const juce::Point<float> centre ((float) (w / 2) + 0.5f, (float) (w / 2) + 0.5f);
    const float start = knob.getRotaryParameters().startAngleRadians;
    const float end = knob.getRotaryParameters().endAngleRadians;
    const float ringMiddle = 0.95f * r;

    knob.setValue (0.0);
    auto image = snapshot (knob);
    // 0.5 / r radians is about half a pixel of arc, so this probe falls inside the sliver drawn at
    // the minimum; 6 / r, about six pixels along, must already be empty.
    const auto sliver = polar (centre, ringMiddle, start + 0.5f / r);
    EXPECT_GT (pixel (image, sliver.x, sliver.y).getAlpha(), 0) << "the minimum still shows a sliver";
    for (const float off : { 6.0f / r, 0.5f, 2.0f })
    {
        const auto p = polar (centre, ringMiddle, start + off);
        EXPECT_TRUE (isTransparent (pixel (image, p.x, p.y))) << "beyond the sliver at +" << off;
    }

    knob.setValue (1.0);
    image = snapshot (knob);
    // Seven evenly spaced points strictly between the start and end angles must all be opaque
    // white at the maximum.
    for (int k = 1; k < 8; ++k)
    {
        const auto p = polar (centre, ringMiddle, start + (end - start) * (float) k / 8.0f);
        EXPECT_EQ (pixel (image, p.x, p.y), white) << "arc at " << k << "/8";
    }
    const auto gap = polar (centre, ringMiddle, end + 0.2f);
    EXPECT_TRUE (isTransparent (pixel (image, gap.x, gap.y))) << "the arc stops at the end angle";
    // Halfway round at 0.8 r, inside the ring, must stay empty.
    const auto inside = polar (centre, 0.8f * r, start + (end - start) / 2.0f);
    EXPECT_TRUE (isTransparent (pixel (image, inside.x, inside.y))) << "a thin ring, not a pie";
}

TEST (LookAndFeel, KnobsBelowAPixelOfRadiusDrawNothing)
{
    LargeKnobLookAndFeel large;
    SmallKnobLookAndFeel small;
    for (juce::LookAndFeel* lf : { (juce::LookAndFeel*) &large, (juce::LookAndFeel*) &small })
        for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (2, 2),
                                 juce::Point<int> (40, 0), juce::Point<int> (0, 40) })
        {
            // A radius of 0 would make the pointer's 1 / r angle endless; the draw must return.
            juce::Image image (juce::Image::ARGB, 4, 4, true);
            juce::Graphics g (image);
            Styled<juce::Slider> knob (*lf);
            // The start and end angles are 1.2π and 2.8π with position 0, and every size has at
            // least one side of two pixels or less.
            lf->drawRotarySlider (g, 0, 0, size.x, size.y, 0.0f, 1.2f * juce::MathConstants<float>::pi,
                                  2.8f * juce::MathConstants<float>::pi, knob);
            EXPECT_TRUE (allTransparent (image)) << size.x << " x " << size.y;
        }
}

TEST_P (ScaledLookAndFeelTest, SyncLampIsRedWhenOnGreyWhenOffWithABlackRim)
{
    SyncButtonLookAndFeel lf;
    lf.setScale (s);
    Styled<juce::TextButton> button (lf);
    button.setClickingTogglesState (true);
    button.setBounds (0, 0, px (86.2f), px (18.0f));

    for (const bool on : { true, false })
    {
        button.setToggleState (on, juce::dontSendNotification);
        const auto image = snapshot (button);
        SCOPED_TRACE (on ? "on" : "off");
        // The lamp's centre at (8, 8) design units must match the on or off colour exactly,
        // including alpha.
        EXPECT_EQ (pixel (image, 8.0f * s, 8.0f * s).getARGB(),
                   on ? SyncButtonLookAndFeel::onColour : SyncButtonLookAndFeel::offColour);
        EXPECT_TRUE (isDark (pixel (image, 2.0f * s, 8.0f * s))) << "rim, left";
        EXPECT_TRUE (isDark (pixel (image, 8.0f * s, 13.5f * s))) << "rim, bottom";
        // Twenty design units across is past the lamp, so the rest of the button's width stays
        // empty.
        EXPECT_TRUE (isTransparent (pixel (image, 20.0f * s, 8.0f * s))) << "nothing beside the lamp";
    }
}

TEST (LookAndFeel, InvisibleButtonsDrawNothingInAnyState)
{
    GearButtonLookAndFeel gear;
    PageNumButtonLookAndFeel page;
    BurgerMenuButtonLookAndFeel burger;
    PresetSaveButtonLookAndFeel save;
    PresetNavButtonLookAndFeel nav;
    for (juce::LookAndFeel* lf : std::initializer_list<juce::LookAndFeel*> { &gear, &page, &burger, &save, &nav })
    {
        Styled<juce::TextButton> button (*lf);
        // The text is set so that an empty image also shows that no text is drawn.
        button.setButtonText ("Text");
        button.setBounds (0, 0, 60, 30);
        for (const bool on : { false, true })
        {
            button.setToggleState (on, juce::dontSendNotification);
            EXPECT_TRUE (allTransparent (snapshot (button)));
        }
    }
}

namespace
{
/** First column (from the left) that holds a dark pixel in the given rows, or -1. */
int firstDarkColumn (const juce::Image& image, int top, int bottom)
{
    // Columns are scanned left to right and each one top to bottom, so the first hit is the
    // leftmost dark column; an empty row range or a blank image gives -1.
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = top; y < bottom; ++y)
            if (isDark (image.getPixelAt (x, y)))
                return x;
    return -1;
}
} // namespace

TEST_P (ScaledLookAndFeelTest, PresetListItemsStartFivePixelsInAndSeparatorsAreGreyLinesTwoShortOfEachEdge)
{
    PresetDropdownLookAndFeel lf;
    lf.setScale (s);
    const juce::Rectangle<int> area (0, 0, 200, px (20.0f));

    juce::Image item (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g (item);
        // A ticked, active, unhighlighted item with no submenu, shortcut, icon or text colour.
        lf.drawPopupMenuItem (g, area, false, true, false, true, false, "Hard Stop", {}, nullptr, nullptr);
    }
    const int first = firstDarkColumn (item, 0, item.getHeight());
    EXPECT_GE (first, 5) << "no tick and no text left of the 5-pixel margin";
    EXPECT_LE (first, 7);

    juce::Image separator (juce::Image::ARGB, 200, 20, true);
    {
        juce::Graphics g (separator);
        // The separator is drawn at a fixed 20-pixel height at every scale, so its expected row
        // and ends do not scale.
        lf.drawPopupMenuItem (g, { 0, 0, 200, 20 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    for (int x = 0; x < 200; ++x)
    {
        // Row 10 is the middle of the 20 rows, and only columns 2 to 197 carry the grey; row 9
        // must be empty, so the line is one pixel thick.
        const bool onLine = x >= 2 && x < 198;
        EXPECT_EQ (separator.getPixelAt (x, 10).getARGB(), onLine ? 0xFF808080u : 0u) << "x " << x;
    }
    EXPECT_TRUE (isTransparent (separator.getPixelAt (100, 9)));
}

TEST_P (ScaledLookAndFeelTest, FxListTickedItemShowsACheckMarkAndItsTextAfterTheMargin)
{
    PopupDropdownLookAndFeel lf;
    lf.setScale (s);
    const int h = px (24.0f);
    const juce::Rectangle<int> area (0, 0, 300, h);

    for (const bool ticked : { true, false })
    {
        juce::Image image (juce::Image::ARGB, 300, h, true);
        {
            juce::Graphics g (image);
            lf.drawPopupMenuItem (g, area, false, true, false, ticked, false, "Stutter", {}, nullptr, nullptr);
        }
        // The tick rises from (h/2 + 0.12 h, cy + 0.15 h) to (h/2 + 0.3 h, cy - 0.15 h); probe its middle.
        const float hf = (float) h;
        const float cy = (float) (h / 2);
        // 0.21 h lies midway between the tick's ends at 0.12 h and 0.3 h past the middle, giving x
        // = 17.04 for h = 24.
        const juce::Point<float> onTick (hf / 2.0f + 0.21f * hf, cy);
        int tickAlpha = 0;
        // The strongest alpha in the 3 × 3 block around the probe is taken, so anti-aliasing at
        // the line's edge cannot hide the tick.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                tickAlpha = std::max (tickAlpha, (int) image.getPixelAt ((int) onTick.x + dx, (int) onTick.y + dy).getAlpha());
        EXPECT_EQ (tickAlpha > 100, ticked);
        const int textStart = firstDarkColumn (image, 0, h);
        // When ticked, the tick itself, which starts at 0.62 h, is the first dark column, so it
        // must come before column h.
        if (ticked)
            EXPECT_LT (textStart, h);
        else
            EXPECT_GE (textStart, h + 4) << "the text starts h + 4 pixels from the left";
    }
}

INSTANTIATE_TEST_SUITE_P (Scale, ScaledLookAndFeelTest, ::testing::Values (1.0f, 2.0f));
