/*
 * Builds the plugin's parameters from the parameter table, one per spec row in table order, as
 * int, bool, linear float, logarithmic float or three-way choice parameters. Float parameters show
 * their value with a full stop and as many decimals as their step needs. They read typed text in
 * the unit that unitOf picks from the ending of the ID. Counts and switches get their own text
 * readers. makeLogRange supplies the mapping for the log rows, and followChoices the choice list
 * that every follow row shares.
 */
#include "ParameterLayout.h"

#include "ParameterIds.h"
#include "core/NumberText.h"
#include "core/TypedValue.h"

#include <cmath>
#include <utility>

namespace qv
{

juce::NormalisableRange<float> makeLogRange (float start, float end)
{
    // A proportion p maps to start * e^(k p): for 20..20000, k = ln 1000 ≈ 6.908 and p = 0.5 gives
    // ≈ 632.5, the geometric mean. Both ends must be positive and distinct for the logs to be
    // defined.
    const float k = std::log (end / start);
    return juce::NormalisableRange<float> (
        start, end,
        [k] (float rangeStart, float, float proportion) { return rangeStart * std::exp (k * proportion); },
        [k] (float rangeStart, float, float value) { return std::log (value / rangeStart) / k; });
}

const char* unitOf (std::string_view id)
{
    // By the word that names the setting, at the end of its ID: "reverbTail", "gateThreshold".
    static constexpr std::pair<std::string_view, const char*> settingUnits[] {
        { "TimeFree", " ms" }, { "Attack", " ms" },   { "Release", " ms" },  { "Time", " ms" },
        { "PreDelay", " ms" }, { "Tail", " s" },      { "Freq", " Hz" },     { "Rate", " Hz" },
        { "Speed", " Hz" },    { "Threshold", " dB" }, { "Vol", " dB" },     { "Input", " dB" },
        { "Output", " dB" },   { "Mix", " %" },       { "Peak", " %" },      { "Drive", " %" },
        { "Warmth", " %" },    { "Tone", " %" },      { "Amt", " %" },       { "Degrade", " %" },
        { "Age", " %" },       { "Depth", " %" },     { "Wow", " %" },       { "Flutter", " %" },
        { "Diffuse", " %" },   { "Width", " %" },
    };

    // A companion loses its suffix, so "gateThresholdRange" is looked up as "gateThreshold" and
    // gets " dB".
    if (id.ends_with ("Range"))
        id.remove_suffix (5);
    // The bare IDs are compared whole because ends_with is case-sensitive and would not match
    // "Input" or "Mix".
    if (id == "input" || id == "output")
        return " dB";
    if (id == "mix")
        return " %";
    // The first table word that ends the ID wins, for example "reverbPreDelay" gives " ms"; with
    // no match the unit is empty.
    for (const auto& [word, unit] : settingUnits)
        if (id.ends_with (word))
            return unit;
    return "";
}

const juce::StringArray& followChoices()
{
    // Built once on first use; the stored indices are 0 Stutter, 1 Refresh, 2 Inactive.
    static const juce::StringArray choices { "Stutter", "Refresh", "Inactive" };
    return choices;
}

namespace
{
/** The framework's own value text (as many decimals as the step has, none for a whole step),
    written with a full stop whatever the C++ global locale of the host process: the framework's
    default follows that locale, and reads its own text back with a full stop only. */
juce::AudioParameterFloatAttributes textAttributes (const juce::NormalisableRange<float>& range)
{
    // Seven decimals are used when there is no step, as for the log ranges.
    int decimals = 7;
    if (range.interval != 0.0f)
    {
        if (juce::approximatelyEqual (std::abs (range.interval - std::floor (range.interval)), 0.0f))
            decimals = 0;
        else
            for (auto v = std::abs (juce::roundToInt (range.interval * std::pow (10, decimals))); v % 10 == 0 && decimals > 0; v /= 10)
                --decimals;
    }

    return juce::AudioParameterFloatAttributes().withStringFromValueFunction (
        [decimals] (float v, int length)
        {
            const auto text = decimals == 0 ? NumberText::plain (v) : NumberText::fixed (v, decimals);
            // A positive length is the most characters the caller will take, so the text is cut to
            // fit.
            return length > 0 ? text.substring (0, length) : text;
        });
}

/** A float parameter whose text-to-value (what a host's text entry uses) reads a typed text as
    the window's read-outs do, in the parameter's own unit. A text that names no value leaves
    the value where it is. */
class FloatParameter final : public juce::AudioParameterFloat
{
public:
    FloatParameter (const juce::ParameterID& id, const juce::String& name, const juce::NormalisableRange<float>& range,
                    float defaultValue, const char* unitOfValues)
        : juce::AudioParameterFloat (id, name, range, defaultValue, textAttributes (range)), unit (unitOfValues)
    {
    }

    float getValueForText (const juce::String& text) const override
    {
        const auto value = TypedValue::read (text, unit);
        if (! value)
            return convertTo0to1 (get());
        const auto& range = getNormalisableRange();
        // The value is clamped in double to the range ends before mapping, so an out-of-range
        // entry lands on the nearer end.
        return convertTo0to1 ((float) juce::jlimit ((double) range.start, (double) range.end, *value));
    }

private:
    const juce::String unit;
};

/** A count's and a switch's text-to-value: the framework's own, read without its overflow. */
juce::AudioParameterIntAttributes wholeNumberAttributes()
{
    return juce::AudioParameterIntAttributes().withValueFromStringFunction ([] (const juce::String& text)
                                                                             { return TypedValue::wholeNumber (text); });
}

juce::AudioParameterBoolAttributes switchAttributes()
{
    return juce::AudioParameterBoolAttributes().withValueFromStringFunction (
        [] (const juce::String& text)
        {
            // Words are checked case-insensitively first; any other text counts as on when its
            // whole number is non-zero, so "2" is on and "0" is off.
            for (const auto* on : { "on", "yes", "true" })
                if (text.equalsIgnoreCase (on))
                    return true;
            for (const auto* off : { "off", "no", "false" })
                if (text.equalsIgnoreCase (off))
                    return false;
            return TypedValue::wholeNumber (text) != 0;
        });
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    params.reserve ((size_t) numParameters);

    for (const auto& spec : parameterSpecs)
    {
        // Every parameter carries version hint 1.
        const juce::ParameterID id { spec.id, 1 };
        switch (spec.kind)
        {
            case ParamKind::intParam:
                params.push_back (std::make_unique<juce::AudioParameterInt> (id, spec.name, (int) spec.minValue,
                                                                             (int) spec.maxValue, (int) spec.defaultValue,
                                                                             wholeNumberAttributes()));
                break;
            case ParamKind::boolParam:
                // The table stores a switch default as 1 or 0, so the test against 0.5 gives the
                // bool back.
                params.push_back (std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue > 0.5f,
                                                                              switchAttributes()));
                break;
            case ParamKind::linearFloat:
            {
                const juce::NormalisableRange<float> range (spec.minValue, spec.maxValue, spec.step);
                params.push_back (std::make_unique<FloatParameter> (id, spec.name, range, spec.defaultValue, unitOf (spec.id)));
                break;
            }
            case ParamKind::logFloat:
            {
                const auto range = makeLogRange (spec.minValue, spec.maxValue);
                params.push_back (std::make_unique<FloatParameter> (id, spec.name, range, spec.defaultValue, unitOf (spec.id)));
                break;
            }
            case ParamKind::follow:
                // Default index 0 is "Stutter".
                params.push_back (std::make_unique<juce::AudioParameterChoice> (id, spec.name, followChoices(), 0));
                break;
        }
    }

    // The layout takes the parameters in creation order, which ParamIndex mirrors.
    return { params.begin(), params.end() };
}

} // namespace qv
