#include "ParameterLayout.h"

#include "ParameterIds.h"
#include "core/NumberText.h"

#include <cmath>

namespace qv
{

juce::NormalisableRange<float> makeLogRange (float start, float end)
{
    const float k = std::log (end / start);
    return juce::NormalisableRange<float> (
        start, end,
        [k] (float rangeStart, float, float proportion) { return rangeStart * std::exp (k * proportion); },
        [k] (float rangeStart, float, float value) { return std::log (value / rangeStart) / k; });
}

const juce::StringArray& followChoices()
{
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
            return length > 0 ? text.substring (0, length) : text;
        });
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    params.reserve ((size_t) numParameters);

    for (const auto& spec : parameterSpecs)
    {
        const juce::ParameterID id { spec.id, 1 };
        switch (spec.kind)
        {
            case ParamKind::intParam:
                params.push_back (std::make_unique<juce::AudioParameterInt> (id, spec.name, (int) spec.minValue,
                                                                             (int) spec.maxValue, (int) spec.defaultValue));
                break;
            case ParamKind::boolParam:
                params.push_back (std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue > 0.5f));
                break;
            case ParamKind::linearFloat:
            {
                const juce::NormalisableRange<float> range (spec.minValue, spec.maxValue, spec.step);
                params.push_back (std::make_unique<juce::AudioParameterFloat> (id, spec.name, range, spec.defaultValue,
                                                                               textAttributes (range)));
                break;
            }
            case ParamKind::logFloat:
            {
                const auto range = makeLogRange (spec.minValue, spec.maxValue);
                params.push_back (std::make_unique<juce::AudioParameterFloat> (id, spec.name, range, spec.defaultValue,
                                                                               textAttributes (range)));
                break;
            }
            case ParamKind::follow:
                params.push_back (std::make_unique<juce::AudioParameterChoice> (id, spec.name, followChoices(), 0));
                break;
        }
    }

    return { params.begin(), params.end() };
}

} // namespace qv
