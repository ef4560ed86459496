// Each per-sample module's cost with its sweep running, handed runs of frames as the engine hands
// them (up to 64 frames, broken where the slice or the refresh cycle wraps), so a module's own
// processRun is what is timed.
#include "params/ParameterIds.h"
#include "engine/ModuleChain.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{

constexpr double runRate = 48000.0;
constexpr int runBlock = 512;
constexpr int longestRun = 64;

template <typename M>
void BM_ModuleRun (benchmark::State& state)
{
    auto m = std::make_unique<M>();
    // Every setting a quarter of the way up its range, its Range companion three quarters (so it
    // sweeps), gains at the middle, mix full.
    for (const auto& row : M::settingRows())
    {
        const auto& spec = qv::parameterSpecs[(size_t) qv::parameterIndex (row.paramId)];
        const juce::String id (spec.id);
        float f = id.endsWith ("Range") ? 0.75f : 0.25f;
        if (id.contains ("Mix"))
            f = 1.0f;
        if (id.contains ("Input") || id.contains ("Output"))
            f = 0.5f;
        qv::storeSetting (*m, row, spec.minValue + f * (spec.maxValue - spec.minValue));
    }
    m->prepare ({ runRate, (juce::uint32) runBlock, 2 });

    // One second of noise, made once.
    std::vector<float[2]> noise ((size_t) runRate);
    juce::Random r (1);
    for (auto& frame : noise)
        for (auto& s : frame)
            s = (r.nextFloat() - 0.5f) * 0.5f;

    std::array<float[2], runBlock> frames;
    std::array<qv::FramePosition, longestRun> positions;
    const int sliceLength = 9000, refreshPeriod = 24000;
    int pos = 0;
    size_t offset = 0;
    for (auto _ : state)
    {
        if (offset + runBlock > noise.size())
            offset = 0;
        for (size_t i = 0; i < (size_t) runBlock; ++i)
            frames[i][0] = noise[offset + i][0], frames[i][1] = noise[offset + i][1];
        offset += runBlock;
        for (int i = 0; i < runBlock;)
        {
            const int slicePos = pos % sliceLength, refreshPos = pos % refreshPeriod;
            const int n = std::min ({ longestRun, runBlock - i, sliceLength - slicePos, refreshPeriod - refreshPos });
            for (int k = 0; k < n; ++k)
                positions[(size_t) k] = qv::FramePosition::at (slicePos + k, sliceLength, refreshPos + k, refreshPeriod);
            qv::processFrames (*m, std::span<float[2]> (frames).subspan ((size_t) i, (size_t) n),
                               std::span<const qv::FramePosition> (positions.data(), (size_t) n), 2);
            i += n;
            pos += n;
        }
        benchmark::DoNotOptimize (frames.data());
    }
    const double done = (double) state.iterations() * runBlock;
    state.SetItemsProcessed ((int64_t) done);
    state.counters["time_per_frame"] = benchmark::Counter (done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename... Ms>
void registerRunBenchmarks (std::type_identity<std::tuple<Ms...>>)
{
    int index = 0;
    const auto add = [&index]<typename M> (std::type_identity<M>) {
        const int i = index++;
        if constexpr (qv::SampleModule<M>)
            benchmark::RegisterBenchmark ((juce::String ("ModuleRun/") + juce::String (i).paddedLeft ('0', 2) + "_"
                                           + juce::String (M::followId).upToFirstOccurrenceOf ("Follow", false, false))
                                              .toRawUTF8(),
                                          &BM_ModuleRun<M>)
                ->Unit (benchmark::kMicrosecond);
    };
    (add (std::type_identity<Ms> {}), ...);
}

const bool runBenchmarksRegistered = [] {
    registerRunBenchmarks (std::type_identity<qv::ModuleChain> {});
    return true;
}();

} // namespace
