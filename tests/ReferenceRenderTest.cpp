// Full renders of every factory preset, the defaults and the all-modules sweep, compared sample by
// sample with renders made earlier (scripts/render-reference.sh). Both tests skip unless asked:
//   QV_REFERENCE_WRITE=dir  writes the renders into dir;
//   QV_REFERENCE_DIR=dir    compares against the renders in dir (within 1e-4);
//   QV_REFERENCE_FILTER=s   keeps only the cases whose name contains s.
#include "TestHelpers.h"

#include "core/PresetManager.h"
#include "engine/modules/PlatformRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

constexpr float tolerance = 1.0e-4f;
constexpr double seconds = 2.0;
constexpr int blockSize = 512;

juce::String environment (const char* name)
{
    return juce::SystemStats::getEnvironmentVariable (name, {});
}

/** Fixed white noise, a different sequence on each channel. */
juce::AudioBuffer<float> noiseSignal (int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    juce::Random random (20240611);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
    return b;
}

/** A fixed drum-like loop at 120 BPM: a falling-pitch kick on the beats, a noise snare on the
    off-beats and short hats on the eighths, slightly different per channel. */
juce::AudioBuffer<float> drumSignal (int samples, double rate)
{
    juce::AudioBuffer<float> b (2, samples);
    b.clear();
    juce::Random random (77);
    const int beat = (int) (rate * 0.5);
    const double twoPi = juce::MathConstants<double>::twoPi;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
        {
            const double tKick = (i % beat) / rate;
            const double tSnare = ((i + beat / 2) % beat) / rate;
            const double tHat = (i % (beat / 2)) / rate;
            double phase = twoPi * (50.0 * tKick + 60.0 * (1.0 - std::exp (-tKick * 30.0)));
            double v = 0.8 * std::sin (phase) * std::exp (-tKick * 8.0);
            const double n = random.nextDouble() * 2.0 - 1.0;
            v += (0.4 + 0.05 * c) * n * std::exp (-tSnare * 20.0);
            v += 0.15 * n * std::exp (-tHat * 120.0);
            b.setSample (c, i, (float) v);
        }
    return b;
}

/** Every sweepable setting a quarter up its range with its end three quarters up, mixes half
    way, gains in the middle: all 24 modules on and sweeping. */
void setAllModulesSweeping (HLQuaverraAudioProcessor& processor)
{
    for (int i = (int) qv::ParamIndex::gateFollow; i < qv::numParameters; ++i)
    {
        const auto& spec = qv::parameterSpecs[(size_t) i];
        if (spec.kind == qv::ParamKind::follow)
            continue;
        const juce::String id (spec.id);
        float f = id.endsWith ("Range") ? 0.75f : 0.25f;
        if (id.contains ("Mix"))
            f = 0.5f;
        if (id.contains ("Input") || id.contains ("Output"))
            f = 0.5f;
        auto* p = processor.apvts.getParameter (spec.id);
        p->setValueNotifyingHost (p->convertTo0to1 (spec.minValue + f * (spec.maxValue - spec.minValue)));
    }
}

struct RenderCase
{
    juce::String name;
    int preset; // -1 defaults, -2 all modules sweeping, else a factory preset
    bool drums;
    double rate;
    int solo = -1; // a chain index: every other module is switched off, to see one module on its own
};

/** The follow parameter IDs of the modules in chain order. */
std::vector<const char*> followIds()
{
    std::vector<const char*> ids;
    qv::forEachModuleType ([&]<typename M> (std::type_identity<M>) { ids.push_back (M::followId); });
    return ids;
}

/** For each module in chain order, the factory presets that play it: it follows the slice or
    the cycle and some setting that switches it on has left its default. */
std::vector<std::vector<int>> presetsUsingEachModule()
{
    const auto ids = followIds();
    std::vector<std::vector<int>> users (ids.size());
    HLQuaverraAudioProcessor processor;
    PresetManager presets (processor);
    for (int preset = 0; preset < 110; ++preset)
    {
        presets.loadFactoryPreset (preset);
        for (size_t m = 0; m < ids.size(); ++m)
            if (processor.apvts.getRawParameterValue (ids[m])->load() < 1.5f
                && ! processor.engine.isModuleNeutral ((int) m))
                users[m].push_back (preset);
    }
    return users;
}

std::vector<RenderCase> renderCases()
{
    std::vector<RenderCase> cases;
    for (double rate : { 44100.0, 96000.0 })
        for (bool drums : { false, true })
            for (int preset = -2; preset < 110; ++preset)
            {
                const juce::String config = preset == -1   ? juce::String ("defaults")
                                            : preset == -2 ? juce::String ("sweep")
                                                           : "preset" + juce::String (preset).paddedLeft ('0', 3);
                cases.push_back ({ config + (drums ? "-drums-" : "-noise-") + juce::String ((int) rate), preset, drums,
                                   rate });
            }
    return cases;
}

/** Each module on its own, with the settings of the sweep and of every preset that uses it: a
    difference here belongs to that module alone, where a full chain may magnify a module's
    last-bit rounding through a quantiser or gate downstream. */
std::vector<RenderCase> soloCases()
{
    const auto ids = followIds();
    const auto users = presetsUsingEachModule();
    std::vector<RenderCase> cases;
    for (int m = 0; m < (int) ids.size(); ++m)
    {
        std::vector<int> configs { -2 };
        configs.insert (configs.end(), users[(size_t) m].begin(), users[(size_t) m].end());
        const auto module = juce::String (ids[(size_t) m]).upToFirstOccurrenceOf ("Follow", false, false);
        for (double rate : { 44100.0, 96000.0 })
            for (bool drums : { false, true })
                for (int preset : configs)
                {
                    const juce::String config = preset == -2 ? juce::String ("sweep")
                                                             : "preset" + juce::String (preset).paddedLeft ('0', 3);
                    cases.push_back ({ "solo_" + module + "_" + config + (drums ? "-drums-" : "-noise-")
                                           + juce::String ((int) rate),
                                       preset, drums, rate, m });
                }
    }
    return cases;
}

/** Every case, or those whose name contains QV_REFERENCE_FILTER (say "solo_chorus" or "-96000"). */
std::vector<RenderCase> selectedCases()
{
    const auto filter = juce::SystemStats::getEnvironmentVariable ("QV_REFERENCE_FILTER", {});
    std::vector<RenderCase> cases;
    for (auto& list : { renderCases(), soloCases() })
        for (const auto& rc : list)
            if (filter.isEmpty() || rc.name.contains (filter))
                cases.push_back (rc);
    return cases;
}

/** Renders one case through a fresh processor with a playing play head, from fixed random seeds. */
juce::AudioBuffer<float> render (const RenderCase& rc)
{
    qvtest::ProcessorRig rig (rc.rate, blockSize);
    if (rc.preset >= 0)
    {
        PresetManager presets (*rig.processor);
        presets.loadFactoryPreset (rc.preset);
    }
    else if (rc.preset == -2)
    {
        setAllModulesSweeping (*rig.processor);
    }
    if (rc.solo >= 0)
    {
        const auto ids = followIds();
        for (int m = 0; m < (int) ids.size(); ++m)
            if (m != rc.solo)
                rig.set (ids[(size_t) m], 2.0f);
    }
    rig.processor->prepareToPlay (rc.rate, blockSize);

    qv::seedPlatformRand (1);
    rig.processor->engine.module<qv::VinylModule>().random.setSeed (1);

    const int samples = (int) (seconds * rc.rate);
    auto signal = rc.drums ? drumSignal (samples, rc.rate) : noiseSignal (samples);
    rig.run (signal, blockSize);
    return signal;
}

juce::File renderFile (const juce::String& dir, const RenderCase& rc)
{
    return juce::File (dir).getChildFile (rc.name + ".f32");
}

/** Keeps the preset manager's folder out of the real home while presets load. */
struct TemporaryHome
{
    TemporaryHome()
    {
        EXPECT_TRUE (home.getFile().createDirectory());
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    }
    ~TemporaryHome()
    {
        setenv ("HOME", oldHome.toRawUTF8(), 1);
        home.getFile().deleteRecursively();
    }
    juce::TemporaryFile home;
    juce::String oldHome = environment ("HOME");
};

TEST (ReferenceRender, WritesRenders)
{
    const auto dir = environment ("QV_REFERENCE_WRITE");
    if (dir.isEmpty())
        GTEST_SKIP() << "set QV_REFERENCE_WRITE to a folder to write reference renders";
    ASSERT_TRUE (juce::File (dir).createDirectory());

    TemporaryHome home;
    for (const auto& rc : selectedCases())
    {
        const auto out = render (rc);
        juce::MemoryBlock data;
        for (int c = 0; c < out.getNumChannels(); ++c)
            data.append (out.getReadPointer (c), sizeof (float) * (size_t) out.getNumSamples());
        ASSERT_TRUE (renderFile (dir, rc).replaceWithData (data.getData(), data.getSize())) << rc.name;
    }
}

TEST (ReferenceRender, MatchesReferenceSampleBySample)
{
    const auto dir = environment ("QV_REFERENCE_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set QV_REFERENCE_DIR to a folder written by scripts/render-reference.sh";

    TemporaryHome home;
    float worst = 0.0f;
    juce::String worstCase;
    std::map<juce::String, float> worstPerConfig;
    for (const auto& rc : selectedCases())
    {
        SCOPED_TRACE (rc.name.toStdString());
        juce::MemoryBlock reference;
        ASSERT_TRUE (renderFile (dir, rc).loadFileAsData (reference)) << "missing reference render";
        const auto out = render (rc);
        const int n = out.getNumSamples();
        ASSERT_EQ (reference.getSize(), sizeof (float) * (size_t) (n * out.getNumChannels()));

        const auto* ref = static_cast<const float*> (reference.getData());
        float largest = 0.0f;
        int at = -1;
        for (int c = 0; c < out.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
            {
                const float r = ref[c * n + i], y = out.getSample (c, i);
                const float d = std::isfinite (r) && std::isfinite (y) ? std::abs (r - y)
                                                                       : (std::isnan (r) && std::isnan (y) ? 0.0f : 1.0f);
                if (d > largest)
                {
                    largest = d;
                    at = c * n + i;
                }
            }
        EXPECT_LE (largest, tolerance) << "largest difference at channel " << at / n << " frame " << at % n;
        if (largest > worst)
        {
            worst = largest;
            worstCase = rc.name;
        }
        // Solo renders are summed up per module, the others per preset.
        const auto config = rc.name.upToFirstOccurrenceOf ("-", false, false);
        auto& w = worstPerConfig[rc.solo >= 0 ? config.upToLastOccurrenceOf ("_", false, false) : config];
        w = std::max (w, largest);
    }

    std::cout << "[ reference ] largest difference " << worst << " in " << worstCase << "\n";
    for (const auto& [config, w] : worstPerConfig)
        if (w > 0.0f)
            std::cout << "[ reference ] " << config << ": " << w << "\n";
}

} // namespace
