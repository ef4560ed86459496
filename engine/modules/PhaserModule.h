#pragma once

#include "ModuleCommon.h"
#include "ChannelLanes.h"
#include "SineLfo.h"

#include <array>
#include <atomic>
#include <limits>

namespace qv
{

/** Phaser: up to six first-order all-pass stages whose common coefficient a sine LFO sweeps
    between 200 Hz and 4 kHz, with fixed feedback, added to the direct signal. The two
    channels' LFOs run a quarter cycle apart. */
class PhaserModule
{
public:
    static constexpr const char* followId = "phaserFollow";
    static std::span<const SettingRow<PhaserModule>> settingRows();

    static constexpr int maxStages = 6;

    PhaserModule() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** The frame's channels [first, end) in place (the engine's call). */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames (channels 0 .. channels - 1 of each), the numbers of a processFrame call per frame. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
    /** One sample of a channel at the frame's position. Channels past the second share the second's state. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, juce::jlimit (0, 1, channel), frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    float sampleRate = 44100.0f;

    Setting depth { 25.0f };
    Setting depthRange { 25.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting rate { 1.0f };
    Setting rateRange { 1.0f };
    Setting order { 2.0f }; // number of stages, not swept
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

    FollowSetting followMode;

private:
    /** The settings as a frame or a run reads them; mode Inactive also when unprepared. */
    struct Opening
    {
        int mode;
        float depth, depthRange, mix, mixRange, rate, rateRange, input, inputRange, output, outputRange;
        int stageCount;
    };

    Opening open() const noexcept;
    [[gnu::always_inline]] inline void step (FrameSamples io, const FramePosition& frame, const Opening& s) noexcept;

    // Both channels side by side, channel c in lane c; only the frame's channels' lanes move.
    std::array<FloatLanes, maxStages> stageStates {};
    std::array<SineLfo, 2> lfos {}; // their phases; the increment follows the swept rate
    FloatLanes feedbackSamples {};
    float incrementRate = std::numeric_limits<float>::quiet_NaN(); // the rate the increment is for
    float increment = 0.0f;
    float sweepMin = 0.0f; // fractions of half the sample rate
    float sweepMax = 0.0f;
    std::atomic<bool> prepared { false }; // false: the module passes its input through
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
