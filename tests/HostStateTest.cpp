/*
 * Tests that the processor's state goes to and from the host as one block and as preset file text,
 * using small text helpers to edit saved documents before they are loaded again. A host block is
 * four magic bytes, a little-endian text length, the XML text on one line and a final zero byte;
 * the file form spreads the same document over CRLF lines. The tests check exact round trips, that
 * a reload sends no change notifications, which broken blocks are refused, and how missing,
 * unknown, out-of-range, non-finite and negative-zero values are treated. The parser tests at the
 * end feed doc::parse text directly, without going through a processor.
 */
#include "TestHelpers.h"

#include "params/ParameterIds.h"
#include "core/ParameterStateDocument.h"
#include "core/PresetManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace
{

namespace doc = qv::ParameterStateDocument;

// The XML declaration that both the block text and the file text begin with.
const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

using qvtest::blobOf;
using qvtest::ChangeCounter;
using qvtest::loadState;
using qvtest::saveState;
using qvtest::setPlain;
using qvtest::textOf;
using qvtest::valueOf;
using qvtest::withValueText;

/** The default as the parameter holds it once set through it (snapped, or through the log map). */
float storedDefault (HLQuaverraAudioProcessor& p, const char* id)
{
    // getDefaultValue is normalised to 0..1, and convertFrom0to1 maps it into plain units the same
    // way a value set through the parameter is stored, so the result compares exactly with
    // valueOf.
    auto* param = p.apvts.getParameter (id);
    return param->convertFrom0to1 (param->getDefaultValue());
}

std::string replaceAll (std::string s, const std::string& from, const std::string& to)
{
    // The search resumes past the inserted text, so a replacement that contains from is not
    // replaced again; both the opening and the closing root tag change.
    for (size_t i = s.find (from); i != std::string::npos; i = s.find (from, i + to.size()))
        s.replace (i, from.size(), to);
    return s;
}

std::string withoutElement (const std::string& text, const std::string& id)
{
    // Cuts from the element's start through the first "/>" after it, so it expects a self-closing
    // PARAM element of the kind saveState writes.
    const auto start = text.find ("<PARAM id=\"" + id + "\"");
    const auto end = text.find ("/>", start) + 2;
    return text.substr (0, start) + text.substr (end);
}

int countOf (const std::string& s, const std::string& what)
{
    int n = 0;
    // The search resumes one character after each match, so overlapping matches are counted too.
    for (size_t i = s.find (what); i != std::string::npos; i = s.find (what, i + 1))
        ++n;
    return n;
}

//==============================================================================
TEST (HostState, EveryParameterRoundTripsExactly)
{
    HLQuaverraAudioProcessor a;
    std::map<qv::ParamKind, int> kinds;
    int awayFromDefault = 0;
    for (int i = 0; i < qv::numParameters; ++i)
    {
        const auto& spec = qv::parameterSpecs[(size_t) i];
        auto* param = a.apvts.getParameter (spec.id);
        // Spread the targets over each range; off-grid proportions exercise the snapping too.
        float proportion = 0.07f + 0.86f * (float) ((i * 37) % 101) / 100.0f;
        // If the proportion maps onto the default, it is mirrored; a proportion of 0.5 mirrors
        // onto itself, and a bool or choice can land on its default again, which the bound of
        // numParameters - 2 below allows for.
        if (std::abs (param->convertFrom0to1 (proportion) - storedDefault (a, spec.id)) < 1.0e-6f)
            proportion = 1.0f - proportion;
        param->setValueNotifyingHost (proportion);
        ++kinds[spec.kind];
        awayFromDefault += valueOf (a, spec.id) != storedDefault (a, spec.id) ? 1 : 0;
    }
    // All five parameter kinds must be present, so each conversion path gets used.
    ASSERT_EQ (kinds.size(), 5u) << "int, bool, linear, log and choice parameters all take part";
    ASSERT_GE (awayFromDefault, qv::numParameters - 2);

    // The block is saved once here and compared byte for byte with the restored instance's save
    // below.
    const auto block = saveState (a);

    HLQuaverraAudioProcessor b;
    loadState (b, block);
    for (const auto& spec : qv::parameterSpecs)
        EXPECT_EQ (valueOf (b, spec.id), valueOf (a, spec.id)) << spec.id;

    // The restored instance saves the very same bytes.
    EXPECT_EQ (saveState (b), block);
}

TEST (HostState, BlockShapeOfANewInstance)
{
    HLQuaverraAudioProcessor p;
    const auto block = saveState (p);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // More than 9 bytes: the 4 magic bytes, 4 length bytes and a final zero, plus at least one
    // byte of text.
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (std::string ((const char*) bytes, 4), "VC2!");
    // The length field counts only the text: the block size minus 4 magic, 4 length and 1
    // terminator bytes.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    // rfind (x, 0) == 0 is a starts-with test; the block text joins the declaration and the root
    // with one space and opens with bitcrusherBit at 16.0.
    EXPECT_EQ (text.rfind (header + " <PARAMETERS><PARAM id=\"bitcrusherBit\" value=\"16.0\"/><PARAM id=", 0), 0u)
        << text.substr (0, 120);
    EXPECT_TRUE (text.ends_with ("\"/></PARAMETERS>"));
    EXPECT_EQ (countOf (text, "<PARAM "), qv::numParameters);
    // The block text has no line breaks and no embedded zero bytes.
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
}

TEST (HostState, OwnBlockFedBackChangesNothing)
{
    HLQuaverraAudioProcessor p;
    setPlain (p, qv::ParamID::gateMix, 40.0f);
    const auto block = saveState (p);

    ChangeCounter counter (p);
    loadState (p, block);
    // Reloading the processor's own block must send no change notification at all.
    EXPECT_EQ (counter.changes, 0);
    EXPECT_FLOAT_EQ (valueOf (p, qv::ParamID::gateMix), 40.0f);
}

TEST (HostState, BlocksAcceptedAndRejected)
{
    HLQuaverraAudioProcessor source;
    setPlain (source, qv::ParamID::gateMix, 50.0f);
    const auto good = saveState (source);
    const auto text = textOf (good);

    // Writes the length little-endian into bytes 4 to 7 of a copy of the good block.
    const auto withLength = [&good] (juce::uint32 length) {
        auto b = good;
        auto* p = static_cast<char*> (b.getData()) + 4;
        for (int i = 0; i < 4; ++i)
            p[i] = (char) ((length >> (8 * i)) & 0xff);
        return b;
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        bool accepted;
    };
    auto wrongMagic = good;
    // Byte 3 is the last magic byte.
    static_cast<char*> (wrongMagic.getData())[3] = '?';
    auto noTerminator = good;
    // Drops only the final zero byte; the case list expects such a block to be accepted.
    noTerminator.setSize (good.getSize() - 1);

    // The accepted cases show which faults are tolerated: a length larger than the data is cut to
    // the data and a missing terminator is allowed, but a zero length, a length with the top bit
    // set, a cut text, another root name, a DTD and empty text are refused.
    const std::vector<Case> cases {
        { "the block as written", good, true },
        { "exactly 8 bytes", juce::MemoryBlock (good.getData(), 8), false },
        { "9 bytes: header and one text byte", juce::MemoryBlock (good.getData(), 9), false },
        { "wrong magic", wrongMagic, false },
        { "length 0", withLength (0), false },
        { "length with the top bit set", withLength (0x80000000u + (juce::uint32) text.size()), false },
        { "huge length", withLength (0xFFFFFFFFu), false },
        { "length beyond the data, cut to it", withLength (0x7FFFFFFFu), true },
        { "no terminating 0", noTerminator, true },
        { "text cut short", blobOf (text.substr (0, text.size() / 2)), false },
        { "root element of another name", blobOf (replaceAll (text, "PARAMETERS", "PRESET")), false },
        { "document with a DTD",
          blobOf (header + "<!DOCTYPE PARAMETERS [<!ENTITY v \"50.0\">]>" + text.substr (header.size())), false },
        { "empty text", blobOf (""), false },
    };

    for (const auto& c : cases)
    {
        // A fresh processor per case, so each case starts with gateMix at its default of 0.
        HLQuaverraAudioProcessor p;
        ChangeCounter counter (p);
        loadState (p, c.block);
        if (c.accepted)
            EXPECT_FLOAT_EQ (valueOf (p, qv::ParamID::gateMix), 50.0f) << c.name;
        else
        {
            // A refused block leaves gateMix at 0 and sends no change notification.
            EXPECT_EQ (valueOf (p, qv::ParamID::gateMix), 0.0f) << c.name;
            EXPECT_EQ (counter.changes, 0) << c.name;
        }
    }
}

TEST (HostState, LowerCaseRootIsAcceptedAndKept)
{
    HLQuaverraAudioProcessor source;
    setPlain (source, qv::ParamID::gateMix, 50.0f);
    // Only the root name changes case; the PARAM elements stay upper case.
    const auto text = replaceAll (textOf (saveState (source)), "PARAMETERS", "parameters");

    HLQuaverraAudioProcessor p;
    loadState (p, blobOf (text));
    EXPECT_FLOAT_EQ (valueOf (p, qv::ParamID::gateMix), 50.0f);

    setPlain (p, qv::ParamID::gateMix, 20.0f);
    const auto saved = textOf (saveState (p));
    // The lower-case root name read in is kept when saving.
    EXPECT_EQ (saved.rfind (header + " <parameters><PARAM", 0), 0u);
    EXPECT_TRUE (saved.ends_with ("</parameters>"));
    EXPECT_NE (saved.find ("<PARAM id=\"gateMix\" value=\"20.0\"/>"), std::string::npos);
}

TEST (HostState, UnknownElementIsKeptAcrossLoadAndSave)
{
    HLQuaverraAudioProcessor fresh;
    auto text = textOf (saveState (fresh));
    const std::string foreign = "<PARAM id=\"futureKnob\" value=\"3.5\"/>";
    // The foreign element goes just before the closing root tag, after every known parameter.
    text.insert (text.find ("</PARAMETERS>"), foreign);

    HLQuaverraAudioProcessor p;
    ChangeCounter counter (p);
    loadState (p, blobOf (text));
    // An unknown ID changes no parameter.
    EXPECT_EQ (counter.changes, 0);

    setPlain (p, qv::ParamID::gateMix, 10.0f);
    const auto saved = textOf (saveState (p));
    EXPECT_NE (saved.find (foreign), std::string::npos);
    // The save keeps the foreign element as it was, so there is one PARAM more than there are
    // parameters.
    EXPECT_EQ (countOf (saved, "<PARAM "), qv::numParameters + 1);
}

TEST (HostState, MissingElementLeavesItsParameterAndGoesLast)
{
    HLQuaverraAudioProcessor fresh;
    // The saved document of a fresh instance, with the gateMix element cut out.
    const auto text = withoutElement (textOf (saveState (fresh)), qv::ParamID::gateMix);

    HLQuaverraAudioProcessor p;
    setPlain (p, qv::ParamID::gateMix, 42.0f);
    setPlain (p, qv::ParamID::gateThreshold, -12.0f);
    loadState (p, blobOf (text));

    // gateMix is not named in the document, so it keeps 42; gateThreshold is named, so it goes
    // back to the fresh instance's -30.
    EXPECT_FLOAT_EQ (valueOf (p, qv::ParamID::gateMix), 42.0f);
    EXPECT_NEAR (valueOf (p, qv::ParamID::gateThreshold), -30.0f, 1.0e-4f); // named, so restored
    const auto tree = p.apvts.copyState();
    // The parameter the document did not name ends up as the last child of the state tree, so it
    // is saved just before the closing tag.
    EXPECT_EQ (tree.getChild (tree.getNumChildren() - 1)["id"].toString(), juce::String (qv::ParamID::gateMix));
    EXPECT_NE (textOf (saveState (p)).find ("<PARAM id=\"gateMix\" value=\"42.0\"/></PARAMETERS>"), std::string::npos);
}

TEST (HostState, ValuesOutsideTheGridAreClampedAndSnapped)
{
    HLQuaverraAudioProcessor fresh;
    auto text = textOf (saveState (fresh));
    // 14.4 snaps to 14, 50 lies above gateThreshold's range and is clamped to its top, and 1e30 is
    // clamped to 10000 for refreshTimeFree.
    text = withValueText (text, qv::ParamID::stutterTimeBpm, "14.4");
    text = withValueText (text, qv::ParamID::gateThreshold, "50");
    text = withValueText (text, qv::ParamID::refreshTimeFree, "1e30");

    HLQuaverraAudioProcessor p;
    loadState (p, blobOf (text));
    EXPECT_EQ (valueOf (p, qv::ParamID::stutterTimeBpm), 14.0f);
    EXPECT_EQ (valueOf (p, qv::ParamID::refreshTimeFree), 10000.0f);
    auto* threshold = p.apvts.getParameter (qv::ParamID::gateThreshold);
    // The top of the range is the plain value at proportion 1.
    EXPECT_EQ (valueOf (p, qv::ParamID::gateThreshold), threshold->convertFrom0to1 (1.0f));
    EXPECT_NEAR (valueOf (p, qv::ParamID::gateThreshold), 0.0f, 1.0e-5f);
}

TEST (HostState, NonFiniteValuesTakeTheDefault)
{
    // Each parameter starts away from its default; a value that is no finite number must act
    // like a missing value, never reach the parameter.
    const std::vector<std::pair<const char*, float>> params {
        { qv::ParamID::gateThreshold, -10.0f },  // linear, stepped
        { qv::ParamID::lopassFreq, 300.0f },     // logarithmic
        { qv::ParamID::stutterSync, 0.0f },      // bool
        { qv::ParamID::gateFollow, 2.0f },       // choice
        { qv::ParamID::stutterTimeBpm, 3.0f },   // stepped index
    };
    // Texts that give no finite number: NaN and infinity spellings, literals past the float range,
    // empty or blank text, letters and a hex form.
    const std::vector<const char*> badTexts { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e999", "-1e39",
                                              "", "  ", "abc", "0x10" };

    HLQuaverraAudioProcessor fresh;
    const auto text = textOf (saveState (fresh));

    for (const auto* bad : badTexts)
    {
        auto modified = text;
        for (const auto& [id, start] : params)
            modified = withValueText (modified, id, bad);

        HLQuaverraAudioProcessor p;
        for (const auto& [id, start] : params)
            setPlain (p, id, start);
        // The document gives gateMix 0, so finding 0 after the load shows that the rest of the
        // document was applied.
        setPlain (p, qv::ParamID::gateMix, 70.0f);
        loadState (p, blobOf (modified));

        for (const auto& [id, start] : params)
        {
            EXPECT_TRUE (std::isfinite (valueOf (p, id))) << id << " = \"" << bad << "\"";
            // Each bad value gives the stored default, not the value the parameter started from.
            EXPECT_EQ (valueOf (p, id), storedDefault (p, id)) << id << " = \"" << bad << "\"";
        }
        EXPECT_EQ (valueOf (p, qv::ParamID::gateMix), 0.0f) << "the rest of the document still loads";
    }
}

// A loaded negative zero equals the 0 its parameter then holds, so the framework would keep the
// text in the tree and the first save would differ from every later one.
TEST (HostState, ALoadedNegativeZeroSavesAsEveryLaterSave)
{
    qvtest::TemporaryHome home;
    HLQuaverraAudioProcessor fresh;
    const auto defaults = textOf (saveState (fresh));
    const auto presetFile = home.folder.getChildFile ("Zero.qv2p");
    // A fresh instance's preset file text, the starting document for the preset-file road.
    createPresetManager (fresh)->savePresetFile (presetFile);
    const auto defaultFile = presetFile.loadFileAsString().toStdString();

    // Each road loads a document, then saves: the host state, and a preset file.
    using Road = std::function<std::string (HLQuaverraAudioProcessor&, const std::string&)>;
    const std::pair<const char*, Road> roads[] {
        { "host state",
          [] (HLQuaverraAudioProcessor& p, const std::string& text)
          {
              loadState (p, blobOf (text));
              return textOf (saveState (p));
          } },
        { "preset file",
          [&presetFile] (HLQuaverraAudioProcessor& p, const std::string& text)
          {
              auto manager = createPresetManager (p);
              presetFile.replaceWithText (text);
              manager->loadPresetFile (presetFile);
              manager->savePresetFile (presetFile);
              return presetFile.loadFileAsString().toStdString();
          } },
    };

    // A range parameter, a threshold, the global mix and gateMix, each with three spellings of
    // negative zero, through both roads.
    for (const auto& [road, loadThenSave] : roads)
        for (const auto* id : { qv::ParamID::limiterThresholdRange, qv::ParamID::limiterThreshold, qv::ParamID::mix,
                                qv::ParamID::gateMix })
            for (const auto* zero : { "-0.0", "-0", "-0e7" })
            {
                SCOPED_TRACE (std::string (road) + ": " + id + " = " + zero);
                HLQuaverraAudioProcessor p;
                // road[0] == 'h' picks the host text for "host state" and the file text for
                // "preset file".
                const auto first = loadThenSave (p, withValueText (road[0] == 'h' ? defaults : defaultFile, id, zero));
                EXPECT_EQ (first.find ("value=\"-0"), std::string::npos);
                // After the load the parameter must hold positive zero.
                EXPECT_FALSE (std::signbit (valueOf (p, id)));
                // A second load and save must give the first save back unchanged.
                EXPECT_EQ (loadThenSave (p, first), first);
            }
}

//==============================================================================
TEST (StateDocument, FileFormOfANewInstance)
{
    HLQuaverraAudioProcessor p;
    const auto xml = p.apvts.copyState().createXml();
    const auto text = doc::toFileText (*xml).toStdString();

    // The file form: the declaration, a blank line, CRLF line ends and a two-space indent, with
    // bitcrusherBit and then bitcrusherBitRange first.
    EXPECT_EQ (text.rfind (header + "\r\n\r\n<PARAMETERS>\r\n  <PARAM id=\"bitcrusherBit\" value=\"16.0\"/>\r\n"
                                    "  <PARAM id=\"bitcrusherBitRange\" value=",
                           0),
               0u);
    EXPECT_TRUE (text.ends_with ("\"/>\r\n</PARAMETERS>\r\n"));
    // numParameters + 4 line breaks: two after the declaration, one after the opening tag, one per
    // PARAM and one after the closing tag; equal counts of "\n" and "\r\n" show there are no bare
    // LFs.
    EXPECT_EQ (countOf (text, "\n"), qv::numParameters + 4);
    EXPECT_EQ (countOf (text, "\r\n"), qv::numParameters + 4);
    EXPECT_EQ (countOf (text, "\r\n  <PARAM id=\""), qv::numParameters);

    // Read back, it writes the same bytes.
    const auto again = doc::parse (juce::String (text));
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (doc::hasStateRoot (*again));
    EXPECT_EQ (doc::toFileText (*again).toStdString(), text);
}

TEST (StateDocument, ValueNotation)
{
    // Each text is the exact value of a float, written to about 16 significant digits.
    const std::vector<std::string> texts { "0.0", "16.0", "-1.0", "100.0", "5000.0", "0.7099999785423279",
                                           "82.31999969482422", "2645.727783203125", "8000.00048828125",
                                           "-12.00000095367432", "-5.364418029785156e-7",
                                           "-1.341104507446289e-6", "1.0e6", "0.0001000000047497451" };
    // std::stof rounds each text to a float, which is stored as a double; the writer has to
    // produce the same text again, keeping ".0" on whole numbers and an exponent form for very
    // small or very large values.
    juce::ValueTree tree ("PARAMETERS");
    for (const auto& t : texts)
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", "p" }, { "value", (double) std::stof (t) } }), nullptr);
    const auto text = doc::toFileText (*tree.createXml()).toStdString();

    for (const auto& t : texts)
        EXPECT_NE (text.find ("  <PARAM id=\"p\" value=\"" + t + "\"/>\r\n"), std::string::npos) << t;
}

TEST (StateDocument, ParserRefusesHostileText)
{
    const std::string body = "<PARAMETERS><PARAM id=\"gateMix\" value=\"5.0\"/></PARAMETERS>";
    std::string deep;
    // 200000 nested opening tags for the depth case.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    struct Case
    {
        const char* name;
        std::string text;
        bool parses;
    };
    // Comments are accepted and an unknown entity is kept as text, but any DOCTYPE, deep nesting,
    // a cut-off document, empty text and text without markup must all fail to parse.
    const std::vector<Case> cases {
        { "plain document", header + "\r\n\r\n" + body, true },
        { "comments and CDATA", "<!-- a -->" + body + "<!-- b -->", true },
        { "external entity",
          header + "<!DOCTYPE PARAMETERS [<!ENTITY x SYSTEM \"/etc/passwd\">]><PARAMETERS><PARAM id=\"gateMix\" "
                   "value=\"&x;\"/></PARAMETERS>",
          false },
        { "internal entity", "<!DOCTYPE p [<!ENTITY a \"&a;&a;\">]><PARAMETERS a=\"&a;\"/>", false },
        { "external DTD", "<!DOCTYPE PARAMETERS SYSTEM \"/dev/zero\">" + body, false },
        { "unknown entity, left as text", "<PARAMETERS><PARAM id=\"gateMix\" value=\"&x;\"/></PARAMETERS>", true },
        { "deep nesting", deep, false },
        { "unterminated tag", "<PARAMETERS><PARAM id=\"gateMix\" value=\"5.0\"", false },
        { "unterminated comment", body + "<!-- ", false },
        { "truncated", body.substr (0, 30), false },
        { "empty", "", false },
        { "no markup", "hello", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (doc::parse (juce::String::fromUTF8 (c.text.data(), (int) c.text.size())) != nullptr, c.parses)
            << c.name;

    // Text between the elements is dropped rather than carried into the state.
    const auto withText = doc::parse ("<PARAMETERS>junk<PARAM id=\"gateMix\" value=\"5.0\">more</PARAM></PARAMETERS>");
    ASSERT_NE (withText, nullptr);
    // Only the PARAM child element is left, and the text inside PARAM adds no child element.
    EXPECT_EQ (withText->getNumChildElements(), 1);
    EXPECT_EQ (withText->getChildElement (0)->getNumChildElements(), 0);
}

} // namespace
