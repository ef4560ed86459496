/*
 * Tests the preset manager against a processor whose preset folder lies in a temporary home. It
 * covers saving and loading user files, the extension rules for both, refusal of files that cannot
 * be read or are no preset, and stepping through the factory bank. Each test gets a fresh
 * PresetFiles fixture. Most tests record every parameter value before an operation and compare
 * afterwards, and use ChangeCounter to show that a refused operation sent no change notification.
 * Helpers move parameters off their defaults in a repeatable pattern and write raw bytes, so
 * malformed files can be built from a known valid document.
 */
#include "TestHelpers.h"

#include "core/FactoryPresetBank.h"
#include "params/ParameterIds.h"
#include "core/ParameterStateDocument.h"
#include "core/PresetManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace
{

using qvtest::ChangeCounter;
using qvtest::setPlain;
using qvtest::allValues;
using qvtest::valueOf;
using qvtest::withValueText;

/** Moves every parameter away from its default, spread over its range. */
void spreadParameters (HLQuaverraAudioProcessor& p, int seed)
{
    // Each normalised value is 0.05 + 0.9 * ((i*37 + seed*11) mod 101) / 100, so it lies in [0.05,
    // 0.95] and changes with the seed; for i = 0 and seed 1 it is 0.05 + 0.9 * 0.11 = 0.149.
    for (int i = 0; i < qv::numParameters; ++i)
    {
        auto* param = p.apvts.getParameter (qv::parameterSpecs[(size_t) i].id);
        param->setValueNotifyingHost (0.05f + 0.9f * (float) ((i * 37 + seed * 11) % 101) / 100.0f);
    }
}

void resetParameters (HLQuaverraAudioProcessor& p)
{
    // Goes through the host path, so listeners get the same notifications a host change would
    // send.
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue());
}

std::string defaultDocumentText()
{
    // A fresh processor holds every default, and its state is serialised by
    // ParameterStateDocument::toFileText, giving a valid document that the tests edit with
    // withValueText.
    HLQuaverraAudioProcessor fresh;
    return qv::ParameterStateDocument::toFileText (*fresh.apvts.copyState().createXml()).toStdString();
}

void writeBytes (const juce::File& f, const std::string& bytes)
{
    // A failing ASSERT ends only this helper, not the calling test, though gtest still records the
    // failure.
    ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
}

/** A processor and a manager whose documents folder lies in a temporary home. */
class PresetFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (home.isDirectory());
        // The manager is created only after the temporary home is confirmed to exist.
        manager = createPresetManager (processor);
    }

    // Destroys the manager explicitly before the fixture's other members go.
    void TearDown() override { manager.reset(); }

    juce::File folder() const { return temporaryHome.presetFolder(); }

    qvtest::TemporaryHome temporaryHome;
    // Initialised from temporaryHome, which is declared first and so is constructed first;
    // reordering these members would read it before construction.
    const juce::File home = temporaryHome.folder;
    HLQuaverraAudioProcessor processor;
    std::unique_ptr<PresetManager> manager;
};

TEST_F (PresetFiles, ConstructionCreatesTheFolderAndChangesNothing)
{
    EXPECT_TRUE (folder().isDirectory());
    EXPECT_EQ (manager->getPresetFolder(), folder());
    EXPECT_EQ (manager->getCurrentPresetName(), "Default");
    EXPECT_EQ (manager->getCurrentIndex(), -1);
    EXPECT_EQ ((int) manager->factoryPresets.size(), qv::FactoryPresetBank::count());

    // A second manager built for a processor whose stored index is 5 must neither notify nor
    // rewrite that index.
    setPlain (processor, qv::ParamID::currentPresetIndex, 5.0f);
    ChangeCounter counter (processor);
    PresetManager second (processor);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), 5.0f);
}

TEST_F (PresetFiles, SaveThenLoadRestoresEveryParameter)
{
    spreadParameters (processor, 1);
    setPlain (processor, qv::ParamID::currentPresetIndex, 7.0f);
    const auto saved = allValues (processor);

    const auto sub = home.getChildFile ("elsewhere");
    ASSERT_TRUE (sub.createDirectory());
    // The ".old" suffix does not count as the preset extension, so the target appends ".qv2p" to
    // the whole name.
    const auto chosen = sub.getChildFile ("Live Set.old");
    const auto target = PresetManager::saveTargetFor (chosen);
    EXPECT_EQ (target, sub.getChildFile ("Live Set.old.qv2p"));

    // Saving writes to the target rather than the chosen path, and moves the manager's preset
    // folder to the folder of that file.
    manager->savePresetFile (chosen);
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_FALSE (chosen.exists());
    EXPECT_EQ (manager->getCurrentPresetName(), "Live Set.old");
    EXPECT_EQ (manager->getCurrentIndex(), -1);
    EXPECT_EQ (manager->getPresetFolder(), sub);
    EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), 7.0f) << "saving leaves the index";

    const auto text = target.loadFileAsString().toStdString();
    // rfind from position 0 can only match at the start, so the file must begin with the
    // declaration, a blank line in CRLF endings and the first PARAM.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS>\r\n  <PARAM id=", 0), 0u);
    EXPECT_NE (text.find ("<PARAM id=\"currentPresetIndex\" value=\"7.0\"/>"), std::string::npos);

    resetParameters (processor);
    // Resetting both the parameters and the manager first means the load alone must produce every
    // value checked below.
    manager->resetToDefaultPreset();
    manager->loadPresetFile (target);

    const auto loaded = allValues (processor);
    for (int i = 0; i < qv::numParameters; ++i)
    {
        if (i != (int) qv::ParamIndex::currentPresetIndex)
        {
            EXPECT_EQ (loaded[(size_t) i], saved[(size_t) i]) << qv::parameterSpecs[(size_t) i].id;
        }
    }
    // A user file restores every parameter except the preset index, which becomes -1 instead of
    // the saved 7.
    EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), -1.0f);
    EXPECT_EQ (manager->getCurrentPresetName(), "Live Set.old");
    EXPECT_EQ (manager->getCurrentIndex(), -1);
}

TEST_F (PresetFiles, ExtensionRules)
{
    struct SaveCase
    {
        const char* chosen;
        const char* written;
    };
    // Any extension other than .qv2p, matched in any case, stays part of the name and gets .qv2p
    // appended; Bass.QV2P is kept as it is.
    for (const auto& c : { SaveCase { "Bass.txt", "Bass.txt.qv2p" }, SaveCase { "Bass", "Bass.qv2p" },
                           SaveCase { "Bass.QV2P", "Bass.QV2P" }, SaveCase { "Live Set.old", "Live Set.old.qv2p" },
                           SaveCase { "a.b.c", "a.b.c.qv2p" }, SaveCase { "Kick v1.2", "Kick v1.2.qv2p" },
                           SaveCase { "Bass.qv2p.bak", "Bass.qv2p.bak.qv2p" } })
        EXPECT_EQ (PresetManager::saveTargetFor (folder().getChildFile (c.chosen)), folder().getChildFile (c.written))
            << c.chosen;

    // A valid document loads under any case of ".qv2p" and under no other extension.
    setPlain (processor, qv::ParamID::gateMix, 55.0f);
    // The same document, with gateMix at 55, is written under each file name below.
    const auto text = qv::ParameterStateDocument::toFileText (*processor.apvts.copyState().createXml()).toStdString();
    resetParameters (processor);

    struct LoadCase
    {
        const char* file;
        bool loads;
        const char* name;
    };
    for (const auto& c : { LoadCase { "Bass.xml", false, "" }, LoadCase { "Bass", false, "" },
                           LoadCase { "Bass.qv2p.txt", false, "" }, LoadCase { "Bass.QV2P", true, "Bass" },
                           LoadCase { "Lead.qv2p", true, "Lead" } })
    {
        const auto f = folder().getChildFile (c.file);
        writeBytes (f, text);
        // Name and gateMix are reset before each load, so a refused file leaves Before and 0 while
        // an accepted one gives its base name and 55.
        manager->setCurrentPresetName ("Before");
        setPlain (processor, qv::ParamID::gateMix, 0.0f);
        manager->loadPresetFile (f);
        EXPECT_EQ (valueOf (processor, qv::ParamID::gateMix), c.loads ? 55.0f : 0.0f) << c.file;
        EXPECT_EQ (manager->getCurrentPresetName(), c.loads ? juce::String (c.name) : "Before") << c.file;
    }
}

TEST_F (PresetFiles, FailedSaveChangesNothing)
{
    manager->setCurrentPresetName ("Before");
    const auto folderBefore = manager->getPresetFolder();
    using R = PresetManager::SaveResult;
    struct Case
    {
        juce::File chosen;
        R result;
    };
    // Three refusals: a parent folder that does not exist, the folder itself chosen with no file
    // name, and a 251-character name.
    for (const auto& c : { Case { home.getChildFile ("no such folder").getChildFile ("Bass.qv2p"), R::noFolder },
                           Case { folder(), R::noName },
                           Case { folder().getChildFile (juce::String::repeatedString ("n", 251)), R::nameTooLong } })
    {
        SCOPED_TRACE (c.chosen.getFullPathName());
        EXPECT_EQ (manager->savePresetFile (c.chosen), c.result);
        EXPECT_FALSE (PresetManager::saveTargetFor (c.chosen).exists());
        EXPECT_EQ (manager->getCurrentPresetName(), "Before");
        EXPECT_EQ (manager->getCurrentIndex(), -1);
        EXPECT_EQ (manager->getPresetFolder(), folderBefore);
        // A recursive search of the temporary home finds no files, so a refused save leaves no
        // partial or temporary file behind.
        EXPECT_EQ (home.findChildFiles (juce::File::findFiles, true).size(), 0) << "no temporary file left";
    }
}

TEST_F (PresetFiles, UntrustedFilesChangeNothing)
{
    const auto good = defaultDocumentText();
    // Each case edits one value of the default document, so a file differs from the defaults only
    // where a case sets it.
    const auto goodWith = [&good] (const std::string& id, const std::string& v) { return withValueText (good, id, v); };
    const auto other = folder().getChildFile ("Other.qv2p");
    // Other.qv2p is the file that the external entity and external DTD cases point at.
    writeBytes (other, goodWith ("gateMix", "77.0"));

    const auto padded = [] (std::string text, size_t size) {
        // Blanks before the closing tag keep the document valid at any size.
        const auto at = text.find ("</PARAMETERS>");
        // Inserts size minus the current length in blanks; for 1 << 20 the result is exactly
        // 1048576 bytes.
        text.insert (at, size - text.size(), ' ');
        return text;
    };

    std::string deep;
    // 300000 unclosed <a> tags come to 900000 bytes, under the 1 MiB that the first two cases show
    // is accepted, so it is the nesting alone that must be refused.
    for (int i = 0; i < 300000; ++i)
        deep += "<a>";

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        bool loads;
    };
    // Each case builds its file; loads says whether loading must succeed with gateMix at 33.
    const std::vector<Case> cases {
        { "exactly 1 MiB, valid", [&] (const juce::File& f) { writeBytes (f, padded (goodWith ("gateMix", "33.0"), 1 << 20)); }, true },
        { "one byte over 1 MiB", [&] (const juce::File& f) { writeBytes (f, padded (goodWith ("gateMix", "33.0"), (1 << 20) + 1)); }, false },
        { "wrong root element", [&] (const juce::File& f) {
              auto t = goodWith ("gateMix", "33.0");
              t.replace (t.find ("<PARAMETERS>"), 12, "<PRESET>");
              t.replace (t.find ("</PARAMETERS>"), 13, "</PRESET>");
              writeBytes (f, t); }, false },
        { "external entity", [&] (const juce::File& f) {
              writeBytes (f, "<?xml version=\"1.0\"?>\r\n<!DOCTYPE PARAMETERS [<!ENTITY other SYSTEM \""
                                 + other.getFullPathName().toStdString() + "\">]>\r\n<PARAMETERS>&other;"
                                 + goodWith ("gateMix", "33.0").substr (good.find ("<PARAMETERS>") + 12)); }, false },
        { "external DTD", [&] (const juce::File& f) {
              writeBytes (f, "<!DOCTYPE PARAMETERS SYSTEM \"" + other.getFullPathName().toStdString() + "\">"
                                 + goodWith ("gateMix", "33.0").substr (good.find ("<PARAMETERS>"))); }, false },
        { "entity expansion bomb", [&] (const juce::File& f) {
              // Each entity repeats the one before it eight times, so every &d; would expand to 8
              // * 8 * 8 * 8 = 4096 characters.
              writeBytes (f, "<!DOCTYPE PARAMETERS [<!ENTITY a \"xxxxxxxx\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                             "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                             "<PARAMETERS><PARAM id=\"gateMix\" value=\"33.0\" x=\"&d;&d;&d;&d;\"/></PARAMETERS>"); }, false },
        { "deep nesting", [&] (const juce::File& f) { writeBytes (f, "<PARAMETERS>" + deep); }, false },
        { "truncated", [&] (const juce::File& f) {
              const auto t = goodWith ("gateMix", "33.0");
              // Dropping the last 40 bytes removes the end of the document, including its closing
              // tag.
              writeBytes (f, t.substr (0, t.size() - 40)); }, false },
        { "cut inside an element", [&] (const juce::File& f) {
              const auto t = goodWith ("gateMix", "33.0");
              // Keeps the text up to three characters into the first gateMix, so the file ends
              // inside an attribute.
              writeBytes (f, t.substr (0, t.find ("gateMix") + 3)); }, false },
        { "empty file", [&] (const juce::File& f) { ASSERT_TRUE (f.create()); ASSERT_EQ (f.getSize(), 0); }, false }, // replaceWithData would delete it
        { "binary bytes", [&] (const juce::File& f) {
              std::string b;
              for (int i = 0; i < 4096; ++i)
                  b += (char) ((i * 151 + 7) & 0xff);
              writeBytes (f, b); }, false },
        { "link to a device", [&] (const juce::File& f) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true)); }, false },
        { "named pipe", [&] (const juce::File& f) { ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, false },
        { "folder", [&] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, false },
        { "missing file", [&] (const juce::File&) {}, false },
    };
    // Why the rest do not load: what cannot be read at all, and what is read and is no preset.
    const juce::StringArray unreadable { "link to a device", "named pipe", "folder", "missing file" };

    // Each case gets its own caseN.qv2p, so a file left by an earlier case cannot affect a later
    // one.
    int n = 0;
    for (const auto& c : cases)
    {
        const auto f = folder().getChildFile ("case" + juce::String (n++) + ".qv2p");
        c.make (f);

        resetParameters (processor);
        // Index 3 and the name Before make any change by a refused load visible.
        setPlain (processor, qv::ParamID::currentPresetIndex, 3.0f);
        manager->setCurrentPresetName ("Before");
        const auto folderBefore = manager->getPresetFolder();
        const auto before = allValues (processor);

        ChangeCounter counter (processor);
        using R = PresetManager::LoadResult;
        // Expected result: loaded, unreadable for the four cases that give no bytes to parse, and
        // notAPreset for the rest.
        EXPECT_EQ (manager->loadPresetFile (f), c.loads ? R::loaded : unreadable.contains (c.name) ? R::unreadable : R::notAPreset)
            << c.name;

        if (c.loads)
        {
            EXPECT_EQ (valueOf (processor, qv::ParamID::gateMix), 33.0f) << c.name;
            // An accepted load names the preset after the file without its extension, for example
            // case0.
            EXPECT_EQ (manager->getCurrentPresetName(), f.getFileNameWithoutExtension()) << c.name;
            continue;
        }
        // A refused load must send no notification at all, not merely end with the same values.
        EXPECT_EQ (counter.changes, 0) << c.name;
        EXPECT_EQ (allValues (processor), before) << c.name;
        EXPECT_EQ (manager->getCurrentPresetName(), "Before") << c.name;
        EXPECT_EQ (manager->getCurrentIndex(), -1) << c.name;
        EXPECT_EQ (manager->getPresetFolder(), folderBefore) << c.name;
    }
}

TEST_F (PresetFiles, NonFiniteValuesNeverReachAParameter)
{
    // Every value of the file is no finite number: each counts as missing, so the parameters
    // take their defaults, which a processor at its defaults already holds.
    auto text = defaultDocumentText();
    int i = 0;
    for (const auto& spec : qv::parameterSpecs)
        text = withValueText (text, spec.id, (i++ % 3 == 0) ? "nan" : (i % 3 == 1 ? "inf" : "-1e999"));
    // The file differs from the default document only in these non-finite value texts.
    const auto f = folder().getChildFile ("Broken.qv2p");
    writeBytes (f, text);

    const auto before = allValues (processor);
    manager->loadPresetFile (f);
    EXPECT_EQ (allValues (processor), before);

    // A parameter away from its default returns to it rather than taking the bad value.
    setPlain (processor, qv::ParamID::gateThreshold, -6.0f);
    setPlain (processor, qv::ParamID::lopassFreq, 200.0f);
    manager->loadPresetFile (f);
    EXPECT_EQ (allValues (processor), before);
    // No parameter holds NaN or infinity after either load.
    for (const auto v : allValues (processor))
        EXPECT_TRUE (std::isfinite (v));
}

TEST_F (PresetFiles, ResetToDefaultKeepsTheSound)
{
    spreadParameters (processor, 2);
    const auto before = allValues (processor);
    manager->setCurrentPresetName ("Something");
    ChangeCounter counter (processor);
    // Only the name and index change; the spread values stay and no notification is sent.
    manager->resetToDefaultPreset();
    EXPECT_EQ (manager->getCurrentPresetName(), "Default");
    EXPECT_EQ (manager->getCurrentIndex(), -1);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (allValues (processor), before);
}

//==============================================================================
TEST_F (PresetFiles, OutOfRangeFactoryIndicesChangeNothing)
{
    const int count = qv::FactoryPresetBank::count();
    setPlain (processor, qv::ParamID::currentPresetIndex, 4.0f);
    const auto before = allValues (processor);
    ChangeCounter counter (processor);
    // Covers one step past each end and the int extremes; none may change a parameter, the name or
    // the index.
    for (const int index : { -1, count, count + 1, INT_MAX, INT_MIN })
    {
        manager->loadFactoryPreset (index);
        EXPECT_EQ (manager->getCurrentPresetName(), "Default") << index;
        EXPECT_EQ (manager->getCurrentIndex(), -1) << index;
    }
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (allValues (processor), before);
}

TEST_F (PresetFiles, NextAndPreviousStepThroughTheBank)
{
    const int count = qv::FactoryPresetBank::count();
    if (count < 2)
        GTEST_SKIP() << "the factory bank holds " << count << " presets";

    const auto names = manager->getFactoryPresetNames();
    ASSERT_EQ (names.size(), count);
    const juce::String last = names[count - 1];

    enum class Op { next, previous, load };
    struct Step
    {
        const char* what;
        Op op;
        int index; // for load
        juce::String name;
        int currentIndex;
        float parameter;
    };
    // Each row is one call, followed by the name, index and currentPresetIndex value expected
    // after it. Stepping past either end goes to Default without touching parameters, so
    // currentPresetIndex keeps its last value. Next from Default starts at the first preset, and
    // previous at Default stays there.
    const std::vector<Step> steps {
        { "next from Default", Op::next, 0, names[0], 0, 0.0f },
        { "next", Op::next, 0, names[1], 1, 1.0f },
        { "previous", Op::previous, 0, names[0], 0, 0.0f },
        { "previous at the first", Op::previous, 0, "Default", -1, 0.0f },
        { "previous at Default", Op::previous, 0, "Default", -1, 0.0f },
        { "next after Default", Op::next, 0, names[0], 0, 0.0f },
        { "load the last", Op::load, count - 1, last, count - 1, (float) (count - 1) },
        { "out of range above", Op::load, count, last, count - 1, (float) (count - 1) },
        { "out of range below", Op::load, -1, last, count - 1, (float) (count - 1) },
        { "next at the last", Op::next, 0, "Default", -1, (float) (count - 1) },
        { "next from Default again", Op::next, 0, names[0], 0, 0.0f },
        { "load the last again", Op::load, count - 1, last, count - 1, (float) (count - 1) },
        { "previous from the last", Op::previous, 0, names[count - 2], count - 2, (float) (count - 2) },
    };

    for (const auto& s : steps)
    {
        const auto before = allValues (processor);
        if (s.op == Op::next)
            manager->loadNextPreset();
        else if (s.op == Op::previous)
            manager->loadPreviousPreset();
        else
            manager->loadFactoryPreset (s.index);

        EXPECT_EQ (manager->getCurrentPresetName(), s.name) << s.what;
        EXPECT_EQ (manager->getCurrentIndex(), s.currentIndex) << s.what;
        EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), s.parameter) << s.what;
        // Steps that land on Default, and out-of-range loads, must leave every parameter as it
        // was.
        if (s.name == "Default" || (s.op == Op::load && (s.index < 0 || s.index >= count)))
        {
            EXPECT_EQ (allValues (processor), before) << s.what << ": the sound stays";
        }
    }
}

TEST_F (PresetFiles, FactoryLoadSetsEveryParameterFromItsText)
{
    // Presets 1..77 lack currentPresetIndex, 78..110 end with it; either way the tree ends up
    // with the other 277 in sorted order and currentPresetIndex last.
    if (qv::FactoryPresetBank::count() < 110)
        GTEST_SKIP() << "the factory bank holds " << qv::FactoryPresetBank::count() << " presets";

    // Indices 76 and 77 lie on either side of the point where the texts start to carry
    // currentPresetIndex.
    for (const int index : { 0, 19, 38, 76, 77, 92, 105, 109 })
    {
        SCOPED_TRACE (qv::FactoryPresetBank::name (index));
        // Spreading with a seed that changes with the index first means every checked value must
        // come from the preset, not from the state before.
        spreadParameters (processor, index);
        manager->loadFactoryPreset (index);

        std::vector<std::string> order;
        for (const auto& child : processor.apvts.copyState())
            order.push_back (child["id"].toString().toStdString());
        // 278 children: the 277 parameters that the text sets, plus currentPresetIndex.
        ASSERT_EQ (order.size(), 278u);
        EXPECT_EQ (order.back(), qv::ParamID::currentPresetIndex);
        EXPECT_TRUE (std::is_sorted (order.begin(), order.end() - 1));

        const auto text = juce::String::fromUTF8 (qv::FactoryPresetBank::text (index), (int) qv::FactoryPresetBank::size (index));
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        int checked = 0;
        for (auto* element : xml->getChildIterator())
        {
            const auto id = element->getStringAttribute ("id");
            if (id == qv::ParamID::currentPresetIndex)
                continue;
            auto* param = processor.apvts.getParameter (id);
            ASSERT_NE (param, nullptr) << id;
            const float written = (float) element->getDoubleAttribute ("value");
            // The expected value is the written one taken through the parameter's normalised range
            // and back, so clamping or snapping by the range is allowed and nothing else.
            EXPECT_EQ (valueOf (processor, id.toRawUTF8()), param->convertFrom0to1 (param->convertTo0to1 (written))) << id;
            ++checked;
        }
        EXPECT_EQ (checked, 277);
        // After loading, the index holds the requested one.
        EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), (float) index);
    }
}

TEST_F (PresetFiles, FactoryIndexOverridesTheTextsOwn)
{
    // "93-Presence Bliss" carries currentPresetIndex 90 in its text.
    if (qv::FactoryPresetBank::count() <= 92)
        GTEST_SKIP() << "the factory bank holds " << qv::FactoryPresetBank::count() << " presets";

    manager->loadFactoryPreset (92);
    EXPECT_EQ (manager->getCurrentPresetName(), "93-Presence Bliss");
    EXPECT_EQ (manager->getCurrentIndex(), 92);
    EXPECT_EQ (valueOf (processor, qv::ParamID::currentPresetIndex), 92.0f);
}

} // namespace
