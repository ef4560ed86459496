#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <span>

namespace qv
{

/** What a module's sweep follows; set from the module's "...Follow" choice. */
enum FollowMode : int
{
    followStutter = 0,  // position in the current slice
    followRefresh = 1,  // position in the current refresh cycle
    followInactive = 2  // the module passes its input through
};

/** A module setting: written by the parameter push on any thread, read by the audio thread
    at every sample. Relaxed atomics: each value stands alone, order does not matter. */
class Setting
{
public:
    constexpr explicit Setting (float initial = 0.0f) noexcept : value (initial) {}
    Setting (const Setting&) = delete;
    Setting& operator= (const Setting&) = delete;

    float get() const noexcept { return value.load (std::memory_order_relaxed); }
    operator float() const noexcept { return get(); }
    Setting& operator= (float v) noexcept
    {
        value.store (v, std::memory_order_relaxed);
        return *this;
    }

private:
    std::atomic<float> value;
};

/** The follow mode of a module, shared the same way as a Setting. */
class FollowSetting
{
public:
    constexpr explicit FollowSetting (int initial = followStutter) noexcept : value (initial) {}
    FollowSetting (const FollowSetting&) = delete;
    FollowSetting& operator= (const FollowSetting&) = delete;

    int get() const noexcept { return value.load (std::memory_order_relaxed); }
    operator int() const noexcept { return get(); }
    FollowSetting& operator= (int v) noexcept
    {
        value.store (v, std::memory_order_relaxed);
        return *this;
    }

    /** The follow value a choice parameter's raw value stands for: truncated, then 0..2. */
    static int fromRaw (float raw) noexcept
    {
        if (! std::isfinite (raw))
            return followStutter;
        return juce::jlimit (0, 2, (int) raw);
    }

private:
    std::atomic<int> value;
};

/** Sweep progress 0..1 for the follow mode: position in the slice or in the refresh cycle. */
inline float getProgress (int followMode, int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
{
    float p = 0.0f;
    if (followMode == followStutter)
        p = sliceLength > 0 ? (float) slicePos / (float) sliceLength : 0.0f;
    else if (followMode == followRefresh)
        p = refreshPeriod > 0 ? (float) refreshPos / (float) refreshPeriod : 0.0f;
    return juce::jlimit (0.0f, 1.0f, p);
}

/** Current value of a setting that sweeps from start to end; pairs closer than the
    threshold do not sweep and give start exactly. */
inline float interpolateParameter (float start, float end, int followMode, int slicePos, int sliceLength,
                                   int refreshPos, int refreshPeriod, float threshold = 0.001f) noexcept
{
    if (std::abs (end - start) < threshold)
        return start;
    return start + (end - start) * getProgress (followMode, slicePos, sliceLength, refreshPos, refreshPeriod);
}

/** The current value of any start/end setting pair at one sweep progress; pairs closer than
    the threshold do not sweep and give start exactly. */
struct Sweep
{
    float progress;
    float threshold = 0.001f;

    float operator() (float start, float end) const noexcept
    {
        if (std::abs (end - start) < threshold)
            return start;
        return start + (end - start) * progress;
    }
};

/** Where one sample frame lies in the slice and in the refresh cycle. The engine builds it once
    per frame, with both follow modes' progress, and hands the same one to every module. */
struct FramePosition
{
    int slicePos = 0;
    int sliceLength = 0;
    int refreshPos = 0;
    int refreshPeriod = 0;
    float sliceProgress = 0.0f;
    float refreshProgress = 0.0f;

    static FramePosition at (int slicePos, int sliceLength, int refreshPos, int refreshPeriod) noexcept
    {
        return { slicePos,
                 sliceLength,
                 refreshPos,
                 refreshPeriod,
                 getProgress (followStutter, slicePos, sliceLength, refreshPos, refreshPeriod),
                 getProgress (followRefresh, slicePos, sliceLength, refreshPos, refreshPeriod) };
    }

    /** The same as getProgress (followMode, positions...). */
    float progress (int followMode) const noexcept
    {
        return followMode == followStutter ? sliceProgress : (followMode == followRefresh ? refreshProgress : 0.0f);
    }

    Sweep sweep (int followMode, float threshold = 0.001f) const noexcept { return { progress (followMode), threshold }; }
};

/** Decibels to powers of two and back: 20 log10 (2) = 6.02 dB to each doubling of a level. */
constexpr float dbToLog2 = 0.16609640f; // log2 (10) / 20
constexpr float log2ToDb = 6.0205999f;  // 20 / log2 (10)

/** Decibels to linear gain; -100 dB and below is silence. */
inline float dbToGain (float db) noexcept;

/** A function's result remembered for the last value asked: a setting or phase that stands
    still, or the second channel of a frame, costs a compare instead of a power or a sine. */
class CachedValue
{
public:
    template <typename Convert>
    float map (float value, Convert&& convert) noexcept
    {
        if (value != lastValue)
        {
            lastValue = value;
            result = convert (value);
        }
        return result;
    }

    /** Forgets the remembered result, for when the function itself changed (a new rate). */
    void forget() noexcept { lastValue = std::numeric_limits<float>::quiet_NaN(); }

private:
    float lastValue = std::numeric_limits<float>::quiet_NaN();
    float result = 0.0f;
};

/** dbToGain, remembered for the last level asked. */
class CachedGain : public CachedValue
{
public:
    float operator() (float db) noexcept { return map (db, dbToGain); }
};

/** Decibels to linear gain; -100 dB and below is silence. */
inline float dbToGain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

/** The bottom of the volume settings' range (-60.1 dB) is silence. */
constexpr float volumeFloorDb = -60.1f;

/** Decibels to gain for the volume settings, whose range bottoms out in silence. */
inline float volumeDbToGain (float db) noexcept
{
    return db <= volumeFloorDb ? 0.0f : dbToGain (db);
}

/** Non-finite samples count as silence; keeps a stray NaN out of filter and delay state. */
inline float sanitise (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

constexpr float unclamped = std::numeric_limits<float>::infinity();

/** One parameter that writes into a module: the parameter's ID, the field it sets, the
    bounds the stored value is clamped to, and whether leaving its default switches the
    module on. A module whose setter derives more than a clamped copy supplies `store`. */
template <typename Module>
struct SettingRow
{
    const char* paramId;
    Setting Module::*field;
    float minValue;
    float maxValue;
    bool tested;
    void (*store) (Module&, float) = nullptr;
};

/** Stores a parameter's value into its module field the way the row says: clamped, or through
    the row's own store where the module derives more from it. */
template <typename Module>
void storeSetting (Module& m, const SettingRow<Module>& row, float value) noexcept
{
    if (row.store != nullptr)
        row.store (m, value);
    else
        m.*row.field = juce::jlimit (row.minValue, row.maxValue, value);
}

/** The pieces every module offers; the engine and the test suite rely on them. */
template <typename M>
concept ChainModule = requires (M m, const juce::dsp::ProcessSpec& spec) {
    { M::followId } -> std::convertible_to<const char*>;
    { M::settingRows() } -> std::convertible_to<std::span<const SettingRow<M>>>;
    m.followMode;
    m.prepare (spec);
    m.reset();
};

/** The samples of one frame that a module works on in place: x[first] .. x[end - 1], indexed by
    channel (0 or 1). The engine hands a module every channel of a frame in one call, so what both
    channels share (the sweep, the settings, a filter design) is worked out once a frame. */
struct FrameSamples
{
    float* x = nullptr;
    int first = 0;
    int end = 0;
};

/** A module of the per-sample chain: processFrame takes all of a frame's channels with the
    frame's position (the engine's call); process takes one channel's sample, and processSample
    the four positions instead, for callers that go channel by channel. Handing a module channels
    one at a time, in order, gives the same numbers as handing it the frame. */
template <typename M>
concept SampleModule = ChainModule<M> && requires (M m, FrameSamples io, const FramePosition& frame) {
    { m.processFrame (io, frame) } -> std::same_as<void>;
    { m.process (0.0f, 0, frame) } -> std::same_as<float>;
    { m.processSample (0.0f, 0, 0, 0, 0, 0) } -> std::same_as<float>;
};

/** A module that takes a run of frames in one call, with each frame's position, giving the same
    numbers as one processFrame call per frame: what stands still over the run is read once. */
template <typename M>
concept RunModule = SampleModule<M>
                    && requires (M m, std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) {
                           { m.processRun (frames, positions, channels) } -> std::same_as<void>;
                       };

/** A run of frames (channels 0 .. channels - 1 of each) through a module: its own processRun where
    it has one, else frame by frame. */
template <typename M>
void processFrames (M& m, std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept
{
    if constexpr (RunModule<M>)
        m.processRun (frames, positions, channels);
    else
        for (size_t k = 0; k < frames.size(); ++k)
            m.processFrame ({ frames[k], 0, channels }, positions[k]);
}

/** A module that draws from the process-wide random sequence (see PlatformRandom.h) says so:
    which module takes which draw depends on the order the modules and channels run in. */
template <typename M>
concept DrawsSharedRandom = M::drawsSharedRandom;

/** One channel's sample through a module's frame call, for callers that go channel by channel
    (tests, processSample); channels other than 0 and 1 pass through. */
template <typename M>
float processChannel (M& m, float x, int channel, const FramePosition& frame) noexcept
{
    if (channel < 0 || channel > 1)
        return x;
    float s[2] = { 0.0f, 0.0f };
    s[channel] = x;
    m.processFrame (FrameSamples { s, channel, channel + 1 }, frame);
    return s[channel];
}

} // namespace qv
