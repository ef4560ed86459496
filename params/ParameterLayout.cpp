#include "ParameterLayout.h"

#include "ParameterIds.h"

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
                params.push_back (std::make_unique<juce::AudioParameterFloat> (
                    id, spec.name, juce::NormalisableRange<float> (spec.minValue, spec.maxValue, spec.step),
                    spec.defaultValue));
                break;
            case ParamKind::logFloat:
                params.push_back (std::make_unique<juce::AudioParameterFloat> (
                    id, spec.name, makeLogRange (spec.minValue, spec.maxValue), spec.defaultValue));
                break;
            case ParamKind::follow:
                params.push_back (std::make_unique<juce::AudioParameterChoice> (id, spec.name, followChoices(), 0));
                break;
        }
    }

    return { params.begin(), params.end() };
}

} // namespace qv
