// The gate, sidechain, fade, tremolo and vibrato taken in runs of 64 frames, as the engine hands
// them over (through each module's processRun where it has one), with every setting sweeping.
#include "params/ParameterIds.h"
#include "engine/ModuleChain.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace
{

constexpr double runRate = 48000.0;
constexpr int runBlock = 512;
constexpr int runLength = 64;

/** A setting a quarter of the way up its range, its Range companion three quarters (so it
    sweeps) or also a quarter (so it stands), gains at the middle, mix at 100: sweeping, the same
    settings as the frame-by-frame bench. */
template <typename M>
void setForRuns (M& m, bool sweeping)
{
    for (const auto& row : M::settingRows())
    {
        const auto& spec = qv::parameterSpecs[(size_t) qv::parameterIndex (row.paramId)];
        const juce::String id (spec.id);
        float f = id.endsWith ("Range") && sweeping ? 0.75f : 0.25f;
        if (id.contains ("Mix"))
            f = 1.0f;
        if (id.contains ("Input") || id.contains ("Output"))
            f = 0.5f;
        qv::storeSetting (m, row, spec.minValue + f * (spec.maxValue - spec.minValue));
    }
}

template <typename M, bool sweeping = true, bool byRun = true>
void BM_DynamicsRun (benchmark::State& state)
{
    auto m = std::make_unique<M>();
    setForRuns (*m, sweeping);
    m->prepare ({ runRate, (juce::uint32) runBlock, 2 });

    // One second of noise, made outside the timed loop.
    std::vector<float[2]> source ((size_t) runRate);
    juce::Random r (1);
    for (auto& f : source)
        for (auto& s : f)
            s = (r.nextFloat() - 0.5f) * 0.5f;

    const int sliceLength = 9000, refreshPeriod = 24000;
    int pos = 0;
    size_t offset = 0;
    float frames[runBlock][2];
    std::array<qv::FramePosition, runBlock> positions;
    for (auto _ : state)
    {
        if (offset + runBlock > source.size())
            offset = 0;
        for (int i = 0; i < runBlock; ++i, ++pos)
        {
            frames[i][0] = source[offset + (size_t) i][0];
            frames[i][1] = source[offset + (size_t) i][1];
            positions[(size_t) i] = qv::FramePosition::at (pos % sliceLength, sliceLength, pos % refreshPeriod, refreshPeriod);
        }
        offset += runBlock;
        if constexpr (byRun)
            for (int start = 0; start < runBlock; start += runLength)
                qv::processFrames (*m, std::span<float[2]> (frames + start, runLength),
                                   std::span<const qv::FramePosition> (positions.data() + start, runLength), 2);
        else
            for (int i = 0; i < runBlock; ++i)
                m->processFrame ({ frames[i], 0, 2 }, positions[(size_t) i]);
        benchmark::DoNotOptimize (frames);
    }
    const double n = (double) state.iterations() * runBlock;
    state.counters["time_per_frame"] = benchmark::Counter (n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_DynamicsRun<qv::GateModule>)->Name ("DynamicsRun/gate")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::SidechainModule>)->Name ("DynamicsRun/sidechain")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::FadeModule>)->Name ("DynamicsRun/fade")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::TremoloModule>)->Name ("DynamicsRun/tremolo")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::VibratoModule>)->Name ("DynamicsRun/vibrato")->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_DynamicsRun<qv::GateModule, false>)->Name ("DynamicsRunStanding/gate")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::SidechainModule, false>)->Name ("DynamicsRunStanding/sidechain")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::FadeModule, false>)->Name ("DynamicsRunStanding/fade")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::TremoloModule, false>)->Name ("DynamicsRunStanding/tremolo")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::VibratoModule, false>)->Name ("DynamicsRunStanding/vibrato")->Unit (benchmark::kMicrosecond);

// The same frames one processFrame call at a time, beside the runs.
BENCHMARK (BM_DynamicsRun<qv::GateModule, false, false>)->Name ("DynamicsFrameStanding/gate")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::SidechainModule, false, false>)->Name ("DynamicsFrameStanding/sidechain")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::FadeModule, false, false>)->Name ("DynamicsFrameStanding/fade")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::TremoloModule, false, false>)->Name ("DynamicsFrameStanding/tremolo")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DynamicsRun<qv::VibratoModule, false, false>)->Name ("DynamicsFrameStanding/vibrato")->Unit (benchmark::kMicrosecond);

} // namespace
