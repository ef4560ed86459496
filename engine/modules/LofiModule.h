#pragma once

#include "ModuleCommon.h"

#include <array>

namespace qv
{

/** Lowers the effective sample rate: each taken sample is repeated for up to 20 samples of
    its channel as the degrade setting rises. */
class LofiModule
{
public:
    static constexpr const char* followId = "lofiFollow";
    static std::span<const SettingRow<LofiModule>> settingRows();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    /** One sample of a channel at the frame's position (the engine's call). */
    float process (float x, int channel, const FramePosition& frame) noexcept;

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    float sampleRate = 44100.0f;
    int numChannels = 2;
    FollowSetting followMode;

    Setting degrade { 0.0f };
    Setting degradeRange { 0.0f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    // The hold runs on across resets, so a hold in progress outlasts a transport restart.
    std::array<float, 2> heldSample {};
    std::array<int, 2> holdCountdown {};
    bool prepared = false;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
};

} // namespace qv
