#pragma once

#include "ModuleCommon.h"

#include <array>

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
    /** One sample of a channel at the frame's position (the engine's call). */
    float process (float x, int channel, const FramePosition& frame) noexcept;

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

    /** One damped feedback comb. */
    struct Comb
    {
        std::array<float, 4096> buffer {};
        float feedback = 0.0f;
        float filterStore = 0.0f;
        float damp1 = 0.0f;
        float damp2 = 1.0f;
        int length = 1;
        int index = 0;

        float process (float v) noexcept;
    };

    /** One all-pass diffuser. */
    struct Allpass
    {
        std::array<float, 2048> buffer {};
        float feedback = 0.5f;
        int length = 1;
        int index = 0;

        float process (float v) noexcept;
    };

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

    std::array<Comb, 8> leftCombs, rightCombs;
    std::array<Allpass, 4> leftAllpasses, rightAllpasses;

    std::array<float, ringSize> preDelayRing {};
    int ringLength = 0;
    int writeIndex = 0;

    Smoother roomSmoother, dampingSmoother, preDelaySmoother;
    std::atomic<bool> prepared { false };
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
