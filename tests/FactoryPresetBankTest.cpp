/*
 * Checks the built-in preset bank against the plug-in itself. A Parameters helper builds a real
 * processor and indexes its ranged parameters by ID, so stored values and defaults are judged
 * through the same clamping and step snapping that a load applies. elementsOf parses one preset's
 * text into id/value pairs in document order. moduleOf and pageOfModule map a parameter ID to its
 * module and editor page. The tests cover the names and out-of-range lookups, the exact byte
 * layout of each document, design rules across the whole bank, and the full contents of a few
 * listed presets.
 */
#include "TestHelpers.h"

#include "core/FactoryPresetBank.h"
#include "params/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace bank = qv::FactoryPresetBank;

constexpr int numPresets = 110;
constexpr int firstWithPresetIndex = 77; // 0-based: presets 78..110 carry currentPresetIndex
// Header and footer are compared byte for byte against each preset text, CRLF line ends included.
const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS>\r\n";
const std::string footer = "</PARAMETERS>\r\n";

const char* const expectedNames[numPresets] = {
    "1-Classic Eighths", "2-Glitchy Triplet Chops", "3-Clean Dotted Magic", "4-Quick and Easy", "5-Long Chops",
    "6-Triple Threat", "7-EDM Synth Intro", "8-Digital Robotic Glitch", "9-Machine Speech", "10-Electric Fan",
    "11-Bubbles", "12-Gate Pulse", "13-Tight Gate Bounce", "14-Gated Triplet Flow", "15-Gate Clean Triplets",
    "16-Gate Eigth Groove", "17-Gate Dotted Bounce", "18-Gate + Reverb Slice", "19-Gate + Fade Push",
    "20-Gate + LP Sweep", "21-Gate + Filter Pulse", "22-Classic Sidechain", "23-Sidechain Eighth",
    "24-Sidechain Triplet Bounce", "25-Sidechain Dotted Pump", "26-Clean Sidechain Slice",
    "27-Sidechain + HP Sweep", "28-Sidechain + LP Slide", "29-Sidechain In Space", "30-Sidechain + Flanger",
    "31-Sidechain Mysteries", "32-Fade In Chops", "33-Fade Out Chops", "34-Soft Fade Triplet",
    "35-Fade Sharp Eighth", "36-Fade Dreams", "37-Fade + Flanger Glide", "38-Fade + LP Bounce", "39-Choppy Tape",
    "40-Fade Away", "41-LP Sweep", "42-Lowpass Eighth", "43-LP Triplet Wash", "44-LP Dotted Magic",
    "45-LP + Gate Pulse", "46-LP + Sidechain Drift", "47-Lowpass Whispers", "48-Lowpass Slices",
    "49-Lowpass Chorus", "50-Lowpass Super Wide", "51-Simple Highpass", "52-Thinner Stutters",
    "53-Highpass Down Sweeps", "54-HP + Electric Fan", "55-Highpass Dotted Rhythm", "56-Simply Highpass Pulses",
    "57-Speedy HP + Chorus", "58-HP + Timeless Room", "59-HP + Sidechain Chops", "60-Long HP Stutters",
    "61-Dope Phone FX", "62-Stable Glitchy Rhythm", "63-Unstable Glitchy Rhythm", "64-Phone Triplet Sweeps",
    "65-Phone in a box", "66-Far Away Phone", "67-Phone + Phaser Cycles", "68-Short Phone Pulses",
    "69-Phone Resonance Sweep", "70-Triplet Phone Rhythm", "71-Analog Vibes", "72-Classic Analog Stutter",
    "73-Dotted Analog Feels", "74-Old Phone Triplet FX", "75-Driven Sidechain", "76-Simple Dotted Analog",
    "77-Max Clean Saturation", "78-Saturation Triplet Swells", "79-Long Glitchy Riser",
    "80-Tasteful Analog Stutter", "81-Destroyer", "82-Distorted Sidechain", "83-Broken Bot",
    "84-Harsh Distortion Only", "85-Distorted Pulses", "86-Crushed Chops", "87-Triplet Trash Phone",
    "88-Dirt to Clean", "89-Passive Aggressive", "90-Screaming Riser", "91-Airness", "92-Subtle Air Spikes",
    "93-Presence Bliss", "94-Gradual Exciter Slices", "95-Long Uplifting Sweeps", "96-Brighter Sidechain",
    "97-Sharp Exciter Chops", "98-Air Robotic Signals", "99-Air Bubbles", "100-Shiny Phone",
    "101-Classic Bitcrush", "102-Broken Radio", "103-Tasteful Bitcrush", "104-Bit It",
    "105-Metallic Triplet Distort", "106-Bitcrush Sweeps", "107-Hard Crushed Risers", "108-Bit Pulses",
    "109-Robot Speech Cycles", "110-Simple Bitcrush",
};

/** One PARAM element as written: id and value text. */
struct Element
{
    std::string id;
    juce::String value;
};

// Parses the preset's text using its stored size rather than a terminator, and returns each
// child's id and value attributes in document order. A text that does not parse gives an empty
// vector, which makes the callers' later checks fail.
std::vector<Element> elementsOf (int index)
{
    std::vector<Element> elements;
    auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (bank::text (index), (int) bank::size (index)));
    if (xml == nullptr)
        return elements;
    for (auto* child : xml->getChildIterator())
        elements.push_back ({ child->getStringAttribute ("id").toStdString(), child->getStringAttribute ("value") });
    return elements;
}

/** The plug-in's own parameters, to read ranges, steps and defaults exactly as a load applies them. */
class Parameters
{
public:
    // Owns a full processor, so the stored pointers stay valid for the helper's lifetime.
    // Parameters that are not ranged are left out, and the map keeps IDs in byte order.
    Parameters()
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                byId[ranged->getParameterID().toStdString()] = ranged;
    }

    juce::RangedAudioParameter* find (const std::string& id) const
    {
        auto it = byId.find (id);
        return it == byId.end() ? nullptr : it->second;
    }

    /** The value a parameter holds after a document sets it to v (clamped and snapped). */
    static float applied (const juce::RangedAudioParameter& p, float v)
    {
        // Normalising and converting back clamps v into the range and snaps it to the step grid.
        // For example, a value above the range end comes back as the end itself.
        return p.convertFrom0to1 (p.convertTo0to1 (v));
    }

    /** The value a parameter holds once its default has been set through it. */
    static float heldDefault (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getDefaultValue()); }

    // Compares held values rather than text, so any spelling that lands on the same snapped value
    // as the default counts as default; the comparison is exact float equality.
    static bool atDefault (const juce::RangedAudioParameter& p, const juce::String& text)
    {
        return applied (p, (float) text.getDoubleValue()) == heldDefault (p);
    }

    const std::map<std::string, juce::RangedAudioParameter*>& all() const { return byId; }

private:
    HLQuaverraAudioProcessor processor;
    std::map<std::string, juce::RangedAudioParameter*> byId;
};

// Maps each module's ID prefix to the editor page that shows it. It is a function-local static,
// built once on first call.
const std::vector<std::pair<std::string, int>>& modulePages()
{
    static const std::vector<std::pair<std::string, int>> modules {
        { "gate", 1 }, { "sidechain", 1 }, { "fade", 1 }, { "lopass", 2 }, { "hipass", 2 }, { "telephone", 2 },
        { "saturation", 3 }, { "distortion", 3 }, { "exciter", 3 }, { "bitcrusher", 4 }, { "lofi", 4 },
        { "vinyl", 4 }, { "vibrato", 5 }, { "tremolo", 5 }, { "tapesim", 5 }, { "chorus", 6 }, { "flanger", 6 },
        { "phaser", 6 }, { "deesser", 7 }, { "delay", 7 }, { "reverb", 7 }, { "spread", 8 }, { "compressor", 8 },
        { "limiter", 8 },
    };
    return modules;
}

/** The module a parameter belongs to, e.g. "gate" for gateThresholdRange; empty for the others. */
std::string moduleOf (const std::string& id)
{
    // A word matches only as a prefix followed by an uppercase letter. So lopassFreqRange gives
    // lopass, while pageNum, or an ID equal to a bare word, gives an empty string.
    for (const auto& [word, page] : modulePages())
        if (id.rfind (word, 0) == 0 && id.size() > word.size() && std::isupper ((unsigned char) id[word.size()]))
            return word;
    return {};
}

int pageOfModule (const std::string& id)
{
    // 0 stands for parameters outside every module; no listed module is on page 0, so such
    // parameters never count as featuring a page.
    const auto module = moduleOf (id);
    for (const auto& [word, page] : modulePages())
        if (word == module)
            return page;
    return 0;
}

TEST (FactoryPresetBank, Holds110PresetsWithTheirListedNames)
{
    ASSERT_EQ (bank::count(), numPresets);
    for (int i = 0; i < numPresets; ++i)
    {
        ASSERT_NE (bank::name (i), nullptr) << i;
        EXPECT_STREQ (bank::name (i), expectedNames[i]) << i;
    }

    // Indices below zero or past the end must give a null name and text and a size of 0.
    for (int outside : { -1, numPresets, 1000 })
    {
        EXPECT_EQ (bank::name (outside), nullptr);
        EXPECT_EQ (bank::text (outside), nullptr);
        EXPECT_EQ (bank::size (outside), 0u);
    }
}

TEST (FactoryPresetBank, EveryTextIsACompleteDocumentInFileForm)
{
    const Parameters params;
    // The reference order is every plug-in ID except currentPresetIndex, sorted by plain byte
    // comparison, so uppercase letters sort before lowercase ones.
    std::vector<std::string> sortedIds;
    for (const auto& [id, p] : params.all())
        if (id != qv::ParamID::currentPresetIndex)
            sortedIds.push_back (id);
    std::sort (sortedIds.begin(), sortedIds.end()); // byte order
    ASSERT_EQ (sortedIds.size(), 277u);

    for (int i = 0; i < numPresets; ++i)
    {
        SCOPED_TRACE (expectedNames[i]);
        const char* text = bank::text (i);
        ASSERT_NE (text, nullptr);
        const std::string s (text, bank::size (i));
        // The text must be terminated right after its stored size and hold no earlier NUL, since
        // strlen has to agree with the size.
        EXPECT_EQ (text[bank::size (i)], '\0');
        EXPECT_EQ (std::strlen (text), bank::size (i));

        ASSERT_GT (s.size(), header.size() + footer.size());
        EXPECT_EQ (s.substr (0, header.size()), header);
        EXPECT_EQ (s.substr (s.size() - footer.size()), footer);
        // Rejects NUL and any control character other than CR and LF; the loop below then requires
        // every LF to follow a CR and every CR to precede an LF.
        EXPECT_TRUE (std::all_of (s.begin(), s.end(), [] (char c) { return c > 0 && (c >= ' ' || c == '\r' || c == '\n'); }));
        for (size_t k = 0; k < s.size(); ++k)
        {
            if (s[k] == '\n')
            {
                ASSERT_TRUE (k > 0 && s[k - 1] == '\r') << "bare LF at byte " << k;
            }
            if (s[k] == '\r')
            {
                ASSERT_TRUE (k + 1 < s.size() && s[k + 1] == '\n') << "bare CR at byte " << k;
            }
        }

        // Every element line is indented by two blanks and holds one PARAM.
        const auto body = s.substr (header.size(), s.size() - header.size() - footer.size());
        juce::StringArray lines;
        // Splitting on LF alone leaves each line's trailing CR in place, which is why the ending
        // checked below includes it.
        lines.addTokens (juce::String (body), "\n", "");
        lines.removeEmptyStrings();
        const size_t expectedCount = i < firstWithPresetIndex ? 277u : 278u;
        EXPECT_EQ ((size_t) lines.size(), expectedCount);
        for (const auto& line : lines)
            EXPECT_TRUE (line.startsWith ("  <PARAM id=\"") && line.endsWith ("\"/>\r")) << line;

        auto xml = juce::XmlDocument::parse (juce::String (s));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PARAMETERS");
        EXPECT_EQ (xml->getNumAttributes(), 0);

        const auto elements = elementsOf (i);
        ASSERT_EQ (elements.size(), expectedCount);
        // The first 277 elements must follow the sorted ID order exactly; when present,
        // currentPresetIndex comes last, outside that order.
        for (size_t k = 0; k < 277; ++k)
            EXPECT_EQ (elements[k].id, sortedIds[k]) << "element " << k;
        if (expectedCount == 278u)
        {
            EXPECT_EQ (elements.back().id, qv::ParamID::currentPresetIndex);
            // Only index 92, listed as 93-Presence Bliss, stores 90.0 here; every other preset
            // from index 77 on stores -1.0.
            EXPECT_EQ (elements.back().value, i == 92 ? "90.0" : "-1.0");
        }

        for (auto* child : xml->getChildIterator())
        {
            EXPECT_EQ (child->getTagName(), "PARAM");
            EXPECT_EQ (child->getNumAttributes(), 2);
            EXPECT_EQ (child->getAttributeName (0), "id");
            EXPECT_EQ (child->getAttributeName (1), "value");
        }

        // Values are single-precision floats in the framework's notation and legal for their parameter.
        for (const auto& e : elements)
        {
            auto* p = params.find (e.id);
            ASSERT_NE (p, nullptr) << e.id;
            const double asRead = e.value.getDoubleValue();
            const float value = (float) asRead;
            ASSERT_TRUE (std::isfinite (value)) << e.id;
            // The stored text must be exactly what juce::var prints for the value as a float
            // widened to double, so a value written with other digits fails even when it is
            // numerically equal.
            EXPECT_EQ (juce::var ((double) value).toString(), e.value) << e.id;

            const auto& range = p->getNormalisableRange();
            // The slack is relative to each range end, so an end of 0 gets none.
            EXPECT_GE (value, range.start - 1.0e-5f * std::abs (range.start)) << e.id;
            EXPECT_LE (value, range.end + 1.0e-5f * std::abs (range.end)) << e.id;
            if (range.interval > 0.0f)
            {
                // On the step grid up to single-precision noise: a load moves it by far less than a step.
                const float snapped = Parameters::applied (*p, value);
                // A value may sit off the grid by at most a thousandth of a step, which the
                // snapping in a load absorbs without reaching another step.
                EXPECT_LE (std::abs (snapped - value), 1.0e-3f * range.interval) << e.id << " = " << e.value;
            }
        }
    }
}

TEST (FactoryPresetBank, DesignRulesHoldOverTheWholeBank)
{
    const Parameters params;
    const std::set<int> freeStutter { 1, 7, 8 }; // "2-Glitchy Triplet Chops", "8-Digital Robotic Glitch", "9-Machine Speech"
    std::map<int, int> presetsPerPage;

    for (int i = 0; i < numPresets; ++i)
    {
        SCOPED_TRACE (expectedNames[i]);
        // Counts settings that differ from their held default, with currentPresetIndex skipped;
        // the checks at the end bound this count between 2 and 22.
        int changed = 0;
        int page = 0;
        bool featuresItsPage = false;
        std::map<std::string, float> applied;

        for (const auto& e : elementsOf (i))
        {
            if (e.id == qv::ParamID::currentPresetIndex)
                continue;
            auto* p = params.find (e.id);
            ASSERT_NE (p, nullptr) << e.id;
            applied[e.id] = Parameters::applied (*p, (float) e.value.getDoubleValue());
            if (! Parameters::atDefault (*p, e.value))
                ++changed;
        }

        // pageNum is read after snapping, so a stored 3.0 gives page 3; at() throws if a preset
        // lacks the element, which fails the test.
        page = (int) applied.at (qv::ParamID::pageNum);
        ++presetsPerPage[page];
        // A page counts as featured when some setting of a module shown on that page differs from
        // its default; page 1 is exempt in the checks at the end.
        for (const auto& e : elementsOf (i))
            if (pageOfModule (e.id) == page && ! Parameters::atDefault (*params.find (e.id), e.value))
                featuresItsPage = true;

        // Each module the preset touches is heard, and a follow choice has a sweep to follow
        // (the sidechain's envelope and the fade's de-click ramps follow it without one).
        std::map<std::string, std::set<std::string>> touched; // module -> settings away from default
        for (const auto& e : elementsOf (i))
            if (const auto module = moduleOf (e.id); ! module.empty() && ! Parameters::atDefault (*params.find (e.id), e.value))
                touched[module].insert (e.id);
        for (const auto& [module, ids] : touched)
        {
            // Every module with a changed setting must be audible at one end or the other of its
            // mix sweep.
            EXPECT_TRUE (applied.at (module + "Mix") > 0.0f || applied.at (module + "MixRange") > 0.0f)
                << module << " is set but mixed out";
            // A setting sweeps when it and its Range partner differ by at least 0.001 after
            // snapping; Range IDs themselves have no partner and are skipped.
            if (ids.count (module + "Follow") != 0 && module != "sidechain" && module != "fade")
            {
                bool sweeps = false;
                for (const auto& [id, value] : applied)
                    if (moduleOf (id) == module && applied.count (id + "Range") != 0)
                        sweeps = sweeps || std::abs (applied.at (id + "Range") - value) >= 0.001f;
                EXPECT_TRUE (sweeps) << module << "Follow is set but no " << module << " setting sweeps";
            }
        }

        EXPECT_GE (changed, 2);
        EXPECT_LE (changed, 22);
        EXPECT_TRUE (page == 1 || featuresItsPage) << "page " << page << " shows no module the preset sets";
        EXPECT_EQ (applied.at (qv::ParamID::stutterSync), freeStutter.count (i) ? 0.0f : 1.0f);
        EXPECT_EQ (applied.at (qv::ParamID::refreshSync), 1.0f);
    }

    // The page counts sum to 32 + 27 + 27 + 9 + 1 + 5 + 7 + 2 = 110, so every preset lands on one
    // of pages 1 to 8.
    const std::map<int, int> expectedPages { { 1, 32 }, { 2, 27 }, { 3, 27 }, { 4, 9 }, { 5, 1 }, { 6, 5 }, { 7, 7 }, { 8, 2 } };
    EXPECT_EQ (presetsPerPage, expectedPages);
}

// Describes one preset's expected contents: index is 0-based, and values gives each listed ID with
// its expected text.
struct TabledPreset
{
    int index;
    std::vector<std::pair<const char*, const char*>> values; // everything away from its default
};

TEST (FactoryPresetBank, SpecifiedPresetsHoldExactlyTheirTabledValues)
{
    // Indices 92 and 105 list currentPresetIndex because they lie past index 77 and carry that
    // element; the other listed presets come before it.
    const std::vector<TabledPreset> tabled {
        { 0, { { "pageNum", "1.0" }, { "stutterTimeBpm", "13.0" }, { "stutterTimeFree", "23.0" } } },
        { 1, { { "pageNum", "1.0" }, { "stutterSync", "0.0" }, { "stutterTimeFree", "33.0" }, { "refreshTimeBpm", "12.0" } } },
        { 19,
          { { "pageNum", "2.0" }, { "gateMix", "100.0" }, { "gateMixRange", "100.0" }, { "gateThreshold", "-36.15999984741211" },
            { "gateThresholdRange", "-1.341104507446289e-6" }, { "lopassFollow", "1.0" }, { "lopassFreq", "26.05799102783203" },
            { "lopassFreqRange", "2645.727783203125" }, { "lopassMix", "100.0" }, { "lopassMixRange", "100.0" },
            { "lopassOutput", "-3.300000429153442" }, { "lopassOutputRange", "-3.300000429153442" },
            { "lopassQ", "1.329999923706055" }, { "lopassQRange", "1.350000023841858" }, { "stutterTimeBpm", "16.0" },
            { "refreshTimeBpm", "19.0" } } },
        { 28,
          { { "pageNum", "8.0" }, { "sidechainFollow", "1.0" }, { "sidechainMix", "100.0" }, { "sidechainMixRange", "100.0" },
            { "delayTime", "639.0" }, { "delayTimeRange", "639.0" }, { "delayMix", "31.42999839782715" },
            { "delayMixRange", "31.42999839782715" }, { "delayPingPong", "1.0" }, { "reverbTail", "5.699999809265137" },
            { "reverbTailRange", "5.699999809265137" }, { "reverbMix", "80.77999877929688" },
            { "reverbMixRange", "80.77999877929688" }, { "reverbOutput", "11.39999961853027" },
            { "reverbOutputRange", "11.39999961853027" }, { "spreadMix", "50.0" }, { "spreadMixRange", "50.0" },
            { "stutterTimeBpm", "10.0" } } },
        { 38,
          { { "pageNum", "2.0" }, { "fadeMix", "90.0" }, { "fadeMixRange", "90.0" }, { "fadeVolRange", "-60.09999847412109" },
            { "lopassFreq", "2500.000244140625" }, { "lopassFreqRange", "2500.000244140625" }, { "lopassMix", "100.0" },
            { "lopassMixRange", "100.0" }, { "saturationDrive", "32.09999847412109" },
            { "saturationDriveRange", "32.09999847412109" }, { "saturationMix", "63.5" }, { "saturationMixRange", "63.5" },
            { "distortionDrive", "83.77999877929688" }, { "distortionDriveRange", "83.77999877929688" },
            { "distortionMix", "100.0" }, { "distortionMixRange", "100.0" }, { "tapesimWow", "33.29999923706055" },
            { "tapesimWowRange", "33.29999923706055" }, { "tapesimMix", "60.0" }, { "tapesimMixRange", "60.0" },
            { "tapesimInput", "-10.59000015258789" }, { "stutterTimeBpm", "9.0" } } },
        { 92,
          { { "pageNum", "3.0" }, { "exciterFreq", "2000.0" }, { "exciterFreqRange", "2000.0" }, { "exciterMix", "75.0" },
            { "exciterMixRange", "75.0" }, { "stutterTimeBpm", "16.0" }, { "currentPresetIndex", "90.0" } } },
        { 105,
          { { "pageNum", "4.0" }, { "bitcrusherFollow", "1.0" }, { "bitcrusherBitRange", "1.0" }, { "bitcrusherMix", "50.0" },
            { "bitcrusherMixRange", "50.0" }, { "stutterTimeBpm", "10.0" }, { "refreshTimeBpm", "19.0" },
            { "currentPresetIndex", "-1.0" } } },
    };

    const Parameters params;
    for (const auto& preset : tabled)
    {
        SCOPED_TRACE (expectedNames[preset.index]);
        std::map<std::string, juce::String> expected;
        for (const auto& [id, value] : preset.values)
            expected[id] = value;

        const auto elements = elementsOf (preset.index);
        ASSERT_FALSE (elements.empty());
        size_t matched = 0;
        for (const auto& e : elements)
        {
            auto it = expected.find (e.id);
            if (it != expected.end())
            {
                // Both texts are parsed to doubles before comparing, so the listed spelling need
                // not match the stored digits, only their value.
                EXPECT_EQ (e.value.getDoubleValue(), it->second.getDoubleValue()) << e.id << " reads " << e.value;
                ++matched;
            }
            else
            {
                auto* p = params.find (e.id);
                ASSERT_NE (p, nullptr) << e.id;
                // Any element not in the table must sit at its default once clamped and snapped.
                EXPECT_TRUE (Parameters::atDefault (*p, e.value)) << e.id << " reads " << e.value;
            }
        }
        // Together with the default check, this makes the table exactly the set of changed
        // settings, since a listed ID missing from the preset leaves matched short.
        EXPECT_EQ (matched, expected.size());
    }
}

} // namespace
