// The plug-in at its defaults, each module's cost with its sweep running, the whole chain, and the framework's stock
// processors doing comparable work, in one binary so the ratios read off one run.
#include "params/ParameterIds.h"
#include "core/PluginProcessor.h"
#include "core/PresetManager.h"
#include "engine/ModuleChain.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>

namespace
{

constexpr double rate = 48000.0;
constexpr int block = 512;

const qv::ParameterSpec& specOf (const char* id)
{
    return qv::parameterSpecs[(size_t) qv::parameterIndex (id)];
}

/** A setting a quarter of the way up its range, its Range companion three quarters (so it
    sweeps), gains at the middle, mix at the given fraction. */
float benchValue (const qv::ParameterSpec& spec, float mixFraction)
{
    const juce::String id (spec.id);
    float f = id.endsWith ("Range") ? 0.75f : 0.25f;
    if (id.contains ("Mix"))
        f = mixFraction;
    if (id.contains ("Input") || id.contains ("Output"))
        f = 0.5f;
    return spec.minValue + f * (spec.maxValue - spec.minValue);
}

/** Every setting sweeping as benchValue says, mix at 100. */
template <typename M>
void sweepSettings (M& m)
{
    for (const auto& row : M::settingRows())
    {
        qv::storeSetting (m, row, benchValue (specOf (row.paramId), 1.0f));
    }
}

/** Every setting at a quarter of its range with its Range companion beside it (nothing sweeps),
    gains at the middle, mix at 100. */
template <typename M>
void standingSettings (M& m)
{
    for (const auto& row : M::settingRows())
    {
        const juce::String id (row.paramId);
        const auto& spec = specOf (id.endsWith ("Range") ? id.dropLastCharacters (5).toRawUTF8() : row.paramId);
        qv::storeSetting (m, row, benchValue (spec, 1.0f));
    }
}

/** One second of stereo noise, made once: the timed loops only copy blocks out of it. */
const juce::AudioBuffer<float>& noise()
{
    static const juce::AudioBuffer<float> signal = [] {
        juce::AudioBuffer<float> b (2, (int) rate);
        juce::Random r (1);
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, (r.nextFloat() - 0.5f) * 0.5f);
        return b;
    }();
    return signal;
}

/** Copies the next block of the prepared noise into the buffer (a few hundred nanoseconds a block). */
void nextNoiseBlock (juce::AudioBuffer<float>& b, int& offset)
{
    const auto& source = noise();
    if (offset + b.getNumSamples() > source.getNumSamples())
        offset = 0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        b.copyFrom (c, 0, source, c % source.getNumChannels(), offset, b.getNumSamples());
    offset += b.getNumSamples();
}

void reportRate (benchmark::State& state, double sampleRate = rate)
{
    const double frames = (double) state.iterations() * block;
    state.SetItemsProcessed ((int64_t) frames);
    // Seconds per stereo frame (printed with an SI prefix, e.g. 52n = 52 ns).
    state.counters["time_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
}

/** A module on the noise at a sample rate, sweeping or not (see registerModuleBenchmarks). */
template <typename M, bool sweeping>
void runModule (benchmark::State& state, double sampleRate)
{
    auto m = std::make_unique<M>();
    if constexpr (sweeping)
        sweepSettings (*m);
    else
        standingSettings (*m);
    m->prepare ({ sampleRate, (juce::uint32) block, 2 });
    juce::AudioBuffer<float> buffer (2, block);
    int offset = 0;
    const int sliceLength = 9000, refreshPeriod = 24000;
    int pos = 0;
    for (auto _ : state)
    {
        nextNoiseBlock (buffer, offset);
        if constexpr (qv::SampleModule<M>)
        {
            // In runs of 64 frames, as the engine hands them over.
            constexpr int run = 64;
            static_assert (block % run == 0);
            float* const* data = buffer.getArrayOfWritePointers();
            float frames[run][2];
            std::array<qv::FramePosition, run> positions;
            for (int start = 0; start < block; start += run)
            {
                for (int k = 0; k < run; ++k, ++pos)
                {
                    frames[k][0] = data[0][start + k];
                    frames[k][1] = data[1][start + k];
                    positions[(size_t) k] = qv::FramePosition::at (pos % sliceLength, sliceLength, pos % refreshPeriod,
                                                                   refreshPeriod);
                }
                qv::processFrames (*m, std::span<float[2]> (frames), std::span<const qv::FramePosition> (positions), 2);
                for (int k = 0; k < run; ++k)
                {
                    data[0][start + k] = frames[k][0];
                    data[1][start + k] = frames[k][1];
                }
            }
        }
        else
        {
            pos += block;
            m->processBlock (buffer, pos % sliceLength, sliceLength, pos % refreshPeriod, refreshPeriod);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRate (state, sampleRate);
}

template <typename M, bool sweeping>
void BM_Module (benchmark::State& state)
{
    runModule<M, sweeping> (state, rate);
}

// The pass filters at 192 kHz, where they design and filter in double precision, sweeping and
// standing (the same slice and cycle lengths in samples as at 48 kHz).
template <typename M, bool sweeping>
void BM_ModuleAt192k (benchmark::State& state)
{
    runModule<M, sweeping> (state, 192000.0);
}
BENCHMARK (BM_ModuleAt192k<qv::LowPassModule, true>)->Name ("ModuleAt192k/lopass")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ModuleAt192k<qv::HighPassModule, true>)->Name ("ModuleAt192k/hipass")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ModuleAt192k<qv::LowPassModule, false>)->Name ("ModuleStandingAt192k/lopass")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ModuleAt192k<qv::HighPassModule, false>)->Name ("ModuleStandingAt192k/hipass")->Unit (benchmark::kMicrosecond);

template <typename... Ms>
void registerModuleBenchmarks (std::type_identity<std::tuple<Ms...>>)
{
    // Module/: every setting sweeping; ModuleStanding/: nothing sweeping.
    int index = 0;
    const auto name = [&index] (const char* kind, const char* followId) {
        return (juce::String (kind) + juce::String (index).paddedLeft ('0', 2) + "_"
                + juce::String (followId).upToFirstOccurrenceOf ("Follow", false, false))
            .toStdString();
    };
    (
        [&] {
            benchmark::RegisterBenchmark (name ("Module/", Ms::followId).c_str(), &BM_Module<Ms, true>)
                ->Unit (benchmark::kMicrosecond);
            benchmark::RegisterBenchmark (name ("ModuleStanding/", Ms::followId).c_str(), &BM_Module<Ms, false>)
                ->Unit (benchmark::kMicrosecond);
            ++index;
        }(),
        ...);
}

class PlayingHead : public juce::AudioPlayHead
{
public:
    juce::int64 time = 0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeInSamples (time);
        info.setIsPlaying (true);
        return info;
    }
};

/** Prepares the processor and times processBlock on noise with the transport playing. */
void runPlaying (benchmark::State& state, HLQuaverraAudioProcessor& processor, bool requireAllModules = false)
{
    PlayingHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, block);
    for (int m = 0; requireAllModules && m < qv::numModules; ++m)
        if (! processor.engine.isModuleActive (m))
            state.SkipWithError ("a module stayed inactive");

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int offset = 0;
    for (auto _ : state)
    {
        nextNoiseBlock (buffer, offset);
        processor.processBlock (buffer, midi);
        head.time += block;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    processor.setPlayHead (nullptr);
    reportRate (state);
}

// processBlock at 48 kHz stereo, 512-sample blocks, transport playing, default settings.
void BM_ProcessBlockDefaults (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    HLQuaverraAudioProcessor processor;
    runPlaying (state, processor);
}
BENCHMARK (BM_ProcessBlockDefaults)->Unit (benchmark::kMicrosecond);

// The whole plug-in with all 24 modules active and sweeping.
void BM_ChainAllModules (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    HLQuaverraAudioProcessor processor;
    for (int i = (int) qv::ParamIndex::gateFollow; i < qv::numParameters; ++i)
    {
        const auto& spec = qv::parameterSpecs[(size_t) i];
        if (spec.kind == qv::ParamKind::follow)
            continue;
        auto* p = processor.apvts.getParameter (spec.id);
        p->setValueNotifyingHost (p->convertTo0to1 (benchValue (spec, 0.5f)));
    }
    runPlaying (state, processor, true);
}
BENCHMARK (BM_ChainAllModules)->Unit (benchmark::kMicrosecond);

// The stutter engine alone at the default settings: no input gain, meters or dry/wet mix.
void BM_EngineDefaults (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    HLQuaverraAudioProcessor processor;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    int offset = 0;
    for (auto _ : state)
    {
        nextNoiseBlock (buffer, offset);
        processor.engine.processEngine (buffer, 120.0f, true);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRate (state);
}
BENCHMARK (BM_EngineDefaults)->Unit (benchmark::kMicrosecond);

/** The follow-ID stems of the modules a processor has switched on, in chain order. */
juce::String activeModules (HLQuaverraAudioProcessor& processor)
{
    juce::StringArray names;
    int index = 0;
    qv::forEachModuleType ([&]<typename M> (std::type_identity<M>) {
        if (processor.engine.isModuleActive (index++))
            names.add (juce::String (M::followId).upToFirstOccurrenceOf ("Follow", false, false));
    });
    return names.joinIntoString (" ");
}

// Every factory preset for two seconds of playing noise, best of three rounds (a shared machine
// preempts now and then): the slowest and the median real-time factor, and the three slowest
// presets' names as the label.
void BM_FactoryPresets (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    // The preset manager makes its folder under the documents folder: keep it out of the real home.
    juce::TemporaryFile home;
    home.getFile().createDirectory();
    const juce::String oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    constexpr int blocksPerPreset = (int) (2.0 * rate / block);
    constexpr int rounds = 3;
    std::vector<std::pair<double, juce::String>> factors;
    std::vector<juce::String> chains;
    for (auto _ : state)
    {
        HLQuaverraAudioProcessor processor;
        PresetManager presets (processor);
        PlayingHead head;
        processor.setPlayHead (&head);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        std::vector<double> best (presets.factoryPresets.size(), 0.0);
        chains.assign (presets.factoryPresets.size(), {});
        for (int round = 0; round < rounds; ++round)
            for (size_t p = 0; p < presets.factoryPresets.size(); ++p)
            {
                presets.loadFactoryPreset ((int) p);
                processor.prepareToPlay (rate, block);
                int offset = 0;
                std::chrono::nanoseconds spent { 0 };
                for (int b = 0; b < blocksPerPreset; ++b)
                {
                    nextNoiseBlock (buffer, offset);
                    const auto start = std::chrono::steady_clock::now();
                    processor.processBlock (buffer, midi);
                    spent += std::chrono::steady_clock::now() - start;
                    head.time += block;
                    benchmark::DoNotOptimize (buffer.getReadPointer (0));
                }
                const double audioSeconds = blocksPerPreset * block / rate;
                best[p] = std::max (best[p], audioSeconds / std::max (1.0e-9, (double) spent.count() * 1.0e-9));
                if (round == 0)
                    chains[p] = activeModules (processor);
            }
        processor.setPlayHead (nullptr);

        factors.clear();
        for (size_t p = 0; p < best.size(); ++p)
            factors.emplace_back (best[p], presets.factoryPresets[p].name + "  [" + chains[p] + "]");
    }
    std::sort (factors.begin(), factors.end());
    if (juce::SystemStats::getEnvironmentVariable ("QV_BENCH_ALL_PRESETS", {}).isNotEmpty())
        for (auto& [factor, name] : factors)
            std::fprintf (stderr, "%sx  %s\n", juce::String (factor, 1).paddedLeft (' ', 8).toRawUTF8(), name.toRawUTF8());
    if (factors.size() >= 3)
    {
        state.counters["slowest_realtime"] = factors.front().first;
        state.counters["median_realtime"] = factors[factors.size() / 2].first;
        state.SetLabel (("slowest: " + factors[0].second + " " + juce::String (factors[0].first, 0) + "x, "
                         + factors[1].second + " " + juce::String (factors[1].first, 0) + "x, " + factors[2].second
                         + " " + juce::String (factors[2].first, 0) + "x")
                            .toStdString());
    }
    setenv ("HOME", oldHome.toRawUTF8(), 1);
    home.getFile().deleteRecursively();
}
// One factory preset on its own (by list index), for profiling the slow ones.
void BM_FactoryPreset (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::TemporaryFile home;
    home.getFile().createDirectory();
    const juce::String oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    {
        HLQuaverraAudioProcessor processor;
        PresetManager presets (processor);
        presets.loadFactoryPreset ((int) state.range (0));
        state.SetLabel (presets.getCurrentPresetName().toStdString());
        runPlaying (state, processor);
    }
    setenv ("HOME", oldHome.toRawUTF8(), 1);
    home.getFile().deleteRecursively();
}
// The three slowest before the speed work: "39-Choppy Tape", "89-Passive Aggressive", "99-Air Bubbles".
BENCHMARK (BM_FactoryPreset)->Arg (38)->Arg (88)->Arg (98)->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_FactoryPresets)->Iterations (1)->Unit (benchmark::kMillisecond);

template <typename Processor>
void BM_Stock (benchmark::State& state)
{
    Processor p;
    p.prepare ({ rate, (juce::uint32) block, 2 });
    if constexpr (std::is_same_v<Processor, juce::dsp::Reverb>)
        p.setParameters ({ 0.7f, 0.5f, 0.33f, 0.4f, 1.0f, 0.0f });
    else if constexpr (std::is_same_v<Processor, juce::dsp::Compressor<float>>)
    {
        p.setThreshold (-20.0f);
        p.setRatio (4.0f);
    }
    else if constexpr (std::is_same_v<Processor, juce::dsp::Limiter<float>>)
        p.setThreshold (-6.0f);
    else
    {
        p.setRate (1.0f);
        p.setDepth (0.5f);
        p.setMix (1.0f);
    }
    juce::AudioBuffer<float> buffer (2, block);
    int offset = 0;
    for (auto _ : state)
    {
        nextNoiseBlock (buffer, offset);
        juce::dsp::AudioBlock<float> audio (buffer);
        p.process (juce::dsp::ProcessContextReplacing<float> (audio));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRate (state);
}
BENCHMARK (BM_Stock<juce::dsp::Chorus<float>>)->Name ("Stock/Chorus")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Stock<juce::dsp::Phaser<float>>)->Name ("Stock/Phaser")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Stock<juce::dsp::Reverb>)->Name ("Stock/Reverb")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Stock<juce::dsp::Compressor<float>>)->Name ("Stock/Compressor")->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Stock<juce::dsp::Limiter<float>>)->Name ("Stock/Limiter")->Unit (benchmark::kMicrosecond);

// One full push of every parameter into the engine, as any parameter change runs it.
void BM_ParameterPush (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    HLQuaverraAudioProcessor processor;
    processor.prepareToPlay (rate, block);
    for (auto _ : state)
        processor.updateEngineParameters();
}
BENCHMARK (BM_ParameterPush)->Unit (benchmark::kMicrosecond);

const bool registered = [] {
    registerModuleBenchmarks (std::type_identity<qv::ModuleChain> {});
    return true;
}();

} // namespace

// Each factory preset that ran under 250x before the speed work, one by one.
BENCHMARK (BM_FactoryPreset)
    ->Arg (10)->Arg (19)->Arg (20)->Arg (27)->Arg (28)->Arg (35)->Arg (42)->Arg (49)->Arg (56)->Arg (57)->Arg (62)
    ->Arg (64)->Arg (65)->Arg (66)->Arg (68)->Arg (70)->Arg (73)->Arg (78)->Arg (79)->Arg (81)->Arg (94)->Arg (101)
    ->Arg (104)
    ->Unit (benchmark::kMicrosecond);
