// The tape sim handed runs of 64 frames, as the engine hands them over, with every setting sweeping as in the
// Module benchmarks (a quarter of the way up, its Range companion three quarters, gains at the middle).
#include "params/ParameterIds.h"
#include "engine/modules/TapeSimModule.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{

// The module is driven through processFrames, with a frame position attached to every frame.
void BM_TapeSimRuns (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512, run = 64;
    auto tape = std::make_unique<qv::TapeSimModule>();
    for (const auto& row : qv::TapeSimModule::settingRows())
    {
        const auto& spec = qv::parameterSpecs[(size_t) qv::parameterIndex (row.paramId)];
        const juce::String id (spec.id);
        // Later tests override earlier ones: an id with both Mix and Input ends at 0.5, and a Mix
        // id ending in Range ends at 1.0, not 0.75.
        float f = id.endsWith ("Range") ? 0.75f : 0.25f;
        if (id.contains ("Mix"))
            f = 1.0f;
        if (id.contains ("Input") || id.contains ("Output"))
            f = 0.5f;
        // The fraction maps linearly into the spec's range, so 0.25 of a 0..20 range stores 5.
        qv::storeSetting (*tape, row, spec.minValue + f * (spec.maxValue - spec.minValue));
    }
    tape->prepare ({ rate, (juce::uint32) block, 2 });

    // One second of noise, made once.
    std::vector<std::array<float, 2>> noise ((size_t) rate);
    juce::Random r (1);
    for (auto& frame : noise)
        for (auto& x : frame)
            x = (r.nextFloat() - 0.5f) * 0.5f;

    // Slice and refresh positions wrap at different periods, so their phases drift apart: frame
    // 30000 sits at 3000 in the slice and 6000 in the refresh period.
    const int sliceLength = 9000, refreshPeriod = 24000;
    int pos = 0;
    size_t offset = 0;
    float frames[block][2];
    std::array<qv::FramePosition, block> positions;
    for (auto _ : state)
    {
        // Wraps before a block would run past the second of noise. Since 48000 is not a multiple
        // of 512, the last 384 frames are never read.
        if (offset + block > noise.size())
            offset = 0;
        for (int i = 0; i < block; ++i, ++pos)
        {
            frames[i][0] = noise[offset + (size_t) i][0];
            frames[i][1] = noise[offset + (size_t) i][1];
            positions[(size_t) i] = qv::FramePosition::at (pos % sliceLength, sliceLength, pos % refreshPeriod, refreshPeriod);
        }
        offset += block;
        // Eight calls of 64 frames each work in place on the frame array, each with its matching
        // slice of positions.
        for (int start = 0; start < block; start += run)
            qv::processFrames (*tape, std::span<float[2]> (frames + start, run),
                               std::span<const qv::FramePosition> (positions.data() + start, run), 2);
        benchmark::DoNotOptimize (frames);
    }
    const double done = (double) state.iterations() * block;
    state.SetItemsProcessed ((int64_t) done);
    state.counters["time_per_frame"] = benchmark::Counter (done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_TapeSimRuns)->Name ("ModuleRun/14_tapesim")->Unit (benchmark::kMicrosecond);

} // namespace
