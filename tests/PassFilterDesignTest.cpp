// The low- and high-pass modules against a plain model of the same filter built from the
// framework's own coefficient makers (std::tan inside), redesigned at every call whose smoothed
// values move: the output must be the same to the last bit, stereo, while cutoff and Q sweep
// and the slice wraps. This covers the inline tangent and the second channel's design made ahead.
// Up to 48 kHz the model is the framework's single-precision designs and filters, above it their
// double-precision ones.
#include "engine/modules/FastTan.h"
#include "engine/modules/HighPassModule.h"
#include "engine/modules/LowPassModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace
{

/** A design of the framework's makers normalised by a0, as the framework's filter holds it. */
template <typename T>
struct Section
{
    using Array6 = std::array<T, 6>;
    T b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    static Section of (const Array6& v)
    {
        const T a0Inv = T (1) / v[3];
        return { v[0] * a0Inv, v[1] * a0Inv, v[2] * a0Inv, v[4] * a0Inv, v[5] * a0Inv };
    }
    static Section of (const std::array<T, 4>& v) { return of (Array6 { v[0], v[1], T (0), v[2], v[3], T (0) }); }
};

/** The filter as the framework's pieces make it: smoothers stepped once per call, a design from
    the coefficient makers whenever the smoothed values move, four TDF-II stages per channel, in
    single (T = float) or double precision. */
template <typename T>
struct Model
{
    using Coeffs = juce::dsp::IIR::ArrayCoefficients<T>;
    using Section = ::Section<T>;

    bool lowPass;
    double rate;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> cutoff, q;
    float lastCutoff, lastQ;
    std::array<Section, 4> stages;
    std::array<std::array<T, 8>, 2> state {};

    Model (bool isLowPass, double sampleRate, float startCutoff, float startQ, int slope)
        : lowPass (isLowPass), rate (sampleRate), lastCutoff (startCutoff), lastQ (startQ)
    {
        cutoff.reset ((int) std::floor (0.01 * sampleRate));
        q.reset ((int) std::floor (0.01 * sampleRate));
        cutoff.setCurrentAndTargetValue (startCutoff);
        q.setCurrentAndTargetValue (startQ);
        design (startCutoff, startQ, slope);
    }

    void design (float f, float quality, int slope)
    {
        f = f < 20.0f ? 20.0f : std::min ({ f, 0.45f * (float) rate, 20000.0f });
        quality = quality < 0.1f ? 0.1f : std::min (quality, 18.0f);
        const T cutoffT = f, qT = quality, butterworthQ = T (0.707);
        const auto pass = Section::of (lowPass ? Coeffs::makeLowPass (rate, cutoffT, qT) : Coeffs::makeHighPass (rate, cutoffT, qT));
        const auto butterworth = Section::of (lowPass ? Coeffs::makeLowPass (rate, cutoffT, butterworthQ)
                                                      : Coeffs::makeHighPass (rate, cutoffT, butterworthQ));
        const auto first = Section::of (lowPass ? Coeffs::makeFirstOrderLowPass (rate, cutoffT)
                                                : Coeffs::makeFirstOrderHighPass (rate, cutoffT));
        const auto allPass = Section::of (Coeffs::makeAllPass (rate, cutoffT));
        const std::array<std::array<Section, 3>, 5> leading { { { allPass, allPass, allPass },
                                                               { allPass, allPass, first },
                                                               { allPass, allPass, butterworth },
                                                               { allPass, first, butterworth },
                                                               { butterworth, butterworth, butterworth } } };
        const auto& l = leading[(size_t) juce::jlimit (0, 4, slope)];
        stages = { l[0], l[1], l[2], pass };
    }

    float process (float x, int channel, float cutoffTarget, float qTarget, int slope)
    {
        cutoff.setTargetValue (cutoffTarget);
        q.setTargetValue (qTarget);
        const float c = cutoff.getNextValue(), v = q.getNextValue();
        if (std::abs (c - lastCutoff) > 0.1f || std::abs (v - lastQ) > 0.001f)
        {
            design (c, v, slope);
            lastCutoff = c;
            lastQ = v;
        }
        auto& z = state[(size_t) channel];
        T y = x;
        for (size_t i = 0; i < 4; ++i)
        {
            const auto& s = stages[i];
            const T in = y;
            y = (s.b0 * in) + z[2 * i];
            z[2 * i] = (s.b1 * in) - (s.a1 * y) + z[2 * i + 1];
            z[2 * i + 1] = (s.b2 * in) - (s.a2 * y);
        }
        const float clipped = qv::PassFilterCascade::softClip ((float) y);
        return x + (clipped - x) * 100.0f / 100.0f;
    }
};

/** Whether qv::fastTan gives std::tan's bits here (it mirrors the GNU C library's tangent). */
bool libraryTangentIsMirrored()
{
    for (int i = 1; i < 20000; ++i)
    {
        const float x = 1.45f * (float) i / 20000.0f;
        if (qv::fastTan (x) != std::tan (x))
            return false;
    }
    return true;
}

struct Case
{
    double rate;
    float freq, freqEnd, q, qEnd;
    int slope;
};

template <typename M, typename ModelType>
void compareWithModel (M& m, ModelType model, const Case& c);

template <typename M>
void expectSameAsModel (bool lowPass, const char* prefix, const Case& c)
{
    SCOPED_TRACE (std::string (prefix) + " at " + std::to_string (c.rate) + " Hz, slope " + std::to_string (c.slope));
    M m;
    const auto valueFor = [&c, p = std::string (prefix)] (const std::string& id) {
        if (id == p + "Freq")
            return c.freq;
        if (id == p + "FreqRange")
            return c.freqEnd;
        if (id == p + "Q")
            return c.q;
        if (id == p + "QRange")
            return c.qEnd;
        if (id == p + "Slope")
            return (float) c.slope;
        if (id == p + "Mix" || id == p + "MixRange")
            return 100.0f;
        return 0.0f; // input and output gains at 0 dB
    };
    for (const auto& row : M::settingRows())
        qv::storeSetting (m, row, valueFor (row.paramId));
    m.prepare ({ c.rate, 512, 2 });
    if (c.rate > 48000.0)
        compareWithModel (m, Model<double> (lowPass, c.rate, c.freq, c.q, c.slope), c);
    else
        compareWithModel (m, Model<float> (lowPass, c.rate, c.freq, c.q, c.slope), c);
}

template <typename M, typename ModelType>
void compareWithModel (M& m, ModelType model, const Case& c)
{
    juce::Random random (7);
    const int sliceLength = (int) (c.rate * 0.15);
    for (int n = 0; n < (int) (c.rate * 0.5); ++n)
    {
        const int pos = n % sliceLength;
        const float progress = (float) pos / (float) sliceLength;
        const float cutoffTarget = c.freq + (c.freqEnd - c.freq) * progress;
        const float qTarget = c.q + (c.qEnd - c.q) * progress;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = (random.nextFloat() - 0.5f) * 1.2f;
            const float expected = model.process (x, ch, cutoffTarget, qTarget, c.slope);
            const float got = m.processSample (x, ch, pos, sliceLength, pos, sliceLength);
            if (got != expected)
            {
                ADD_FAILURE() << "frame " << n << " channel " << ch << ": " << got << " != " << expected;
                return;
            }
        }
    }
}

const Case cases[] = {
    { 48000.0, 5000.0f, 15000.0f, 4.5f, 13.5f, 1 }, // crosses a quarter of the rate: both tangent paths
    { 44100.0, 30.0f, 400.0f, 18.0f, 6.0f, 0 },     // resonant and low, where last bits matter most
    { 96000.0, 12000.0f, 200.0f, 0.707f, 2.0f, 2 },
    { 44100.0, 300.0f, 9000.0f, 1.0f, 1.0f, 3 },
    { 96000.0, 60.0f, 18000.0f, 3.0f, 0.3f, 4 },
    { 192000.0, 20.0f, 2000.0f, 18.0f, 0.707f, 3 }, // low and resonant at the high rates
    { 384000.0, 2000.0f, 20.0f, 0.5f, 18.0f, 1 },
};

TEST (PassFilterDesign, LowPassIsTheFrameworksDesignsToTheLastBit)
{
    if (! libraryTangentIsMirrored())
        GTEST_SKIP() << "the C library's tangent here is not the one fastTan mirrors";
    for (const auto& c : cases)
        expectSameAsModel<qv::LowPassModule> (true, "lopass", c);
}

TEST (PassFilterDesign, HighPassIsTheFrameworksDesignsToTheLastBit)
{
    if (! libraryTangentIsMirrored())
        GTEST_SKIP() << "the C library's tangent here is not the one fastTan mirrors";
    for (const auto& c : cases)
        expectSameAsModel<qv::HighPassModule> (false, "hipass", c);
}

} // namespace
