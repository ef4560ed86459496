/*
 * Sends crafted documents through both roads into the processor, the host state block and a preset
 * file loaded by a PresetManager in a temporary home folder. Each case either leaves every value,
 * every notification and the preset name unchanged, or loads exactly the source's values with the
 * listed changes. After each case the save must name each parameter once and must come back
 * unchanged through another load and save. The second test uses a parameter listener to check that
 * the engine's module flags are only updated after the whole document has been applied.
 */
#include "TestHelpers.h"

#include "core/PresetManager.h"
#include "params/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

using qvtest::blobOf;
using qvtest::ChangeCounter;
using qvtest::loadState;
using qvtest::saveState;
using qvtest::setPlain;
using qvtest::textOf;
using qvtest::allValues;
using qvtest::valueOf;
using qvtest::withValueText;

// The default in plain units, as the parameter holds it once set through it.
float storedDefault (HLQuaverraAudioProcessor& p, const char* id)
{
    auto* param = p.apvts.getParameter (id);
    return param->convertFrom0to1 (param->getDefaultValue());
}

int countOf (const std::string& s, const std::string& what)
{
    int n = 0;
    // Counts overlapping matches, since the search resumes one character after each match.
    for (size_t i = s.find (what); i != std::string::npos; i = s.find (what, i + 1))
        ++n;
    return n;
}

std::string insertedBefore (std::string text, const std::string& before, const std::string& insertion)
{
    // Inserts before the first match of before, which is expected to occur in the text.
    return text.insert (text.find (before), insertion);
}

/** A document read through one of the two roads a user's data takes into the processor. */
enum class Road
{
    hostState,
    presetFile
};

/** A processor with a preset manager in a temporary home, and one way to load and save per road. */
class HostileDocuments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The home folder must exist before a preset manager is created for the rig's processor.
        ASSERT_TRUE (home.folder.isDirectory());
        manager = createPresetManager (processor());
    }

    // Drops the manager before the rig and home folder go.
    void TearDown() override { manager.reset(); }

    HLQuaverraAudioProcessor& processor() { return *rig.processor; }

    void load (Road road, const std::string& bytes)
    {
        // The preset-file road writes the raw bytes into Case.qv2p and loads that file through the
        // manager; a failed write ends the calling test through the ASSERT.
        if (road == Road::hostState)
            loadState (processor(), blobOf (bytes));
        else
        {
            const auto file = home.presetFolder().getChildFile ("Case.qv2p");
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
            manager->loadPresetFile (file);
        }
    }

    /** The bytes each road saves: a host block, or a preset file. */
    std::string save (Road road)
    {
        if (road == Road::hostState)
            return textOf (saveState (processor()));
        // The preset-file road saves to a separate Saved.qv2p and reads the text back.
        const auto file = home.presetFolder().getChildFile ("Saved.qv2p");
        manager->savePresetFile (file);
        return file.loadFileAsString().toStdString();
    }

    qvtest::TemporaryHome home;
    qvtest::ProcessorRig rig;
    std::unique_ptr<PresetManager> manager;
};

//==============================================================================
TEST_F (HostileDocuments, EachReturnsAndChangesNothingOrExactlyItsValidValues)
{
    // The document every case starts from: a whole state with some values away from their defaults.
    HLQuaverraAudioProcessor source;
    setPlain (source, qv::ParamID::gateMix, 50.0f);
    setPlain (source, qv::ParamID::gateThreshold, -20.0f);
    setPlain (source, qv::ParamID::lopassFreq, 2000.0f);
    setPlain (source, qv::ParamID::stutterTimeBpm, 3.0f);
    const auto base = textOf (saveState (source));
    const auto sourceValues = allValues (source);

    // A root element whose closing tag name is n copies of one byte.
    const auto invalidTail = [] (size_t n) { return "<PARAMETERS></" + std::string (n, '\xF0') + ">"; };
    std::string manyLines;
    for (int i = 0; i < 30000; ++i)
        manyLines += "\r\n  <PARAM id=\"mix\" value=\"" + std::to_string (i % 100) + ".0\"/>";
    const auto defaultOf = [&source] (const char* id) { return storedDefault (source, id); };

    struct Case
    {
        const char* name;
        std::string bytes;
        bool loads;
        // Parameters whose expected value differs from the source's once the case loads.
        std::map<std::string, float> differences {}; // from the source's values, when it loads
    };
    const std::vector<Case> cases {
        { "processing instruction inside the root", "<PARAMETERS><?a?>b</PARAMETERS>", false },
        { "processing instruction between elements", insertedBefore (base, "<PARAM id=\"gateMix\"", "<?a?>"), false },
        { "document type inside the root", insertedBefore (base, "<PARAM ", "<!DOCTYPE PARAMETERS>"), false },
        { "invalid UTF-8 in a closing tag", invalidTail (40), false },
        { "2 MB of invalid UTF-8", invalidTail (2000000), false },
        { "invalid UTF-8 inside a value", withValueText (base, "gateMix", "50.\x9D"), false },
        { "overlong UTF-8 inside a value", withValueText (base, "gateMix", "\xC0\xB5\xC0\xB0"), false },
        { "a surrogate written as UTF-8", withValueText (base, "gateMix", "50\xED\xA0\x80"), false },
        { "duplicate attribute",
          withValueText (base, "gateMix", "50.0\" value=\"0.0"), false },
        { "duplicate id attribute",
          withValueText (base, "gateMix", "50.0\" id=\"gateThreshold"), false },
        { "end tag of another name", base.substr (0, base.rfind ("</PARAMETERS>")) + "</PARAMETER>", false },
        { "overflowing exponents take the defaults",
          withValueText (withValueText (withValueText (base, "gateMix", "0e9999999999"), "gateThreshold", "0e400"),
                         "lopassFreq", "-0e400"),
          true,
          { { "gateMix", defaultOf (qv::ParamID::gateMix) },
            { "gateThreshold", defaultOf (qv::ParamID::gateThreshold) },
            { "lopassFreq", defaultOf (qv::ParamID::lopassFreq) } } },
        { "a parameter named twice: the last one wins",
          insertedBefore (base, "</PARAMETERS>", "<PARAM id=\"gateMix\" value=\"20.0\"/>"), true,
          { { "gateMix", 20.0f } } },
        { "30,000 PARAM lines in under 1 MiB", insertedBefore (base, "</PARAMETERS>", manyLines), true,
          { { "mix", 99.0f } } },
        { "UTF-8 byte-order mark", std::string ("\xEF\xBB\xBF").append (base), true },
    };

    for (const auto road : { Road::hostState, Road::presetFile })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (road == Road::hostState ? "host state: " : "preset file: ") + c.name);

            for (const auto& spec : qv::parameterSpecs)
                setPlain (processor(), spec.id, storedDefault (processor(), spec.id));
            setPlain (processor(), qv::ParamID::gateMix, 70.0f);
            manager->setCurrentPresetName ("Before");
            const auto before = allValues (processor());

            ChangeCounter counter (processor());
            load (road, c.bytes);

            if (! c.loads)
            {
                // A refused document sends no notification, changes no value and leaves the preset
                // name unchanged.
                EXPECT_EQ (counter.changes, 0);
                EXPECT_EQ (allValues (processor()), before);
                EXPECT_EQ (manager->getCurrentPresetName(), "Before");
            }
            else
            {
                // The source's values, with each listed difference replacing its parameter's
                // entry.
                auto expected = sourceValues;
                for (const auto& [id, value] : c.differences)
                    expected[(size_t) qv::parameterIndex (id)] = value;
                EXPECT_EQ (allValues (processor()), expected);
            }

            // What plays is what is saved, once per parameter, and saving again after reading
            // the save back gives the same bytes.
            const auto saved = save (road);
            for (const auto& spec : qv::parameterSpecs)
                EXPECT_EQ (countOf (saved, std::string ("\"") + spec.id + "\""), 1) << spec.id;
            const auto playing = allValues (processor());
            load (road, saved);
            EXPECT_EQ (allValues (processor()), playing);
            EXPECT_EQ (save (road), saved);
        }
    }
}

TEST_F (HostileDocuments, ADocumentPushesTheEngineOnceAtItsEnd)
{
    // gateMix comes before lopassMix in the document; each switches its module on when pushed.
    HLQuaverraAudioProcessor source;
    setPlain (source, qv::ParamID::gateMix, 50.0f);
    setPlain (source, qv::ParamID::lopassMix, 50.0f);
    const auto text = textOf (saveState (source));

    auto& engine = processor().engine;
    // The modules that the two mix parameters belong to.
    const int gate = engine.moduleOfParameter ((int) qv::ParamIndex::gateMix);
    const int lopass = engine.moduleOfParameter ((int) qv::ParamIndex::lopassMix);

    /** Records, when lopassMix changes, whether the gate module already runs. */
    struct Probe : juce::AudioProcessorValueTreeState::Listener
    {
        explicit Probe (qv::StutterEngine& e, int m) : engine (e), module (m) {}
        // Called for each lopassMix change, recording whether the gate module is active at that
        // moment.
        void parameterChanged (const juce::String&, float) override { gateOn.push_back (engine.isModuleActive (module)); }
        qv::StutterEngine& engine;
        int module;
        std::vector<bool> gateOn;
    };

    for (const auto road : { Road::hostState, Road::presetFile })
    {
        SCOPED_TRACE (road == Road::hostState ? "host state" : "preset file");
        // Both mixes at 0 and the flags updated, so both modules start out inactive.
        setPlain (processor(), qv::ParamID::gateMix, 0.0f);
        setPlain (processor(), qv::ParamID::lopassMix, 0.0f);
        engine.updateModuleFlags();
        ASSERT_FALSE (engine.isModuleActive (gate));
        ASSERT_FALSE (engine.isModuleActive (lopass));

        Probe probe (engine, gate);
        processor().apvts.addParameterListener (qv::ParamID::lopassMix, &probe);
        load (road, text);
        processor().apvts.removeParameterListener (qv::ParamID::lopassMix, &probe);

        // Exactly one lopassMix change, during which the gate is still off even though gateMix
        // comes earlier in the document.
        EXPECT_EQ (probe.gateOn, std::vector<bool> { false }) << "no push while the document is applied";
        // Both modules are on once the load has finished.
        EXPECT_TRUE (engine.isModuleActive (gate)) << "one push at its end";
        EXPECT_TRUE (engine.isModuleActive (lopass));
    }
}

} // namespace
