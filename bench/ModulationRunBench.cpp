// The phaser, flanger, delay and spread taken in runs of 64 frames, as the engine hands them over
// (through processRun where a module has one), with every setting sweeping.
#include "params/ParameterIds.h"
#include "engine/modules/DelayModule.h"
#include "engine/modules/FlangerModule.h"
#include "engine/modules/PhaserModule.h"
#include "engine/modules/SpreadModule.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{

constexpr double runRate = 48000.0;
constexpr int runBlock = 512;
constexpr int runFrames = 64;

/** A setting a quarter of the way up its range, its Range companion three quarters, gains at the
    middle, mix at 100 (as the Module benches set them). */
template <typename M>
void sweepAll (M& m)
{
    for (const auto& row : M::settingRows())
    {
        const auto& spec = qv::parameterSpecs[(size_t) qv::parameterIndex (row.paramId)];
        const juce::String id (spec.id);
        float f = id.endsWith ("Range") ? 0.75f : 0.25f;
        if (id.contains ("Mix"))
            f = 1.0f;
        if (id.contains ("Input") || id.contains ("Output"))
            f = 0.5f;
        qv::storeSetting (m, row, spec.minValue + f * (spec.maxValue - spec.minValue));
    }
}

/** One block through the module in runs; kept out of line so an instruction count can take it alone. */
template <typename M>
[[gnu::noinline]] void runModulationBlock (M& m, std::span<float[2]> frames, std::span<const qv::FramePosition> positions)
{
    for (size_t start = 0; start < frames.size(); start += runFrames)
        qv::processFrames (m, frames.subspan (start, runFrames), positions.subspan (start, runFrames), 2);
}

template <typename M>
void BM_ModulationRun (benchmark::State& state)
{
    auto m = std::make_unique<M>();
    sweepAll (*m);
    m->prepare ({ runRate, (juce::uint32) runBlock, 2 });

    // One second of noise made once; the timed loop copies blocks out of it.
    const int length = (int) runRate;
    std::vector<float[2]> source ((size_t) length);
    juce::Random r (1);
    for (auto& f : source)
        for (auto& s : f)
            s = (r.nextFloat() - 0.5f) * 0.5f;

    const int sliceLength = 9000, refreshPeriod = 24000;
    int pos = 0, offset = 0;
    std::array<float[2], runBlock> frames;
    std::array<qv::FramePosition, runBlock> positions;
    for (auto _ : state)
    {
        if (offset + runBlock > length)
            offset = 0;
        for (int i = 0; i < runBlock; ++i, ++pos)
        {
            frames[(size_t) i][0] = source[(size_t) (offset + i)][0];
            frames[(size_t) i][1] = source[(size_t) (offset + i)][1];
            positions[(size_t) i] = qv::FramePosition::at (pos % sliceLength, sliceLength, pos % refreshPeriod, refreshPeriod);
        }
        offset += runBlock;
        runModulationBlock (*m, std::span (frames), std::span<const qv::FramePosition> (positions));
        benchmark::DoNotOptimize (frames.data());
    }
    const double done = (double) state.iterations() * runBlock;
    state.SetItemsProcessed ((int64_t) done);
    state.counters["time_per_frame"] = benchmark::Counter (done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_ModulationRun<qv::FlangerModule>)->Name ("ModulationRun/16_flanger")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ModulationRun<qv::PhaserModule>)->Name ("ModulationRun/17_phaser")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ModulationRun<qv::DelayModule>)->Name ("ModulationRun/19_delay")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ModulationRun<qv::SpreadModule>)->Name ("ModulationRun/21_spread")->Unit (benchmark::kMicrosecond);

// The same, a fixed number of times: for counting instructions (valgrind) rather than timing.
BENCHMARK (BM_ModulationRun<qv::FlangerModule>)->Name ("ModulationRunCount/16_flanger")->Iterations (100);
BENCHMARK (BM_ModulationRun<qv::PhaserModule>)->Name ("ModulationRunCount/17_phaser")->Iterations (100);
BENCHMARK (BM_ModulationRun<qv::DelayModule>)->Name ("ModulationRunCount/19_delay")->Iterations (100);
BENCHMARK (BM_ModulationRun<qv::SpreadModule>)->Name ("ModulationRunCount/21_spread")->Iterations (100);

} // namespace
