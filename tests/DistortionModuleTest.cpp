#include "ModuleSignalHelpers.h"

#include "engine/modules/DistortionModule.h"

#include <gtest/gtest.h>

namespace
{

using namespace qvtest;

qv::DistortionModule& setDistortion (qv::DistortionModule& m, float drive, float tone, float mix)
{
    m.drive = drive;
    m.driveRange = drive;
    m.tone = tone;
    m.toneRange = tone;
    m.mix = mix;
    m.mixRange = mix;
    return m;
}

TEST (DistortionModule, ToneTiltsTheBand)
{
    // Drive 0 with the high-passed signal near 0.1 peak: below the knee (0.3) and mostly above
    // the expander (0.01), so the three tone filters decide the gain. Expected: their designed
    // magnitude responses at 44.1 kHz. Frequencies the high-pass cuts are fed louder.
    struct Point
    {
        float tone;
        double freq;
        float amplitude;
        double expectedDb;
    };
    const Point points[] = {
        { 0.0f, 100.0, 0.1f, 2.34 },    { 0.0f, 500.0, 0.1f, -5.86 },  { 0.0f, 12000.0, 0.1f, -6.02 },
        { 50.0f, 100.0, 1.0f, -17.18 }, { 50.0f, 2000.0, 0.1f, -0.32 }, { 50.0f, 8000.0, 0.1f, -6.02 },
        { 100.0f, 100.0, 2.0f, -27.02 }, { 100.0f, 3500.0, 0.1f, 1.21 }, { 100.0f, 8000.0, 0.1f, -14.89 },
    };
    for (const auto& pt : points)
    {
        qv::DistortionModule m;
        prepareModule (m, 44100.0);
        setDistortion (m, 0.0f, pt.tone, 100.0f);
        EXPECT_NEAR (toneGainDb (m, 44100.0, pt.freq, pt.amplitude), pt.expectedDb, 0.2)
            << "tone " << pt.tone << " at " << pt.freq << " Hz";
    }
}

TEST (DistortionModule, ToneFollowsTheSweepToItsEndValue)
{
    qv::DistortionModule m;
    prepareModule (m, 44100.0);
    setDistortion (m, 0.0f, 0.0f, 100.0f);
    m.toneRange = 100.0f;
    EXPECT_NEAR (toneGainDb (m, 44100.0, 8000.0, 0.1f, { 0, 0, 300, 300 }), -2.36, 0.2); // Stutter: start
    EXPECT_NEAR (toneGainDb (m, 44100.0, 8000.0, 0.1f, { 300, 300, 0, 0 }), -14.89, 0.2); // Stutter: end
}

TEST (DistortionModule, LowPassStaysStableAt22kHz)
{
    // Tone 0 asks for a 12 kHz low-pass, above Nyquist at 22.05 kHz; it is designed at
    // 0.45 x 22050 = 9922.5 Hz.
    const BandPoint points[] = { { 0.0f, 1000.0, -0.59 }, { 0.0f, 5000.0, -0.17 }, { 0.0f, 9000.0, -2.18 } };
    for (const auto& pt : points)
    {
        qv::DistortionModule m;
        prepareModule (m, 22050.0);
        setDistortion (m, 0.0f, pt.setting, 100.0f);
        EXPECT_NEAR (toneGainDb (m, 22050.0, pt.freq, 0.1f), pt.expectedDb, 0.2) << pt.freq << " Hz";
    }
}

TEST (DistortionModule, DriveAddsHarmonicsAndStaysBounded)
{
    // A 0.2 sine at 441 Hz, tone 50 (flat peak filter, 280 Hz high-pass, 8 kHz low-pass): at
    // drive 0 it stays below the knee and comes out clean.
    struct Result
    {
        double thirdDb, peak;
    };
    const auto run = [] (float drive) {
        qv::DistortionModule m;
        prepareModule (m, 44100.0);
        setDistortion (m, drive, 50.0f, 100.0f);
        std::vector<float> out (44100);
        double peak = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            out[i] = m.processSample (0.2f * (float) std::sin (twoPi * 441.0 * (double) i / 44100.0), 1, 0, 0, 0, 0);
            peak = std::max (peak, (double) std::abs (out[i]));
        }
        return Result { 20.0 * std::log10 (amplitudeAt (out, 22050, 1323.0, 44100.0) / amplitudeAt (out, 22050, 441.0, 44100.0)),
                        peak };
    };
    const auto clean = run (0.0f), mid = run (50.0f), full = run (100.0f);
    EXPECT_LT (clean.thirdDb, -60.0);
    EXPECT_GT (mid.thirdDb, -25.0);
    EXPECT_GT (full.thirdDb, -25.0);
    // The shaper holds the wet path near unity whatever the drive: about 1.5 x 0.7 makeup at most.
    EXPECT_LT (full.peak, 1.2);
    EXPECT_LT (mid.peak, 1.2);
}

TEST (DistortionModule, MixZeroUnpreparedAndThirdChannelPassTheRawInput)
{
    qv::DistortionModule mixZero, unprepared, prepared;
    prepareModule (mixZero, 44100.0);
    prepareModule (prepared, 44100.0, 3);
    setDistortion (mixZero, 100.0f, 0.0f, 0.0005f);
    mixZero.input = 12.0f;
    mixZero.inputRange = 12.0f;
    setDistortion (unprepared, 100.0f, 0.0f, 100.0f);
    setDistortion (prepared, 100.0f, 0.0f, 100.0f);
    for (int i = 0; i < 100; ++i)
    {
        const float x = 0.9f * std::sin (0.3f * (float) i);
        EXPECT_EQ (mixZero.processSample (x, 0, i, 100, i, 100), x);
        EXPECT_EQ (unprepared.processSample (x, 0, i, 100, i, 100), x);
        EXPECT_EQ (prepared.processSample (x, 2, i, 100, i, 100), x);
    }
}

TEST (DistortionModule, QuietSignalsAreExpandedEvenAtDriveZero)
{
    // Drive 0, tone 50: at and below 0.01 the expander multiplies by (|t| / 0.01)^3, so a sine
    // of amplitude A <= 0.01 keeps 0.679 x (A / 0.01)^3 of its fundamental (0.679 = the first
    // Fourier coefficient of sin |sin|^3); louder sines pass at the tone filters' -0.32 dB.
    // Expected: that factor with the high-pass gain (+0.11 dB at 2 kHz) before the expander
    // and the three filters' gain after it.
    struct Point
    {
        float amplitude;
        double expectedDb;
    };
    for (const auto& pt : { Point { 0.005f, -21.41 }, Point { 0.008f, -9.16 }, Point { 0.1f, -0.32 } })
    {
        qv::DistortionModule m;
        prepareModule (m, 44100.0);
        setDistortion (m, 0.0f, 50.0f, 100.0f);
        EXPECT_NEAR (toneGainDb (m, 44100.0, 2000.0, pt.amplitude), pt.expectedDb, 0.2) << "amplitude " << pt.amplitude;
    }
}

/** The distortion written out plainly, step by step: the framework's filters and designs made
    afresh for every sample, the fold with fmod, every factor formed where it is used. The module
    works the same numbers out once per frame, without branches or in a different grouping;
    this holds it to the plain version bit for bit. */
struct PlainDistortion
{
    using Filter = juce::dsp::IIR::Filter<float>;
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    float rate;
    Filter highPass[2], peak[2], lowPass[2];

    float process (float x, size_t ch, float drive, float tone, float mix)
    {
        const float t01 = juce::jlimit (0.0f, 100.0f, tone) * 0.01f;
        const float maxF = 0.45f * rate;
        const auto make = [] (const std::array<float, 6>& design) {
            auto* c = new juce::dsp::IIR::Coefficients<float>();
            *c = design;
            return c;
        };
        highPass[ch].coefficients = make (Design::makeHighPass (rate, std::min (80.0f + 400.0f * t01, maxF), 1.2f));
        peak[ch].coefficients = make (Design::makePeakFilter (rate, std::min (500.0f + 3000.0f * t01, maxF), 2.0f,
                                                              qv::dbToGain ((t01 - 0.5f) * 12.0f)));
        lowPass[ch].coefficients = make (Design::makeLowPass (rate, std::min (12000.0f - 8000.0f * t01, maxF), 0.5f));

        const float u = juce::jlimit (0.0f, 100.0f, drive) * 0.01f;
        float t = highPass[ch].processSample (x) * (12.0f * u + 1.0f);
        if (! std::isfinite (t))
        {
            highPass[ch].reset(), peak[ch].reset(), lowPass[ch].reset();
            t = 0.0f;
        }
        const float v = 0.8f - 0.3f * u;
        if (std::abs (t) > v)
        {
            float r = std::abs (t) - v;
            const float n = std::trunc (r / v);
            r = juce::jlimit (0.0f, v, r - n * v);
            float f = v - r;
            if (std::fmod (n, 2.0f) != 0.0f)
                f = -f;
            t = t > 0.0f ? f : -f;
        }
        const float B = 0.3f + 0.4f * u;
        if (std::abs (t) >= B)
        {
            const float k = 20.0f * u + 5.0f, over = std::abs (t) - B;
            const float e = std::exp (-k * over);
            t = (t > 0.0f ? 1.0f : -1.0f) * ((1.0f - u) * (B + (1.0f - e) * over / k) + u * B);
        }
        if (u >= 0.01f)
            t = juce::jlimit (-1.5f, 1.5f, (1.0f - 0.3f * u) * t + 0.5f * u * (t * t) * t - 0.2f * u * (t * t) * (t * t) * t);
        const float h = 0.5f * u;
        if (h >= 0.01f)
        {
            const float t2 = t * t, t3 = t2 * t;
            t = t + 0.3f * h * t3 + 0.1f * h * t3 * t2 + 0.05f * h * t3 * t2 * t2;
        }
        const float e0 = 0.01f - 0.008f * u;
        if (std::abs (t) <= e0)
            t = t * (std::abs (t) / e0) * (std::abs (t) / e0) * (std::abs (t) / e0);
        float y = lowPass[ch].processSample (peak[ch].processSample (t));
        if (! std::isfinite (y))
        {
            highPass[ch].reset(), peak[ch].reset(), lowPass[ch].reset();
            y = 0.0f;
        }
        for (auto* f : { &highPass[ch], &peak[ch], &lowPass[ch] })
            f->snapToZero();
        return (1.0f - 0.3f * u) * y * mix / 100.0f + (1.0f - mix / 100.0f) * x;
    }
};

TEST (DistortionModule, SweptDriveAndToneGiveThePlainStepByStepNumbers)
{
    // Drive and tone sweep across their whole range, so every stage switches in and out; the
    // noise reaches far past the fold threshold (many folds, odd and even) and, now and then,
    // overflows the gain; both channels of each frame run, as the engine runs them.
    struct Case
    {
        double rate;
        float mix;
    };
    for (const auto& c : { Case { 44100.0, 100.0f }, Case { 96000.0, 37.5f } })
    {
        qv::DistortionModule m;
        prepareModule (m, c.rate);
        setDistortion (m, 0.0f, 0.0f, c.mix);
        m.driveRange = 100.0f;
        m.toneRange = 100.0f;
        PlainDistortion plain { (float) c.rate, {}, {}, {} };

        juce::Random random (7);
        constexpr int frames = 6000;
        for (int i = 0; i < frames; ++i)
        {
            const float progress = (float) i / (float) frames;
            for (int ch = 0; ch < 2; ++ch)
            {
                float x = (random.nextFloat() - 0.5f) * (i % 3 == 0 ? 4.0f : 0.5f);
                if (i % 997 == 0)
                    x = ch == 0 ? 3.0e38f : 5.0e6f;
                const float expected = plain.process (x, (size_t) ch, 100.0f * progress, 100.0f * progress, c.mix);
                ASSERT_EQ (m.processSample (x, ch, i, frames, 0, 0), expected) << "frame " << i << " channel " << ch;
            }
        }
    }
}

TEST (DistortionModule, ToneDesignsGiveTheFrameworksNumbersAtEveryRate)
{
    // The tone sweeps over its whole range at rates where the designs run free and at low rates
    // where the low-pass and the peak are held at 0.45 of the rate; each frame's three designs
    // must be the framework's, bit for bit, and so must the frame's two channels.
    for (const double rate : { 8000.0, 16000.0, 22050.0, 48000.0, 192000.0 })
    {
        qv::DistortionModule m;
        prepareModule (m, rate);
        setDistortion (m, 30.0f, 0.0f, 100.0f);
        m.toneRange = 100.0f;
        PlainDistortion plain { (float) rate, {}, {}, {} };

        juce::Random random (3);
        constexpr int frames = 2000;
        for (int i = 0; i < frames; ++i)
        {
            const float progress = (float) i / (float) frames;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = (random.nextFloat() - 0.5f) * 0.2f;
                const float expected = plain.process (x, (size_t) ch, 30.0f, 100.0f * progress, 100.0f);
                ASSERT_EQ (m.processSample (x, ch, i, frames, 0, 0), expected) << rate << " Hz, frame " << i;
            }
        }
    }
}

TEST (DistortionModule, RepeatedSegmentsGiveThePlainNumbersWhenTheirTonesChange)
{
    // The same frames of a slice come round again and again; between the passes the tone's
    // range, the follow mode and the rate change, so a frame meets another tone than the last
    // time and must not keep the design it had. Each pass still gives the plain numbers.
    struct Pass
    {
        double rate;
        int follow;
        float toneEnd;
    };
    const Pass passes[] = { { 48000.0, qv::followStutter, 100.0f }, { 48000.0, qv::followStutter, 100.0f },
                            { 48000.0, qv::followStutter, 60.0f },  { 48000.0, qv::followRefresh, 60.0f },
                            { 44100.0, qv::followRefresh, 60.0f },  { 44100.0, qv::followStutter, 60.0f } };
    qv::DistortionModule m;
    juce::Random random (11);
    constexpr int frames = 700;
    double preparedRate = 0.0;
    std::unique_ptr<PlainDistortion> plain;
    for (const auto& pass : passes)
    {
        if (pass.rate != preparedRate)
        {
            prepareModule (m, pass.rate);
            setDistortion (m, 40.0f, 0.0f, 100.0f);
            preparedRate = pass.rate;
            plain = std::make_unique<PlainDistortion> (PlainDistortion { (float) pass.rate, {}, {}, {} });
        }
        m.followMode = pass.follow;
        m.toneRange = pass.toneEnd;
        for (int i = 0; i < frames; ++i)
        {
            // The followed segment's frame i; the other one sits elsewhere.
            const bool stutter = pass.follow == qv::followStutter;
            const int slicePos = stutter ? i : 3, refreshPos = stutter ? 5 : i;
            const float progress = (float) i / (float) frames;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = (random.nextFloat() - 0.5f) * 1.5f;
                const float expected = plain->process (x, (size_t) ch, 40.0f, pass.toneEnd * progress, 100.0f);
                ASSERT_EQ (m.processSample (x, ch, slicePos, frames, refreshPos, frames), expected)
                    << pass.rate << " Hz, toward " << pass.toneEnd << ", frame " << i;
            }
        }
    }
}

} // namespace
