// Numbers written or read as text, in a process whose locale writes a comma as the decimal point
// (a host running with its user's German locale): the host state, preset files, the parameters'
// own texts and the window's read-outs and typed values must come out as they do under "C".

#include "TestHelpers.h"

#include "core/NumberText.h"
#include "core/PresetManager.h"
#include "params/ParameterIds.h"
#include "ui/ReadoutFormat.h"
#include "ui/controls/PopupValueLabel.h"
#include "core/TypedValue.h"
#include "ui/controls/ValueText.h"

#include <gtest/gtest.h>

namespace
{
/** Every parameter off its default and off its grid, so that most stored values carry decimals. */
void spreadParameters (HLQuaverraAudioProcessor& p)
{
    for (int i = 0; i < qv::numParameters; ++i)
    {
        auto* param = p.apvts.getParameter (qv::parameterSpecs[(size_t) i].id);
        param->setValueNotifyingHost (0.031f + 0.93f * (float) ((i * 53) % 97) / 96.0f);
    }
}

void expectSameValues (HLQuaverraAudioProcessor& actual, HLQuaverraAudioProcessor& expected, bool withPresetIndex)
{
    for (const auto& spec : qv::parameterSpecs)
        if (withPresetIndex || juce::String (spec.id) != qv::ParamID::currentPresetIndex)
        {
            EXPECT_EQ (qvtest::valueOf (actual, spec.id), qvtest::valueOf (expected, spec.id)) << spec.id;
        }
}

/** What the product writes for, and reads from, numbers shown or typed as text. */
juce::StringArray numberTexts (HLQuaverraAudioProcessor& p)
{
    juce::StringArray texts;

    // The parameters' own texts, which hosts show and the test host's --set and --list-params use.
    for (auto* param : p.getParameters())
        for (const float proportion : { 0.0f, 0.137f, 0.5f, 0.861f, 1.0f })
        {
            const auto text = param->getText (proportion, 0);
            texts.add (text + " -> " + qv::NumberText::fixed (param->getValueForText (text), 9));
        }

    const char* suffixes[] = { "", " dB", " ms", " Hz", " %", " s" };
    for (const float v : { -61.0f, -12.345f, -0.004f, 0.456f, 10.5f, 999.99f, 1234.5f, 15000.0f })
    {
        texts.add (formatValue (v));
        for (const auto* suffix : suffixes)
            texts.add (formatUnitValue (v, suffix, true) + " | " + formatUnitValue (v, suffix, false));
        for (const auto* id : { "delayFeedback", "reverbTail", "lopassFreq", "delayTime", "gateThreshold", "chorusDepth",
                                "compressorRatio" })
            texts.add (PopupValueLabel::formatParameterValue (v, id));
        texts.add (qv::readout::formatFreeTime (std::abs (v)));
        texts.add (qv::readout::formatFreezeMessage (std::abs (v) * 441.0, 44100.0).value_or ("none"));
    }

    for (const auto* typed : { "0.45", "-6.5 dB", "1.5 s", "2.5khz", "12.75 %", "-inf", "1e3", "7,5" })
        for (const auto* suffix : suffixes)
        {
            const auto value = qv::TypedValue::read (typed, suffix);
            texts.add (value.has_value() ? qv::NumberText::fixed (*value, 9) : juce::String ("none"));
        }
    return texts;
}
} // namespace

TEST (CommaDecimalLocale, HostStateAndPresetFilesRoundTripAsUnderC)
{
    qvtest::TemporaryHome home;
    HLQuaverraAudioProcessor original;
    spreadParameters (original);
    const auto file = home.folder.getChildFile ("Locale Check.qv2p");

    const auto blockInC = qvtest::saveState (original);
    createPresetManager (original)->savePresetFile (file);
    const auto fileInC = file.loadFileAsString();
    ASSERT_TRUE (file.deleteFile());

    qvtest::CommaDecimalLocale locale;
    ASSERT_TRUE (locale.isActive()) << qvtest::CommaDecimalLocale::missing;

    const auto block = qvtest::saveState (original);
    EXPECT_EQ (qvtest::textOf (block), qvtest::textOf (blockInC));
    HLQuaverraAudioProcessor restored;
    qvtest::loadState (restored, block);
    expectSameValues (restored, original, true);
    EXPECT_EQ (qvtest::saveState (restored), blockInC);

    createPresetManager (original)->savePresetFile (file);
    EXPECT_EQ (file.loadFileAsString(), fileInC);
    HLQuaverraAudioProcessor loaded;
    createPresetManager (loaded)->loadPresetFile (file);
    expectSameValues (loaded, original, false); // a preset load sets no factory index
}

TEST (CommaDecimalLocale, ParameterTextsReadOutsAndTypedValuesAsUnderC)
{
    HLQuaverraAudioProcessor processor;
    const auto inC = numberTexts (processor);

    qvtest::CommaDecimalLocale locale;
    ASSERT_TRUE (locale.isActive()) << qvtest::CommaDecimalLocale::missing;
    const auto underTheLocale = numberTexts (processor);

    ASSERT_EQ (underTheLocale.size(), inC.size());
    for (int i = 0; i < inC.size(); ++i)
    {
        EXPECT_EQ (underTheLocale[i], inC[i]);
    }
}

// The documents keep their bytes: the locale-free number texts are the framework's own in "C".
TEST (CommaDecimalLocale, NumberTextsAreTheFrameworksInC)
{
    std::vector<double> values { 0.0,     -0.0,    1.0,      -6.0,    0.5,       0.45,     10.5,    -60.1,   0.707,
                                 20000.0, 1.0e-6,  -2.5e-7,  1.0e-5,  1.0001e-5, 999999.9, 1.0e6,   3.0e9,   123.456,
                                 0.1,     0.01,    0.001,    0.0001,  0.09999,   9.99,     99.99,   999.99,  9999.99,
                                 99999.9, -0.333,  1.0 / 3.0, 2.0 / 3.0, 44100.0, 0.123456789, 7.0e-3, -1234.5678 };
    HLQuaverraAudioProcessor processor;
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            for (int i = 0; i <= 40; ++i)
                values.push_back ((double) ranged->convertFrom0to1 ((float) i / 40.0f));

    for (const double v : values)
    {
        EXPECT_EQ (qv::NumberText::serialised (v), juce::var (v).toString()) << v;
        EXPECT_EQ (qv::NumberText::plain (v), juce::String (v)) << v;
        for (const int decimals : { 1, 2, 3, 7 })
            EXPECT_EQ (qv::NumberText::fixed (v, decimals), juce::String (v, decimals)) << v;
    }
}
