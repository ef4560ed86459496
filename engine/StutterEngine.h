#pragma once

#include "Declicker.h"
#include "ModuleChain.h"

#include "../params/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace qv
{

/** Records a slice at the start of every refresh cycle, replays it until the cycle ends with
    de-click ramps, and runs every replayed sample through the active FX modules. */
class StutterEngine
{
public:
    explicit StutterEngine (juce::AudioProcessorValueTreeState& state);

    /** Sizes the capture buffer and every module for the host's rate, block size and channels. */
    void prepareEngine (const juce::dsp::ProcessSpec& spec);

    /** Processes one block in place. A stopped transport leaves the block untouched. */
    void processEngine (juce::AudioBuffer<float>& buffer, float hostBpm, bool isPlaying) noexcept;

    //==============================================================================
    // Parameter side: one setter for every module parameter, driven by a table.

    /** The setter of the module parameter at this creation-order index; other indices do nothing. */
    void setParameter (int paramIndex, float value);

    /** The same, by parameter ID. */
    void setParameter (const juce::String& paramId, float value);

    /** Switches on the module owning this parameter when its tested settings have left their defaults. */
    void onEngineParameterChanged (int paramIndex);

    /** True when every tested parameter of the module sits at its default (on the 0..1 scale). */
    bool isModuleNeutral (int moduleIndex) const;

    /** Marks a module active; the audio thread resets it before its first sample. */
    void activateModule (int moduleIndex);

    /** Recomputes every module's active flag from the parameters; the only way back to inactive. */
    void updateModuleFlags();

    /** Clears the running state of every module in the chain. */
    void resetModules() noexcept;

    bool isModuleActive (int moduleIndex) const noexcept { return moduleActive[(size_t) moduleIndex].load(); }

    /** The chain index of the module that a module parameter belongs to, or -1. */
    int moduleOfParameter (int paramIndex) const noexcept;

    template <typename M>
    M& module() noexcept
    {
        return std::get<M> (modules);
    }

    //==============================================================================
    /** Sync division lengths in quarter-note beats, index 0 ("1/128 T") to 22 ("2 BARS"). */
    static const std::array<float, 23> beatLengths;

    int computeSliceLengthFor (float tempo) const noexcept;
    int getSliceLength() const noexcept { return sliceLength; }
    int getRefreshPeriod() const noexcept { return refreshPeriod; }
    int getCaptureCapacity() const noexcept { return captureBuffer.getNumSamples(); }
    float getTempo() const noexcept { return bpm; }

    /** Position in the current slice and refresh cycle, 0..1, for the window's progress bars. */
    std::atomic<float> sliceProgress { 0.0f };
    std::atomic<float> refreshProgress { 0.0f };

private:
    struct SetterEntry
    {
        int module = -1;
        bool isFollow = false;
        const void* row = nullptr;
        void (*apply) (StutterEngine&, const void* row, float value) = nullptr;
    };

    template <typename M>
    void registerModule();
    template <typename M>
    static void applyRow (StutterEngine&, const void* row, float value);
    template <typename M>
    static void applyFollow (StutterEngine&, const void* row, float value);
    template <typename M>
    static void countDrawsOf (StutterEngine& engine, std::span<const FramePosition> positions, int channels,
                              DrawCounts counts) noexcept;
    template <typename M>
    static void runModuleOver (StutterEngine& engine, std::span<float[2]> frames,
                               std::span<const FramePosition> positions, int channels) noexcept;
    void rebuildChain() noexcept;

    void computeSliceLength() noexcept;
    /** The length of the cycle that begins now; continueClock keeps counting the running clock
        when the cycle's exact length has not changed, else the clock starts afresh here. */
    void computeRefreshPeriod (bool continueClock = false) noexcept;
    void restartCycle() noexcept;
    void joinNewlyActiveModules() noexcept;
    void prepareAllModules();
    /** Draws the shared random values the chain's drawing modules will take over a run, in the order
        they would take them frame by frame and channel by channel, and hands each its own. */
    void drawAhead (std::span<const FramePosition> positions, int channels) noexcept;
    /** Runs the chain over a run of frames (channels 0 and 1 of each frame side by side). */
    void processFxChain (std::span<float[2]> frames, std::span<const FramePosition> positions, int channels) noexcept;

    /** Runs up to maxFrames frames of the block from start, the first at slice position pos,
        through capture or replay, the de-click ramps and the chain; returns how many it ran
        (at least one), stopping before the first frame whose cycle, slice or ramps change. */
    int runFrames (float* const* data, int start, int maxFrames, int pos, int channels) noexcept;
    static constexpr int maxRunFrames = 64;

    juce::AudioProcessorValueTreeState& apvts;
    ModuleChain modules;

    std::array<SetterEntry, numParameters> setters {};
    std::array<std::vector<juce::RangedAudioParameter*>, numModules> testedParameters;

    // Set by setters on any thread; the audio thread admits a module to the chain only after
    // resetting it, so it never runs on state left from before it was switched on.
    std::array<std::atomic<bool>, numModules> moduleActive {};
    std::array<bool, numModules> inChain {};

    // The per-sample calls of the modules in the chain, in chain order, rebuilt whenever one
    // joins or leaves: a module that is off costs nothing per sample.
    // Each module takes a whole run of frames before the next one starts, so its own
    // frame-to-frame work overlaps instead of waiting on the modules before it; a module's
    // result does not depend on when the others run.
    using ChainRun = void (*) (StutterEngine&, std::span<float[2]>, std::span<const FramePosition>, int) noexcept;
    std::array<ChainRun, numModules> chainRuns {};
    int chainLength = 0;

    // The modules in the chain that draw from the shared random sequence, in chain order. Their
    // draws for a run are taken ahead, in the order of frame, then channel, then module, so each
    // module can take the whole run in turn and still hear what it would frame by frame.
    static constexpr int maxDrawers = 3;
    struct Drawer
    {
        void (*count) (StutterEngine&, std::span<const FramePosition>, int, DrawCounts) noexcept = nullptr;
        SharedDraws* draws = nullptr;
    };
    std::array<Drawer, maxDrawers> drawers {};
    int drawerCount = 0;
    std::array<std::array<std::array<std::uint8_t, 2>, maxRunFrames>, maxDrawers> drawCounts {};
    std::array<int, maxDrawers * SharedDraws::capacity> drawnAhead {};
    bool modulesPrepared = false;

    std::atomic<float>* stutterSync = nullptr;
    std::atomic<float>* stutterTimeFree = nullptr;
    std::atomic<float>* stutterTimeBpm = nullptr;
    std::atomic<float>* refreshSync = nullptr;
    std::atomic<float>* refreshTimeFree = nullptr;
    std::atomic<float>* refreshTimeBpm = nullptr;

    float sampleRate = 44100.0f;
    int blockSize = 0;
    int numChannels = 0;
    float bpm = 120.0f;

    juce::AudioBuffer<float> captureBuffer;
    int sliceLength = 0;
    int writePos = 0;
    int readPos = 0;
    int refreshPeriod = 0;
    int refreshPos = 0;
    double clockPeriod = 0.0;    // exact cycle length of the running clock, in samples
    std::int64_t clockCycle = 0; // cycles since the clock started
    bool isRecording = true;
    bool wasPlaying = false;
    bool tempoChanged = false;

    Declicker declicker;
};

} // namespace qv
