#pragma once

#include "ChannelLanes.h"
#include "ModuleCommon.h"

#include <array>
#include <cstring>

namespace qv
{

/** A stereo reverb on the classic eight-comb, four-all-pass network per side, after a
    pre-delay ring. Tail sets the room size, diffuse the damping; both and the pre-delay use
    their start values only and glide through smoothers. All buffers live inside the object. */
class ReverbModule
{
public:
    ReverbModule();

    static constexpr const char* followId = "reverbFollow";
    static std::span<const SettingRow<ReverbModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** The frame's channels [io.first, io.end) in place. The network steps once per channel:
        fed with that channel's sample, it answers with its left side for channel 0, its right
        side for channel 1. */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept;
    /** A run of frames, as processFrame frame by frame, with the settings read once. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;
    /** One sample of a channel at the frame's position; channels above 1 take the right side. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, channel > 0 ? 1 : 0, frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting tail { 2.0f };
    Setting tailRange { 2.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting preDelay { 0.0f };
    Setting preDelayRange { 0.0f };
    Setting diffuse { 70.0f };
    Setting diffuseRange { 70.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using Lanes = FloatLanes;

    /** The delay rings of 4 x vectors filters that step together, one lane each: every step
        writes one row of all of them, and each lane reads its own length back. */
    template <int rows, int vectors>
    struct LaneRings
    {
        static_assert ((rows & (rows - 1)) == 0, "rows wrap with a mask");
        static constexpr int longest = rows;      // the longest filter they hold
        static constexpr int width = 4 * vectors; // floats a row
        static constexpr int mask = rows * width - 1;

        alignas (16) std::array<float, (size_t) (rows * width)> samples {};
        std::array<int, (size_t) width> length {}; // 1..rows
        std::array<IntLanes, (size_t) vectors> readAt {}; // each lane's oldest sample
        int row = 0;

        /** Empties the rings and restarts them at row 0. */
        void clear() noexcept
        {
            samples.fill (0.0f);
            row = 0;
            for (int lane = 0; lane < width; ++lane)
                readAt[(size_t) lane / 4][lane % 4] = ((row - length[(size_t) lane]) * width + lane) & mask;
        }

        /** The oldest samples of lanes 4k .. 4k + 3; read all before the step's first write,
            since a filter as long as the ring reads the row about to be written. */
        Lanes oldest (size_t k) const noexcept
        {
            const IntLanes& at = readAt[k];
            return Lanes { samples[(size_t) at[0]], samples[(size_t) at[1]], samples[(size_t) at[2]],
                           samples[(size_t) at[3]] };
        }

        /** This step's new samples of lanes 4k .. 4k + 3. */
        void write (size_t k, Lanes v) noexcept
        {
            std::memcpy (&samples[(size_t) (row * width) + 4 * k], &v, sizeof (v));
        }

        void advance() noexcept
        {
            row = (row + 1) & (rows - 1);
            for (auto& at : readAt)
                at = (at + width) & mask;
        }
    };

    // The sixteen damped feedback combs (eight a side) and eight all-passes (four a side) of the
    // network in lanes: comb lane 4k + j is comb 2k + j / 2 of side j % 2 (0 left, 1 right),
    // all-pass lane 4k + j likewise stage 2k + j / 2.
    static constexpr int combVectors = 4;
    static constexpr int allpassVectors = 2;

    /** A frame's gains and mix: input and output gain, the wet share (mix / 100), the dry gain. */
    struct FrameMix
    {
        float inGain, outGain, wetShare, dry;
    };

    /** One channel's sample through the pre-delay and the network; settled where smoothersSettled()
        held before it. */
    template <bool settled>
    float stepChannel (float x, int ch, const FrameMix& g) noexcept;
    /** Whether the smoothers stand at their targets and the damping and pre-delay follow them:
        then a step leaves all of it as it is. */
    bool smoothersSettled() const noexcept;
    /** Takes a pending retune and aims the smoothers at the targets. */
    void takeTargets() noexcept;
    /** Steps the network once with input v: left side in lane 0, right side in lane 1. */
    Lanes stepNetwork (float v) noexcept;

    LaneRings<4096, combVectors> combs;
    std::array<Lanes, combVectors> combStore {}; // each comb's damping filter memory
    float combFeedback = 0.0f, damp1 = 0.0f, damp2 = 1.0f; // shared by all sixteen combs
    LaneRings<2048, allpassVectors> allpasses;
    float allpassFeedback = 0.5f;

    static constexpr int ringSize = 22050;

    /** A setter's store for tail, pre-delay and diffuse: only a real move counts, and it asks
        the audio thread to recompute the targets. */
    static void storeRetuned (ReverbModule& m, Setting ReverbModule::*field, float lo, float hi, float v) noexcept;
    static void storeMix (ReverbModule& m, float v) noexcept;

    void updateTuning (float rate) noexcept;
    void updateParameters() noexcept;
    void updateDamping() noexcept;
    void clearNetwork() noexcept;

    int lastPreDelayRequest = 0;
    float lastPreDelayMs = std::numeric_limits<float>::quiet_NaN(); // the smoothed pre-delay behind that request
    float roomTarget = 0.0f;
    float dampingTarget = 0.0f;
    float preDelayTarget = 0.0f; // ms
    std::atomic<bool> retune { true };
    float inputScale = 0.015f;
    float roomSize = 0.5f;
    float damping = 0.5f;
    Setting wetGain { 1.0f / 3.0f }; // written by the mix setter
    float wet1 = 0.0f;               // the wet gain as last taken over by updateDamping
    Setting dryGain { 0.0f };        // written by the mix setter

    std::array<float, ringSize> preDelayRing {};
    int ringLength = 0;
    int writeIndex = 0;

    Smoother roomSmoother, dampingSmoother, preDelaySmoother;
    std::atomic<bool> prepared { false };
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
