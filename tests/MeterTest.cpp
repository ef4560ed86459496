/*
 * Renders the meter, the progress indicator and the popup blocker into images and checks single
 * pixels at computed points. The meter's state is driven by calling its level setter and its timer
 * callback directly, so no real timer ticks are needed. MeterRig sizes a meter for a display scale
 * and maps a segment index to a probe point. The meter tests use those points both for
 * single-pixel checks and for counting lit segments. The blocker test stacks the blocker over a
 * button inside a parent that counts wheel events.
 */
#include "UiTestHelpers.h"

#include "ui/controls/PopupBlocker.h"
#include "ui/controls/ProgressIndicator.h"
#include "ui/controls/VUMeter.h"

#include <gtest/gtest.h>

using namespace qvtest;

namespace
{
// Fully opaque white: the colour expected for a filled progress bar and for a peak marker below
// the top segment.
const juce::Colour white (0xFFFFFFFFu);

/** A meter at the window's size for a scale, with the probe point inside segment i (0 = bottom). */
struct MeterRig
{
    VUMeter meter;
    // The display scale; every probe coordinate is multiplied by it.
    float s;

    explicit MeterRig (float scale) : s (scale)
    {
        // At scale 1 this gives a 10 by 210 meter, and at scale 2 a 20 by 420 one, since 20.3 and
        // 419.7 round to 20 and 420.
        meter.setBounds (0, 0, juce::roundToInt (10.15f * s), juce::roundToInt (209.85f * s));
        meter.setScale (s);
    }

    juce::Point<float> segmentProbe (int i) const
    {
        const auto height = (float) meter.getHeight();
        // The two 5.95·s terms cancel, so step is height / 21: 10 at scale 1 and 20 at scale 2.
        const float step = (height - 21.0f * 5.95f * s) / 21.0f + 5.95f * s;
        // Segment 0 is at the bottom. At scale 1 its probe is (5, 210 − 10 + 3) = (5, 203), and
        // segment 20's is (5, 3).
        return { 5.0f * s, height - (float) (i + 1) * step + 3.0f * s };
    }

    // Counts segments whose probe pixel has any red, so lit bar segments and the peak marker both
    // count, while black unlit segments do not.
    int litSegments (const juce::Image& image) const
    {
        int lit = 0;
        for (int i = 0; i < VUMeter::numSegments; ++i)
            lit += pixel (image, segmentProbe (i).x, segmentProbe (i).y).getRed() > 0 ? 1 : 0;
        return lit;
    }

    // Runs the timer callback n times by hand, so peak hold and decay advance without a message
    // loop.
    void tick (int n)
    {
        for (int k = 0; k < n; ++k)
            meter.timerCallback();
    }
};
} // namespace

TEST (VUMeter, LevelToSegmentsSpansSixtyDecibels)
{
    // Each pair is an input level and the segment count expected for it. Negative and NaN levels
    // light none, and levels above 1, infinity included, stay at the full 21.
    const std::pair<float, int> table[] = { { 1.0f, 21 },  { 0.5f, 20 },    { 0.25f, 18 },   { 0.1f, 15 },
                                            { 0.01f, 8 },  { 0.001f, 1 },   { 0.0005f, 0 },  { 0.0f, 0 },
                                            { 0.686f, 21 }, { -1.0f, 0 },    { 4.0f, 21 },
                                            { std::numeric_limits<float>::quiet_NaN(), 0 },
                                            { std::numeric_limits<float>::infinity(), 21 } };
    for (const auto& [level, segments] : table)
        EXPECT_EQ (VUMeter::levelToSegments (level), segments) << "level " << level;
}

TEST (VUMeter, SilenceIsFullyDarkAtBothScales)
{
    for (const float s : { 1.0f, 2.0f })
    {
        MeterRig rig (s);
        const auto image = snapshot (rig.meter);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // A silent meter may vary only in alpha; every pixel must have zero red, green and
                // blue.
                ASSERT_TRUE (c.getRed() == 0 && c.getGreen() == 0 && c.getBlue() == 0)
                    << "lit pixel at " << x << ", " << y << " (scale " << s << ")";
            }
        // Unlit segments are black, fading toward the bottom: 0.05 at the bottom, full from segment 19.
        const auto bottom = rig.segmentProbe (0);
        const auto top = rig.segmentProbe (20);
        // 13 is 0.05 × 255 = 12.75, rounded.
        EXPECT_EQ (pixel (image, bottom.x, bottom.y).getAlpha(), 13);
        EXPECT_EQ (pixel (image, top.x, top.y).getAlpha(), 255);
    }
}

TEST (VUMeter, FullScaleLightsEverySegmentWithTheTopOneRed)
{
    for (const float s : { 1.0f, 2.0f })
    {
        MeterRig rig (s);
        rig.meter.setLevel (1.0f);
        const auto image = snapshot (rig.meter);
        EXPECT_EQ (rig.litSegments (image), 21) << "scale " << s;
        const auto top = rig.segmentProbe (20);
        // At full scale the top segment takes the meter's own top colour, unlike the other lit
        // segments.
        EXPECT_EQ (pixel (image, top.x, top.y).getARGB(), VUMeter::topSegmentColour);
        const auto mid = rig.segmentProbe (10);
        EXPECT_EQ (pixel (image, mid.x, mid.y).getAlpha(), 140); // alpha 0.55
        EXPECT_GT (pixel (image, mid.x, mid.y).getBrightness(), 0.98f);
    }
}

TEST (VUMeter, PeakMarkerSitsOneSegmentAtOrAboveTheLevelBar)
{
    MeterRig rig (1.0f);
    rig.meter.setLevel (0.1f); // 15 segments; the peak marks the 16th
    auto image = snapshot (rig.meter);
    EXPECT_EQ (rig.litSegments (image), 16);

    rig.meter.setLevel (0.01f); // the bar drops to 8, the peak holds at the 16th segment
    image = snapshot (rig.meter);
    // Eight bar segments plus the held marker give 9, with segments 8 to 14 dark between them;
    // probe 10 checks that gap.
    EXPECT_EQ (rig.litSegments (image), 9);
    const auto marker = rig.segmentProbe (15);
    EXPECT_GT (pixel (image, marker.x, marker.y).getRed(), 0);
    const auto gap = rig.segmentProbe (10);
    EXPECT_EQ (pixel (image, gap.x, gap.y).getRed(), 0);
}

TEST (VUMeter, PeakHoldsThirtyTicksThenFallsByFivePercentATick)
{
    MeterRig rig (1.0f);
    rig.meter.setLevel (1.0f);
    rig.meter.setLevel (0.0f);
    // Dropping the level to zero leaves the hold count set by the 1.0 level at 30.
    EXPECT_EQ (rig.meter.peakHoldTicks.load(), 30);

    rig.tick (30);
    // Thirty ticks only use up the hold; the peak first decays on the next tick.
    EXPECT_FLOAT_EQ (rig.meter.peak.load(), 1.0f);
    auto image = snapshot (rig.meter);
    const auto top = rig.segmentProbe (20);
    EXPECT_EQ (pixel (image, top.x, top.y).getARGB(), VUMeter::topSegmentColour) << "held after 30 ticks";
    EXPECT_EQ (rig.litSegments (image), 1) << "only the marker, no bar";

    rig.tick (1);
    EXPECT_FLOAT_EQ (rig.meter.peak.load(), 0.95f);
    rig.tick (1);
    EXPECT_FLOAT_EQ (rig.meter.peak.load(), 0.95f * 0.95f);

    // The marker stands one segment above a bar of the same level, so it leaves the top segment
    // only when the peak lights fewer than 20: below 0.419, after 0.95^17 = 0.418.
    rig.tick (14);
    // By now 16 decay ticks have run (1 + 1 + 14), so the peak is 0.95^16.
    image = snapshot (rig.meter);
    EXPECT_EQ (pixel (image, top.x, top.y).getARGB(), VUMeter::topSegmentColour) << "0.95^16 = 0.440";
    rig.tick (1);
    image = snapshot (rig.meter);
    // One more tick gives 0.95^17, and the marker moves down to segment 19, where it is drawn
    // white rather than in the top colour.
    EXPECT_EQ (pixel (image, top.x, top.y).getRed(), 0);
    const auto below = rig.segmentProbe (19);
    EXPECT_EQ (pixel (image, below.x, below.y), white);
    EXPECT_EQ (rig.litSegments (image), 1);

    // A louder level than the falling peak becomes the peak and holds again.
    rig.meter.setLevel (0.9f);
    EXPECT_FLOAT_EQ (rig.meter.peak.load(), 0.9f);
    // A new peak restarts the full 30-tick hold.
    EXPECT_EQ (rig.meter.peakHoldTicks.load(), 30);

    // The peak never falls below the level.
    rig.meter.setLevel (0.5f);
    rig.tick (200);
    // From 0.9, twelve decays would already give 0.9 × 0.95^12 ≈ 0.486, yet the peak stops at the
    // current level.
    EXPECT_FLOAT_EQ (rig.meter.peak.load(), 0.5f);
}

TEST (VUMeter, HidingStopsTheRefreshAndShowingRestartsIt)
{
    VUMeter meter;
    // The refresh timer runs from construction, before the meter is shown anywhere, and the meter
    // takes no clicks for itself or its children.
    EXPECT_TRUE (meter.isTimerRunning());
    bool self = true, children = true;
    meter.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    meter.setVisible (false);
    EXPECT_FALSE (meter.isTimerRunning());
    meter.setVisible (true);
    EXPECT_TRUE (meter.isTimerRunning());
}

TEST (ProgressIndicator, BarsFillTheirShareOfTheirLengthAndStayWithinIt)
{
    ProgressIndicator indicator;
    // A default indicator already has 800 by 600 bounds, so the fixed bar coordinates below apply
    // without sizing it.
    EXPECT_EQ (indicator.getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    const float y = 375.0f;
    // Bars: slice from x 152.7, refresh cycle from x 514.05, each 137.2 long.
    struct Case
    {
        float progress;
        float lastFilledX; // rightmost whole pixel expected white, relative to the bar's start; < 0 for none
    };
    // For 0.5 the fill runs 137.2 × 0.5 = 68.6 past the start, giving 67 as the expected last
    // white offset. Progress of 0 or below fills nothing, and 1.5 fills like 1.
    const Case cases[] = { { 0.5f, 67.0f }, { -0.2f, -1.0f }, { 1.5f, 136.0f }, { 1.0f, 136.0f }, { 0.0f, -1.0f } };

    for (const auto& c : cases)
    {
        indicator.setStutterProgress (c.progress);
        indicator.setRefreshProgress (c.progress);
        const auto image = snapshot (indicator);
        for (const float start : { 152.7f, 514.05f })
        {
            SCOPED_TRACE ("progress " + std::to_string (c.progress) + ", bar at " + std::to_string (start));
            // The first whole pixel inside each bar: 153 for the slice bar and 515 for the cycle
            // bar.
            const float x0 = std::ceil (start);
            if (c.lastFilledX < 0.0f)
            {
                EXPECT_TRUE (isTransparent (pixel (image, x0 + 1.0f, y)));
                continue;
            }
            EXPECT_EQ (pixel (image, x0, y), white);
            EXPECT_EQ (pixel (image, start + c.lastFilledX, y), white);
            // One pixel past the clamped fill end must be clear; for 0.5 on the slice bar that is
            // 152.7 + 68.6 + 1 = 222.3.
            EXPECT_TRUE (isTransparent (pixel (image, start + 137.2f * juce::jlimit (0.0f, 1.0f, c.progress) + 1.0f, y)));
        }
    }

    // Values written straight into the fields are clamped when drawn.
    indicator.stutterProgress.store (3.0f);
    indicator.refreshProgress.store (std::numeric_limits<float>::quiet_NaN());
    const auto image = snapshot (indicator);
    // A stored 3.0 is drawn as 1.0: the slice bar is white through offset 136 and clear at 139.
    EXPECT_EQ (pixel (image, 152.7f + 136.0f, y), white);
    EXPECT_TRUE (isTransparent (pixel (image, 152.7f + 139.0f, y)));
    // A stored NaN draws no fill, checked at 516, the same x0 + 1 point used for empty bars.
    EXPECT_TRUE (isTransparent (pixel (image, 516.0f, y)));
}

TEST (ProgressIndicator, NeverTakesTheMouseAndRefreshesOnlyWhileShown)
{
    ProgressIndicator indicator;
    bool self = true, children = true;
    indicator.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    EXPECT_TRUE (indicator.isTimerRunning());
    indicator.setVisible (false);
    EXPECT_FALSE (indicator.isTimerRunning());
    indicator.setVisible (true);
    EXPECT_TRUE (indicator.isTimerRunning());
}

namespace
{
// Counts presses that reach it, then still forwards them to the button's own handling.
struct ClickCountingButton : juce::TextButton
{
    int presses = 0;
    void mouseDown (const juce::MouseEvent& e) override
    {
        ++presses;
        juce::TextButton::mouseDown (e);
    }
};

// Counts wheel events arriving at the parent, whether sent to it or passed up by a child.
struct WheelCountingParent : juce::Component
{
    int wheels = 0;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
};
} // namespace

TEST (PopupBlocker, CatchesEveryMouseEventAndDrawsNothing)
{
    WheelCountingParent window;
    window.setSize (400, 300);
    window.setVisible (true);
    ClickCountingButton behind;
    window.addAndMakeVisible (behind);
    behind.setBounds (100, 100, 80, 30);
    PopupBlocker blocker;
    window.addAndMakeVisible (blocker);
    blocker.setBounds (window.getLocalBounds());

    // Hit-testing over the button returns the blocker, since it was added after the button and
    // covers the whole window.
    EXPECT_EQ (window.getComponentAt (juce::Point<int> (120, 110)), &blocker) << "the button behind is out of reach";
    EXPECT_TRUE (allTransparent (snapshot (blocker)));

    // The framework passes an unhandled wheel on to the parent; the blocker keeps it.
    const juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
    blocker.mouseWheelMove (mouseAt (blocker, { 120.0f, 110.0f }), wheel);
    EXPECT_EQ (window.wheels, 0);
    juce::Component plain;
    window.addChildComponent (plain);
    // A plain child of the same parent is the control case: the count reaching 1 shows that a
    // wheel sent this way does get to the parent when a child does not keep it.
    plain.mouseWheelMove (mouseAt (plain, { 1.0f, 1.0f }), wheel);
    EXPECT_EQ (window.wheels, 1);
    EXPECT_EQ (behind.presses, 0);
}
