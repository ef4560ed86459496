#include "VinylModule.h"

#include "PlatformRandom.h"

#include "../../params/ParameterIds.h"

namespace qv
{

namespace
{
/** Draws of the shared 15-bit source as uniform values 0..1, lane by lane. */
FloatLanes unitRand (const std::array<int, 4>& draws) noexcept
{
    // Read one by one: the draws were just stored one by one, and a single wide read of them
    // would stall until the stores are through.
    return FloatLanes { (float) draws[0], (float) draws[1], (float) draws[2], (float) draws[3] } / (float) platformRandMax;
}


/** clamp (v, 0, 1) lane by lane, as jlimit (0.0f, 1.0f, v) takes it. */
FloatLanes clampUnit (FloatLanes v) noexcept
{
    return v < 0.0f ? 0.0f : (1.0f < v ? 1.0f : v);
}
} // namespace

void RandomStepGenerator::setRate (FloatLanes hertz) noexcept
{
    increment = clampUnit (hertz / sampleRate);
}

FloatLanes RandomStepGenerator::nextSmoothedRandom (FloatLanes r) noexcept
{
    phase += increment;
    const FloatLanes blend = clampUnit ((increment - 0.25f) * 4.0f);
    const FloatLanes n = 2.0f * r - 1.0f;

    // A source whose phase passed 1 takes its new value, the step smoothed across this sample
    // and the next.
    const LaneMask step = phase >= 1.0f;
    phase = step ? phase - 1.0f : phase;
    const FloatLanes t = phase / increment;
    const FloatLanes d = n - heldValue;
    const FloatLanes out = step ? value + 0.5f * t * t * d : value;
    const FloatLanes correction = step ? -0.5f * (1.0f - t) * (1.0f - t) * d : FloatLanes {};
    heldValue = step ? n : heldValue;
    value = heldValue + correction;
    return out + (n - out) * blend;
}

namespace
{
constexpr juce::uint64 randomMultiplier = 0x5deece66dULL, randomIncrement = 11, randomMask = 0xffffffffffffULL;

/** nextFloat's value for the seed it has just stepped to. */
float randomFloatOf (juce::uint64 seed) noexcept
{
    const auto result = static_cast<float> (static_cast<juce::uint32> (seed >> 16))
                        / (static_cast<float> (std::numeric_limits<juce::uint32>::max()) + 1.0f);
    return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
}

/** k steps of juce::Random as one: s -> multiplier[k] s + increment[k] (mod 2^48), so a frame's
    four values are worked out side by side rather than one after another. */
struct RandomLeap
{
    juce::uint64 multiplier = 1, increment = 0;
};

constexpr std::array<RandomLeap, 5> randomLeaps = [] {
    std::array<RandomLeap, 5> l {};
    for (size_t k = 1; k < l.size(); ++k)
        l[k] = { (l[k - 1].multiplier * randomMultiplier) & randomMask,
                 (l[k - 1].increment * randomMultiplier + randomIncrement) & randomMask };
    return l;
}();

juce::uint64 leap (juce::uint64 seed, size_t k) noexcept
{
    return (randomLeaps[k].multiplier * seed + randomLeaps[k].increment) & randomMask;
}
} // namespace

float nextRandomFloat (juce::int64& seed) noexcept
{
    seed = (juce::int64) ((((juce::uint64) seed) * randomMultiplier + randomIncrement) & randomMask);
    return randomFloatOf ((juce::uint64) seed);
}

std::span<const SettingRow<VinylModule>> VinylModule::settingRows()
{
    static const SettingRow<VinylModule> rows[] = {
        { ParamID::vinylAge, &VinylModule::age, 0.0f, 100.0f, true },
        { ParamID::vinylAgeRange, &VinylModule::ageRange, 0.0f, 100.0f, false },
        { ParamID::vinylMix, &VinylModule::mix, -unclamped, unclamped, true },
        { ParamID::vinylMixRange, &VinylModule::mixRange, -unclamped, unclamped, false },
        { ParamID::vinylInput, &VinylModule::input, -60.0f, 60.0f, true },
        { ParamID::vinylInputRange, &VinylModule::inputRange, -60.0f, 60.0f, false },
        { ParamID::vinylOutput, &VinylModule::output, -60.0f, 60.0f, true },
        { ParamID::vinylOutputRange, &VinylModule::outputRange, -60.0f, 60.0f, false },
    };
    return rows;
}

void VinylModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    if (spec.maximumBlockSize == 0 || spec.numChannels == 0 || ! (spec.sampleRate > 0.0))
        return;

    sampleRate = (float) spec.sampleRate;
    numChannels = (int) spec.numChannels;
    declicker.prepare (spec.sampleRate, 0.01);

    rumble = {};
    rumble.sampleRate = sampleRate;

    decayFactor = std::exp (-1.0f / (sampleRate * 0.008f));

    hissCoeffs = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        spec.sampleRate, (float) std::min (8000.0, 0.45 * spec.sampleRate), (float) 0.707);

    prepared = true;
    reset();
}

void VinylModule::reset() noexcept
{
    frameNeedsNoise = true;
    rumbleEnvelope = FloatLanes {};
    noise = FloatLanes {};
    hissFilter.reset();
}

FloatLanes VinylModule::generateNoise (float ageFraction) noexcept
{
    const float a = juce::jlimit (0.0f, 1.0f, ageFraction);

    // The frame's four values of its own generator, in the order they are used: the left and
    // right rumble rates, then the left and right hiss.
    const auto seed = (juce::uint64) random.getSeed();
    const float rateLeft = randomFloatOf (leap (seed, 1)), rateRight = randomFloatOf (leap (seed, 2));
    const float hissLeft = randomFloatOf (leap (seed, 3)), hissRight = randomFloatOf (leap (seed, 4));
    random.setSeed ((juce::int64) leap (seed, 4));

    // New rates every frame.
    rumble.setRate ((0.5f + 11.5f * a) + 2.0f * lanes::leftRight (rateLeft, rateRight));

    // The frame's four draws of the shared source in one go, in the order they are used: the
    // left and right rumble (drawn whether or not they take a new value), the left and right click.
    std::array<int, 4> draws;
    sharedDraws.take (draws);

    const FloatLanes u = unitRand (draws);
    const FloatLanes f = rumble.nextSmoothedRandom (lanes::leftRight (u[0], u[1]));
    // A jump in the rumble re-triggers its envelope; otherwise the envelope dies away.
    const FloatLanes jump = f - lastRumbleValue;
    rumbleEnvelope = ((jump > 0.1f) | (jump < -0.1f)) ? lanes::splat (1.0f) : rumbleEnvelope * decayFactor;
    lastRumbleValue = f;

    const float p = 0.3f * juce::jlimit (0.0f, 1.0f, 0.6f * a);
    const FloatLanes c = lanes::leftRight (u[2], u[3]);
    const FloatLanes click = p > c ? c / p : FloatLanes {};

    const FloatLanes hiss = hissFilter.process (hissCoeffs, 0.08f * a * (2.0f * lanes::leftRight (hissLeft, hissRight) - 1.0f), lanes::ofChannels (0, 4));

    // Added to silence, as a sum into zeroed outputs (a negative zero comes out positive).
    return FloatLanes {} + (0.25f * a * click + 0.15f * a * rumbleEnvelope * f + hiss);
}

void VinylModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    const int first = std::max (io.first, 0), end = std::min (io.end, 2);
    if (mode == followInactive || first >= end || ! prepared)
        return;

    if (first == 0)
        frameNeedsNoise = true;

    if (frame.sliceLength <= 0 || frame.refreshPeriod <= 0)
        return;

    const Sweep sw = frame.sweep (mode);
    const bool left = first == 0, right = end == 2;
    const FloatLanes g = FloatLanes { left ? io.x[0] : 0.0f, right ? io.x[1] : 0.0f } * inputGain (sw (input, inputRange));
    const float outGain = outputGain (sw (output, outputRange));
    const float m = sw (mix, mixRange);

    FloatLanes y;
    if (std::abs (m) < 0.001f)
    {
        y = g * outGain;
    }
    else
    {
        const float a = juce::jlimit (0.0f, 1.0f, sw (age, ageRange) * 0.01f);

        const bool mono = numChannels < 2;
        FloatLanes n {};
        if (mono)
        {
            // A new frame of noise on every call, its left side.
            for (int c = first; c < end; ++c)
                n[c] = generateNoise (a)[0];
        }
        else
        {
            if (frameNeedsNoise)
            {
                noise = generateNoise (a);
                frameNeedsNoise = false;
            }
            n = noise;
        }

        // The de-click gains of the frame, 1 where there is none (which changes no sample); the
        // ramps are asked only near a segment's ends.
        float fadeIn = 1.0f, fadeOut = 1.0f;
        const int ramp = declicker.getRampLength();
        if (mode == followRefresh)
        {
            if (frame.sliceLength < frame.refreshPeriod && (frame.refreshPos < ramp || frame.refreshPos > frame.refreshPeriod - ramp))
            {
                fadeIn = declicker.inOutGain (frame.refreshPos, frame.refreshPeriod);
                fadeOut = declicker.outGain (frame.refreshPos, frame.refreshPeriod);
            }
        }
        else if (frame.slicePos < ramp || frame.slicePos > frame.sliceLength - ramp)
        {
            fadeIn = declicker.inOutGain (frame.slicePos, frame.sliceLength);
        }
        const FloatLanes w = (g + n) * fadeIn * fadeOut;

        y = outGain * (g + mixShare.map (m, [] (float v) { return v / 100.0f; }) * (w - g));
        if (! mono)
            y = y < -1.0f ? -1.0f : (1.0f < y ? 1.0f : y);
    }

    if (left)
        io.x[0] = y[0];
    if (right)
        io.x[1] = y[1];
}

void VinylModule::countDraws (std::span<const FramePosition> positions, int channels, DrawCounts counts) const noexcept
{
    // Four draws for each frame of noise: once a frame in stereo, once a call in mono; none while
    // the mix is down or the slice is not set.
    const int mode = followMode;
    const size_t end = (size_t) std::min (channels, 2);
    for (size_t k = 0; k < positions.size(); ++k)
    {
        counts[k] = {};
        const FramePosition& frame = positions[k];
        if (mode == followInactive || end < 1 || ! prepared || frame.sliceLength <= 0 || frame.refreshPeriod <= 0)
            continue;
        const Sweep sw = frame.sweep (mode);
        if (std::abs (sw (mix, mixRange)) < 0.001f)
            continue;
        for (size_t c = 0; c < (numChannels < 2 ? end : 1); ++c)
            counts[k][c] = 4;
    }
}

} // namespace qv
