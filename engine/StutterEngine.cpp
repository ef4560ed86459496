#include "StutterEngine.h"

#include <cmath>
#include <limits>

namespace qv
{

namespace
{
// Slowest tempo for which a synced slice is always held whole: "2 BARS" at 20 BPM (24 s).
constexpr float slowestHeldTempo = 20.0f;
constexpr int longestDivision = 22;

/** The sync divisions' lengths in beats as exact fractions (beats, per), "1/128 T" to "2 BARS". */
struct BeatFraction
{
    int beats, per;
};
constexpr std::array<BeatFraction, 23> beatFractions { { { 1, 48 }, { 1, 32 }, { 3, 64 }, { 1, 24 }, { 1, 16 }, { 3, 32 },
                                                         { 1, 12 }, { 1, 8 },  { 3, 16 }, { 1, 6 },  { 1, 4 },  { 3, 8 },
                                                         { 1, 3 },  { 1, 2 },  { 3, 4 },  { 2, 3 },  { 1, 1 },  { 3, 2 },
                                                         { 4, 3 },  { 2, 1 },  { 3, 1 },  { 4, 1 },  { 8, 1 } } };

template <typename M>
concept HasFollowSetter = requires (M m) { m.setFollowMode (0); };

template <typename M>
concept BlockModule = ChainModule<M> && requires (M m, juce::AudioBuffer<float>& b) {
    m.processBlock (b, 0, 0, 0, 0);
};
} // namespace

// Each the nearest float to its fraction.
const std::array<float, 23> StutterEngine::beatLengths = []() constexpr {
    std::array<float, 23> lengths {};
    for (size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = (float) beatFractions[i].beats / (float) beatFractions[i].per;
    return lengths;
}();

StutterEngine::StutterEngine (juce::AudioProcessorValueTreeState& state) : apvts (state)
{
    stutterSync = apvts.getRawParameterValue (ParamID::stutterSync);
    stutterTimeFree = apvts.getRawParameterValue (ParamID::stutterTimeFree);
    stutterTimeBpm = apvts.getRawParameterValue (ParamID::stutterTimeBpm);
    refreshSync = apvts.getRawParameterValue (ParamID::refreshSync);
    refreshTimeFree = apvts.getRawParameterValue (ParamID::refreshTimeFree);
    refreshTimeBpm = apvts.getRawParameterValue (ParamID::refreshTimeBpm);

    forEachModuleType ([this]<typename M> (std::type_identity<M>) { registerModule<M>(); });
}

//==============================================================================
template <typename M>
void StutterEngine::registerModule()
{
    static_assert (ChainModule<M>, "every chain module offers the shared module interface");
    constexpr int index = chainIndex<M>;

    const int followParam = parameterIndex (M::followId);
    jassert (followParam >= 0);
    if (followParam >= 0)
        setters[(size_t) followParam] = { index, true, nullptr, &StutterEngine::applyFollow<M> };

    for (const auto& row : M::settingRows())
    {
        const int param = parameterIndex (row.paramId);
        jassert (param >= 0);
        if (param < 0)
            continue;
        setters[(size_t) param] = { index, false, &row, &StutterEngine::applyRow<M> };
        if (row.tested)
            testedParameters[(size_t) index].push_back (apvts.getParameter (row.paramId));
    }
}

template <typename M>
void StutterEngine::applyRow (StutterEngine& engine, const void* rowPtr, float value)
{
    storeSetting (engine.module<M>(), *static_cast<const SettingRow<M>*> (rowPtr), value);
}

template <typename M>
void StutterEngine::applyFollow (StutterEngine& engine, const void*, float value)
{
    auto& m = engine.module<M>();
    if constexpr (HasFollowSetter<M>)
        m.setFollowMode (std::isfinite (value) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, value) : 0);
    else
        m.followMode = FollowSetting::fromRaw (value);
}

void StutterEngine::setParameter (int paramIndex, float value)
{
    if (paramIndex < 0 || paramIndex >= numParameters || ! std::isfinite (value))
        return;
    const auto& entry = setters[(size_t) paramIndex];
    if (entry.apply == nullptr)
        return;
    if (! entry.isFollow)
        onEngineParameterChanged (paramIndex);
    entry.apply (*this, entry.row, value);
}

void StutterEngine::setParameter (const juce::String& paramId, float value)
{
    setParameter (parameterIndex (paramId.toStdString()), value);
}

int StutterEngine::moduleOfParameter (int paramIndex) const noexcept
{
    if (paramIndex < 0 || paramIndex >= numParameters)
        return -1;
    return setters[(size_t) paramIndex].module;
}

void StutterEngine::onEngineParameterChanged (int paramIndex)
{
    if (paramIndex < 0 || paramIndex >= numParameters || setters[(size_t) paramIndex].isFollow)
        return;
    const int m = setters[(size_t) paramIndex].module;
    if (m < 0 || isModuleNeutral (m))
        return;
    activateModule (m);
}

bool StutterEngine::isModuleNeutral (int moduleIndex) const
{
    for (auto* p : testedParameters[(size_t) moduleIndex])
        if (p == nullptr || std::abs (p->getValue() - p->getDefaultValue()) >= 0.001f)
            return false;
    return true;
}

void StutterEngine::activateModule (int moduleIndex)
{
    // Every module's memory was sized in prepareEngine, so switching one on allocates nothing
    // and prepares nothing here; the audio thread resets it before it joins the chain.
    moduleActive[(size_t) moduleIndex].exchange (true);
}

void StutterEngine::updateModuleFlags()
{
    for (int m = 0; m < numModules; ++m)
        moduleActive[(size_t) m].exchange (! isModuleNeutral (m));

    prepareAllModules();

    for (int m = 0; m < numModules; ++m)
        inChain[(size_t) m] = moduleActive[(size_t) m].load();
    rebuildChain();
}

void StutterEngine::rebuildChain() noexcept
{
    static_assert (
        [] {
            int n = 0;
            forEachModuleType ([&]<typename M> (std::type_identity<M>) { n += DrawsSharedRandom<M> ? 1 : 0; });
            return n;
        }() <= maxDrawers);
    chainLength = 0;
    drawerCount = 0;
    forEachModuleType ([&]<typename M> (std::type_identity<M>) {
        static_assert (SampleModule<M> || BlockModule<M>, "every module takes the frame's position the same way");
        if constexpr (SampleModule<M>)
            if (inChain[(size_t) chainIndex<M>])
            {
                if constexpr (DrawsSharedRandom<M>)
                    drawers[(size_t) drawerCount++] = { &StutterEngine::countDrawsOf<M>, &module<M>().sharedDraws };
                chainRuns[(size_t) chainLength++] = &StutterEngine::runModuleOver<M>;
            }
    });
}

void StutterEngine::prepareAllModules()
{
    modulesPrepared = false;
    if (sampleRate <= 0.0f || numChannels < 1 || blockSize < 1)
        return;

    const juce::dsp::ProcessSpec spec { (double) sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels };
    std::apply ([&spec] (auto&... m) { (m.prepare (spec), ...); }, modules);
    modulesPrepared = true;
}

void StutterEngine::resetModules() noexcept
{
    std::apply (
        [this] (auto&... m) {
            ((inChain[(size_t) chainIndex<std::remove_reference_t<decltype (m)>>] ? m.reset() : void()), ...);
        },
        modules);
}

void StutterEngine::joinNewlyActiveModules() noexcept
{
    if (! modulesPrepared)
        return;
    bool joined = false;
    std::apply (
        [this, &joined] (auto&... m) {
            (
                [&] {
                    constexpr int i = chainIndex<std::remove_reference_t<decltype (m)>>;
                    if (! inChain[(size_t) i] && moduleActive[(size_t) i].load())
                    {
                        m.reset();
                        inChain[(size_t) i] = true;
                        joined = true;
                    }
                }(),
                ...);
        },
        modules);
    if (joined)
        rebuildChain();
}

//==============================================================================
int StutterEngine::computeSliceLengthFor (float tempo) const noexcept
{
    if (stutterSync->load() > 0.5f)
    {
        const int index = juce::jlimit (0, 22, (int) juce::jlimit (-1.0f, 23.0f, stutterTimeBpm->load()));
        return (int) (60.0f / std::max (tempo, 1.0f) * beatLengths[(size_t) index] * sampleRate);
    }
    return (int) (stutterTimeFree->load() / 1000.0f * sampleRate);
}

void StutterEngine::computeSliceLength() noexcept
{
    if (sampleRate <= 0.0f || numChannels < 1)
        return;

    // Slower than the capture was sized for: hold as much of the slice as fits rather than
    // growing the buffer on the audio thread.
    sliceLength = juce::jlimit (1, std::max (1, captureBuffer.getNumSamples()), computeSliceLengthFor (bpm));

    // The capture beyond the current recording is never read, so it need not be cleared.
    writePos = 0;
    readPos = 0;
}

void StutterEngine::computeRefreshPeriod (bool continueClock) noexcept
{
    if (sampleRate <= 0.0f)
        return;

    // The cycle's length as single-precision seconds give it, and the exact one: whole numbers of
    // samples times the division as a fraction of whole numbers, so one rounding at most and a
    // tempo that divides evenly gives a whole number.
    float seconds;
    double exact;
    if (refreshSync->load() > 0.5f)
    {
        const int index = juce::jlimit (0, 22, (int) juce::jlimit (-1.0f, 23.0f, refreshTimeBpm->load()));
        const float tempo = std::max (bpm, 1.0f);
        seconds = 60.0f / tempo * beatLengths[(size_t) index];
        const auto [beats, per] = beatFractions[(size_t) index];
        exact = (double) sampleRate * 60.0 * beats / ((double) tempo * per);
    }
    else
    {
        const float ms = refreshTimeFree->load();
        seconds = ms / 1000.0f;
        exact = (double) sampleRate * (double) ms / 1000.0;
    }
    const int singlePrecisionLength = std::max (1, (int) (sampleRate * seconds));
    exact = std::isfinite (exact) ? juce::jlimit (1.0, (double) (std::numeric_limits<int>::max() / 2), exact) : 1.0;

    // Cycle k of a running clock ends at floor ((k + 1) x the exact length) samples after the clock
    // started, so the fractions add up instead of being lost: cycles are one sample longer now and
    // then, and the grid stays on the host's beat. A new length starts the clock afresh.
    if (! continueClock || exact != clockPeriod)
    {
        clockPeriod = exact;
        clockCycle = 0;
    }
    else
    {
        ++clockCycle;
    }
    const auto cycleStart = (std::int64_t) std::floor ((double) clockCycle * clockPeriod);
    const auto cycleEnd = (std::int64_t) std::floor ((double) (clockCycle + 1) * clockPeriod);
    refreshPeriod = (int) std::max<std::int64_t> (1, cycleEnd - cycleStart);
    refreshPos = 0;

    // A slice as long as the cycle passes the whole cycle through; it still does in the cycles
    // that are a sample longer, instead of replaying one sample behind ramps.
    if (numChannels >= 1 && sliceLength >= singlePrecisionLength && sliceLength < refreshPeriod)
        sliceLength = std::max (sliceLength, std::min (refreshPeriod, captureBuffer.getNumSamples()));
}

void StutterEngine::prepareEngine (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    blockSize = (int) spec.maximumBlockSize;
    numChannels = (int) spec.numChannels;

    int capacity = 0;
    if (sampleRate > 0.0f && std::isfinite (sampleRate) && numChannels > 0)
    {
        const float longestSlice = 60.0f / slowestHeldTempo * beatLengths[longestDivision] * sampleRate;
        capacity = std::max ((int) (12.0 * (double) sampleRate), (int) longestSlice);
    }
    else
    {
        sampleRate = std::isfinite (sampleRate) ? sampleRate : 0.0f;
    }

    if (capacity != captureBuffer.getNumSamples() || std::max (0, numChannels) != captureBuffer.getNumChannels())
        captureBuffer.setSize (capacity > 0 ? numChannels : 0, capacity);
    captureBuffer.clear();

    computeSliceLength();
    computeRefreshPeriod();

    declicker.prepare (spec.sampleRate, 0.015);

    updateModuleFlags();

    wasPlaying = false;
    tempoChanged = false;

    if (sampleRate > 0.0f)
    {
        computeSliceLength();
        computeRefreshPeriod();
        resetModules();
    }
}

void StutterEngine::restartCycle() noexcept
{
    computeSliceLength();
    computeRefreshPeriod();
    resetModules();
}

//==============================================================================
void StutterEngine::processEngine (juce::AudioBuffer<float>& buffer, float hostBpm, bool isPlaying) noexcept
{
    if (! isPlaying)
    {
        if (wasPlaying)
        {
            restartCycle();
            sliceProgress.store (0.0f, std::memory_order_relaxed);
            refreshProgress.store (0.0f, std::memory_order_relaxed);
            tempoChanged = false;
        }
        wasPlaying = false;
        return;
    }

    // Never prepared, or prepared without audio: leave the block as it came.
    if (captureBuffer.getNumSamples() < 1 || numChannels < 1)
        return;

    joinNewlyActiveModules();

    // A tempo that is not a usable number counts as no tempo: the last accepted one stands.
    const bool usableTempo = std::isfinite (hostBpm) && hostBpm > 0.0f && hostBpm < 1.0e6f;
    if (! wasPlaying || tempoChanged)
    {
        // Play starts at the host's tempo: the first cycle begins at the first sample played.
        if (! wasPlaying && usableTempo)
            bpm = hostBpm;
        restartCycle();
        tempoChanged = false;
    }
    wasPlaying = true;

    if (usableTempo && (int) (bpm * 100.0f) != (int) (hostBpm * 100.0f))
    {
        bpm = hostBpm;
        tempoChanged = true;
        return;
    }

    const int numSamples = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), numChannels);
    float* const* data = buffer.getArrayOfWritePointers();

    // The block goes in runs of frames in which nothing but the positions moves: no cycle
    // begins, the recording neither ends nor the replay wraps, and the de-click ramps are
    // either flat or running throughout. Each frame still gets exactly its own numbers.
    for (int i = 0; i < numSamples;)
    {
        if (refreshPos >= refreshPeriod)
        {
            computeSliceLength();
            computeRefreshPeriod (true);
        }
        if (readPos >= sliceLength)
            readPos = 0;

        isRecording = writePos < sliceLength;
        const int pos = isRecording ? writePos : readPos;
        const int n = runFrames (data, i, std::min (numSamples - i, maxRunFrames), pos, channels);

        if (isRecording)
            writePos += n;
        else
            readPos += n;
        refreshPos += n;
        i += n;

        if (i == numSamples)
        {
            const auto lastFrame = FramePosition::at (pos + n - 1, sliceLength, refreshPos - 1, refreshPeriod);
            sliceProgress.store (lastFrame.sliceProgress, std::memory_order_relaxed);
            refreshProgress.store (lastFrame.refreshProgress, std::memory_order_relaxed);
        }
    }

    if (inChain[(size_t) chainIndex<LimiterModule>])
        module<LimiterModule>().processBlock (buffer, isRecording ? writePos : readPos, sliceLength, refreshPos,
                                              refreshPeriod);
}

namespace
{
/** Frames from pos on, within a segment of length len, in which the ramp at its start
    (inOut) and the one at its end keep to one side: flat (gain 1) or ramping. */
int framesOnOneSide (int pos, int len, int ramp, bool inOut) noexcept
{
    if (inOut && pos < ramp)
        return ramp - pos;
    if (pos <= len - ramp)
        return len - ramp - pos + 1;
    return std::numeric_limits<int>::max();
}

bool isFlat (int pos, int len, int ramp, bool inOut) noexcept
{
    return (! inOut || pos >= ramp) && pos <= len - ramp;
}
} // namespace

int StutterEngine::runFrames (float* const* data, int start, int maxFrames, int pos, int channels) noexcept
{
    const bool recording = isRecording;
    const int r = declicker.getRampLength();
    const bool ramps = sliceLength < refreshPeriod;

    int n = std::min ({ maxFrames, refreshPeriod - refreshPos, sliceLength - pos });
    bool flat = true;
    if (ramps)
    {
        n = std::min (n, framesOnOneSide (pos, sliceLength, r, true));
        flat = isFlat (pos, sliceLength, r, true);
        if (! recording)
        {
            n = std::min (n, framesOnOneSide (refreshPos, refreshPeriod, r, false));
            flat = flat && isFlat (refreshPos, refreshPeriod, r, false);
        }
    }
    n = std::max (1, n);

    std::array<float, maxRunFrames> rampIn, rampOut;
    if (! flat)
        for (int k = 0; k < n; ++k)
        {
            rampIn[(size_t) k] = declicker.inOutGain (pos + k, sliceLength);
            rampOut[(size_t) k] = recording ? 1.0f : declicker.outGain (refreshPos + k, refreshPeriod);
        }

    for (int ch = 0; ch < channels; ++ch)
    {
        float* out = data[ch] + start;
        float* held = captureBuffer.getWritePointer (ch, pos);
        if (recording)
            std::copy (out, out + n, held);

        // A NaN or infinity in the input would stay in the modules' filters and delays.
        const float* in = recording ? out : held;
        if (flat)
            for (int k = 0; k < n; ++k)
                out[k] = sanitise (in[k]);
        else
            for (int k = 0; k < n; ++k)
                out[k] = sanitise (in[k]) * rampIn[(size_t) k] * rampOut[(size_t) k];
    }

    if (chainLength > 0)
    {
        // The modules take the frame's channels together; they work on the first two.
        const int chainChannels = std::min (channels, 2);
        float unused = 0.0f;
        float* const left = chainChannels > 0 ? data[0] + start : &unused;
        float* const right = chainChannels > 1 ? data[1] + start : &unused;
        // Both progresses of the run's frames first, in a loop of its own that the compiler
        // runs four frames to a division; each is the quotient FramePosition::at forms.
        std::array<float, maxRunFrames> sliceProgressAt, refreshProgressAt;
        const float sliceScale = (float) std::max (1, sliceLength), refreshScale = (float) std::max (1, refreshPeriod);
        for (int k = 0; k < n; ++k)
        {
            sliceProgressAt[(size_t) k] = juce::jlimit (0.0f, 1.0f, (float) (pos + k) / sliceScale);
            refreshProgressAt[(size_t) k] = juce::jlimit (0.0f, 1.0f, (float) (refreshPos + k) / refreshScale);
        }
        std::array<FramePosition, maxRunFrames> positions;
        float frames[maxRunFrames][2];
        for (int k = 0; k < n; ++k)
        {
            positions[(size_t) k] = { pos + k,
                                      sliceLength,
                                      refreshPos + k,
                                      refreshPeriod,
                                      sliceLength > 0 ? sliceProgressAt[(size_t) k] : 0.0f,
                                      refreshPeriod > 0 ? refreshProgressAt[(size_t) k] : 0.0f };
            frames[k][0] = chainChannels > 0 ? left[k] : 0.0f;
            frames[k][1] = chainChannels > 1 ? right[k] : 0.0f;
        }
        processFxChain (std::span<float[2]> (frames, (size_t) n), std::span (positions.data(), (size_t) n),
                        chainChannels);
        for (int k = 0; k < n; ++k)
        {
            if (chainChannels > 0)
                left[k] = frames[k][0];
            if (chainChannels > 1)
                right[k] = frames[k][1];
        }
    }
    return n;
}

template <typename M>
void StutterEngine::countDrawsOf (StutterEngine& engine, std::span<const FramePosition> positions, int channels,
                                  DrawCounts counts) noexcept
{
    engine.module<M>().countDraws (positions, channels, counts);
}

template <typename M>
void StutterEngine::runModuleOver (StutterEngine& engine, std::span<float[2]> frames,
                                   std::span<const FramePosition> positions, int channels) noexcept
{
    processFrames (engine.module<M>(), frames, positions, channels);
}

void StutterEngine::drawAhead (std::span<const FramePosition> positions, int channels) noexcept
{
    const size_t frames = positions.size(), chans = (size_t) std::clamp (channels, 0, 2);
    std::array<int*, maxDrawers> out {};
    size_t total = 0;
    for (size_t d = 0; d < (size_t) drawerCount; ++d)
    {
        const DrawCounts counts (drawCounts[d].data(), frames);
        drawers[d].count (*this, positions, channels, counts);
        int n = 0;
        for (const auto& c : counts)
            n += c[0] + c[1];
        out[d] = drawers[d].draws->fill (n);
        if (out[d] == nullptr)
        {
            // Cannot happen with the modules' limits; they would draw live, in another order.
            for (size_t e = 0; e < d; ++e)
                drawers[e].draws->finish();
            return;
        }
        total += (size_t) n;
    }
    if (total == 0)
        return;

    // One step of the shared sequence for the whole run, dealt out frame by frame, channel by
    // channel, module by module.
    platformRand (std::span (drawnAhead.data(), total));
    if (drawerCount == 1)
    {
        std::copy_n (drawnAhead.data(), total, out[0]);
        return;
    }
    const int* next = drawnAhead.data();
    for (size_t k = 0; k < frames; ++k)
        for (size_t c = 0; c < chans; ++c)
            for (size_t d = 0; d < (size_t) drawerCount; ++d)
                for (int n = drawCounts[d][k][c]; n > 0; --n)
                    *out[d]++ = *next++;
}

void StutterEngine::processFxChain (std::span<float[2]> frames, std::span<const FramePosition> positions,
                                    int channels) noexcept
{
    if (drawerCount > 0)
        drawAhead (positions, channels);

    for (int j = 0; j < chainLength; ++j)
        chainRuns[(size_t) j](*this, frames, positions, channels);

    for (size_t d = 0; d < (size_t) drawerCount; ++d)
        drawers[d].draws->finish();
}

} // namespace qv
