/*
 * Bitcrushes audio: each sample gets input gain, then a sample-and-hold whose hold grows as the
 * bit depth falls, with dithered quantisation below 16 bits, then a percentage wet/dry mix and
 * output gain. Every setting is swept per frame against its range partner through the frame
 * position's sweep. processFrame and processRun both feed processWith, and neither does anything
 * until prepare has run. countDraws repeats processWith's take decisions without touching state,
 * so the engine can draw the shared random values ahead in the order processWith will take them.
 */
#include "BitcrusherModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<BitcrusherModule>> BitcrusherModule::settingRows()
{
    // Each setting row is followed by its Range partner, which processWith hands to the sweep
    // alongside it.
    static const SettingRow<BitcrusherModule> rows[] = {
        { ParamID::bitcrusherBit, &BitcrusherModule::bit, 1.0f, 16.0f, true },
        { ParamID::bitcrusherBitRange, &BitcrusherModule::bitRange, 1.0f, 16.0f, false },
        { ParamID::bitcrusherMix, &BitcrusherModule::mix, 0.0f, 100.0f, true },
        { ParamID::bitcrusherMixRange, &BitcrusherModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::bitcrusherInput, &BitcrusherModule::input, -24.0f, 24.0f, true },
        { ParamID::bitcrusherInputRange, &BitcrusherModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::bitcrusherOutput, &BitcrusherModule::output, -24.0f, 24.0f, true },
        { ParamID::bitcrusherOutputRange, &BitcrusherModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void BitcrusherModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    prepared = true;
    reset();
}

void BitcrusherModule::reset() noexcept
{
    heldSample = {};
    holdCounter = {};
}

// Examples: 16 bits gives 1 (a new value every sample), 8 bits gives (8 × 0.3 + 1) = 3.4, so 3,
// and 1 bit gives 5.5, so 5.
int BitcrusherModule::holdLength (float bits) noexcept
{
    // The stored depth stays within 1..16; the bounds only keep the wrap above valid.
    return juce::jlimit (1, 5, (int) ((16.0f - bits) * 0.3f + 1.0f));
}

namespace
{

/** For each hold length 1..5, the counts 0..59 that are its multiples, one bit each: a new
    value is taken where counter % length is 0, without an integer division per sample. */
constexpr std::array<std::uint64_t, 6> takeMasks = [] {
    // Length 3, for example, sets bits 0, 3, …, 57. 60 is a multiple of every length 1..5, so the
    // cadence carries on unbroken when the counter wraps.
    std::array<std::uint64_t, 6> masks {};
    for (int length = 1; length <= 5; ++length)
        for (int count = 0; count < 60; count += length)
            masks[(size_t) length] |= std::uint64_t { 1 } << count;
    return masks;
}();

} // namespace

BitcrusherModule::Opening BitcrusherModule::open() const noexcept
{
    return { bit, bitRange, mix, mixRange, input, inputRange, output, outputRange };
}

void BitcrusherModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared)
        return;
    processWith (open(), frame.sweep (mode), io.x, io.first, io.end);
}

void BitcrusherModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                                   int channels) noexcept
{
    const int mode = followMode;
    if (mode == followInactive || ! prepared)
        return;
    const Opening v = open();
    // Each frame holds only two channel slots, so at most two channels are processed.
    for (size_t k = 0; k < frames.size(); ++k)
        processWith (v, positions[k].sweep (mode), frames[k], 0, std::min (channels, 2));
}

inline void BitcrusherModule::processWith (const Opening& v, const Sweep& sw, float* x, int first, int end) noexcept
{
    const float gi = inputGain (sw (v.input, v.inputRange));
    const float m = sw (v.mix, v.mixRange);
    // A mix near zero leaves only the gains. No random value is drawn and the hold counters stand
    // still here, which countDraws also assumes.
    if (std::abs (m) < 0.001f)
    {
        const float go = outputGain (v.output);
        for (int c = first; c < end; ++c)
            x[c] = (x[c] * gi) * go;
        return;
    }

    const float b = sw (v.bit, v.bitRange);
    const float go = outputGain (sw (v.output, v.outputRange));
    static_assert (holdCounterWrap == 60, "the take masks cover the counts 0..59");
    const std::uint64_t takes = takeMasks[(size_t) holdLength (b)];

    for (int c = first; c < end; ++c)
    {
        const auto ch = (size_t) c;
        const float a = x[c] * gi;
        // A new value is taken only where the counter is a multiple of the hold length.
        if (((takes >> holdCounter[ch]) & 1u) != 0)
        {
            if (b >= 16.0f)
            {
                // At 16 bits the sample is held as it is, with no quantisation and no draw.
                heldSample[ch] = a;
            }
            else
            {
                // Both channels of a frame, and a depth that stands still, share one step.
                const float step = quantiseStep.map (b, [] (float bits) { return 2.0f / std::pow (2.0f, bits); });
                // The dither lies within ±step/4. At 8 bits, step = 2/256 ≈ 0.0078, so the dither
                // stays within about ±0.002.
                const float dither = ((float) sharedDraws.take() / (float) platformRandMax - 0.5f) * step * 0.5f;
                heldSample[ch] = juce::jlimit (-1.0f, 1.0f, std::round ((a + dither) / step) * step);
            }
        }

        if (++holdCounter[ch] >= holdCounterWrap)
            holdCounter[ch] = 0;

        // The mix is a percentage: at 50 the output sits halfway between the input and the held
        // value.
        x[c] = go * (a + m / 100.0f * (heldSample[ch] - a));
    }
}

void BitcrusherModule::countDraws (std::span<const FramePosition> positions, int channels,
                                   DrawCounts counts) const noexcept
{
    // The same decisions as processFrame: a sample is taken where its hold starts, and dithered
    // below 16 bits; the hold counters move on only while the mix is up.
    const int mode = followMode;
    // The counters are copied, so counting leaves the real hold state for processWith to advance.
    auto counter = holdCounter;
    for (size_t k = 0; k < positions.size(); ++k)
    {
        counts[k] = {};
        if (mode == followInactive || ! prepared)
            continue;
        const Sweep sw = positions[k].sweep (mode);
        if (std::abs (sw (mix, mixRange)) < 0.001f)
            continue;
        const float b = sw (bit, bitRange);
        const std::uint64_t takes = takeMasks[(size_t) holdLength (b)];
        for (size_t c = 0; c < (size_t) std::min (channels, 2); ++c)
        {
            // This counts a draw exactly where processWith dithers: a take below 16 bits.
            counts[k][c] = (((takes >> counter[c]) & 1u) != 0 && b < 16.0f) ? 1 : 0;
            if (++counter[c] >= holdCounterWrap)
                counter[c] = 0;
        }
    }
}

} // namespace qv
