#pragma once

#include "LinearRamp.h"
#include "ModuleCommon.h"

#include "../Declicker.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>

namespace qv
{

/** Side-chain ducking imitation: multiplies the signal by one of seven recorded gain
    envelopes, stretched over the current slice or refresh cycle. */
class SidechainModule
{
public:
    static constexpr const char* followId = "sidechainFollow";
    static constexpr int numShapes = 7;
    static std::span<const SettingRow<SidechainModule>> settingRows();

    /** Decodes the seven envelopes; the only place the module allocates them. */
    SidechainModule();

    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Puts every smoother at its start value with no ramp pending. */
    void reset() noexcept;

    /** Stores the follow mode (clamped to 0..2). A change asks the audio thread to reset the
        smoothers before its next sample, so the caller's thread never touches them. */
    void setFollowMode (int mode) noexcept;

    /** The chain's call: every channel of one frame in place, all channels treated alike; the
        transport is playing and the cycle lengths are the slice length and refresh period. */
    void processFrame (FrameSamples io, const FramePosition& frame) noexcept
    {
        processFrame (io, frame, true, frame.sliceLength, frame.refreshPeriod);
    }

    /** A run of frames, channels 0 .. channels - 1 of each: the same numbers as processFrame frame
        by frame, with the settings read once, the ramps stepped through the run, and the swept
        volume's gains worked out four at a time. */
    void processRun (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;

    /** One sample of a channel at the frame's position; every channel is treated alike. */
    float process (float x, int channel, const FramePosition& frame) noexcept
    {
        return processChannel (*this, x, juce::jlimit (0, 1, channel), frame);
    }

    float processSample (float x, int channel, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return process (x, channel, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
    }

    /** The envelope stretches over cycleSliceLength or cycleRefreshPeriod; the de-click ramps
        run over sliceLength or refreshPeriod. */
    float processSample (float x, int slicePos, int sliceLength, int refreshPos, int refreshPeriod, bool isPlaying,
                         int cycleSliceLength, int cycleRefreshPeriod) noexcept
    {
        processFrame ({ &x, 0, 1 }, FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod), isPlaying,
                      cycleSliceLength, cycleRefreshPeriod);
        return x;
    }

    /** Envelope recording 0..6 as decoded (0 Classic, 1 Tight, 2 Punch, 3 Quick, 4 Tighter,
        5 Short, 6 Shorter). */
    const juce::AudioBuffer<float>& getShape (int index) const noexcept;

    float sampleRate = 44100.0f;
    FollowSetting followMode;

    Setting vol { -60.1f };
    Setting volRange { -60.1f };
    Setting mix { 0.0f };
    Setting mixRange { 0.0f };
    Setting shape { 0.0f };
    Setting input { 0.0f };
    Setting inputRange { 0.0f };
    Setting output { 0.0f };
    Setting outputRange { 0.0f };

private:
    void processFrame (FrameSamples io, const FramePosition& frame, bool isPlaying, int cycleSliceLength,
                       int cycleRefreshPeriod) noexcept;
    void loadShape (const char* data, int size, juce::AudioBuffer<float>& destination);
    float envelopeAt (int pos, int cycle, int shapeIndex) const noexcept;
    /** The envelope recording a shape setting picks. */
    static int shapeIndexOf (float shapeSetting) noexcept;

    /** The envelope and de-click factors of one frame position, the same for every channel. */
    struct FrameGains
    {
        int mode = -1, shapeIndex = 0, pos = 0, cycle = 0, length = 0;
        bool playing = false;
        float envelope = 1.0f, fadeInOut = 1.0f, fadeOut = 1.0f;

        bool isFor (int m, bool p, int s, int ps, int c, int l) const noexcept
        {
            return m == mode && p == playing && s == shapeIndex && ps == pos && c == cycle && l == length;
        }
    };

    /** The factors at this position, worked out once per frame and position. */
    const FrameGains& frameGains (int mode, bool isPlaying, int shapeIndex, int pos, int cycle, int length) noexcept;

    Declicker declicker;
    FrameGains lastFrameGains;
    LinearRamp smoothedMix, smoothedVol, smoothedInput, smoothedOutput;
    juce::AudioFormatManager formatManager;
    std::array<juce::AudioBuffer<float>, numShapes> shapes;

    std::atomic<bool> resetRequested { false };
    bool prepared = false;
    // The last input and output gains, per distinct level.
    CachedGain inputGain, outputGain;
    CachedValue volumeGain; // while the smoothed volume stands still
};

} // namespace qv
