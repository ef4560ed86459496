/*
 * Turns a free-text prompt into "id=value" settings text and applies such text to the parameter
 * state. generateSettings normalises the prompt and scores every keyword rule by how many of its
 * keywords occur. buildSettings then draws which targets take part and one value per parameter.
 * applySettings parses the lines back, sets each known parameter and writes the summary. The rule
 * list and the one random engine are shared state, so every draw advances the sequence, and the
 * results depend on the seed and on the order of calls.
 */
#include "PatchGenerator.h"

#include "KeywordRuleTables.h"
#include "core/NumberText.h"

#include <algorithm>
#include <map>

namespace
{
/** Fixed notation with two decimals ("10.50", "-6.00") and a full stop whatever the locale of the
    host process: the settings text is read back as a number, and the summary shows the same text. */
juce::String twoDecimals (double value)
{
    return qv::NumberText::fixed (value, 2);
}
} // namespace

PatchGenerator::PatchGenerator (juce::AudioProcessorValueTreeState& state, std::uint32_t seed)
    : parameters (state), engine (seed)
{
    // The rules are filled at construction, so generateSettings works without any further set-up
    // call.
    initialiseRules();
}

void PatchGenerator::initialiseRules()
{
    // Clearing first keeps a second call from appending every table twice.
    rules.clear();
    KeywordRuleTables::addTimingRules (rules);
    KeywordRuleTables::addEffectRules (rules);
    KeywordRuleTables::addIntensityRules (rules);
    KeywordRuleTables::addGenreRules (rules);
    KeywordRuleTables::addTextureRules (rules);
}

juce::String PatchGenerator::generateSettings (const juce::String& prompt)
{
    // A non-empty match can still give empty text when every target loses its probability draw.
    const auto matched = matchRules (normalisePrompt (prompt));
    if (matched.empty())
        return {};
    return buildSettings (matched);
}

juce::String PatchGenerator::normalisePrompt (const juce::String& text)
{
    auto result = text.toLowerCase();
    // Marks become blanks rather than being removed, so "dark,warm" still splits into two words.
    for (auto* mark : { ",", ".", "!", "?", ";", ":" })
        result = result.replace (mark, " ");
    // One replace pass is not enough: three blanks become two after the first pass and one after
    // the second.
    while (result.contains ("  "))
        result = result.replace ("  ", " ");
    return result.trim();
}

std::vector<PatchGenerator::Match> PatchGenerator::scoreRules (const juce::String& normalisedText) const
{
    std::vector<Match> scored;
    for (const auto& rule : rules)
    {
        if (rule.keywords.isEmpty())
            continue;

        int found = 0;
        float sum = 0.0f;
        for (const auto& keyword : rule.keywords)
        {
            // This is a substring test, so a keyword also matches inside longer words that contain
            // it.
            if (normalisedText.containsIgnoreCase (keyword))
            {
                ++found;
                sum += rule.weight;
            }
        }

        // Score is the weight times the found count, raised 30% per extra hit: weight 2 with 3
        // keywords found gives 6 * 1.6 = 9.6.
        if (found > 0)
            scored.push_back ({ &rule, sum * ((float) (found - 1) * 0.3f + 1.0f) });
    }

    // Stable, so equal scores keep list order however many rules matched.
    std::stable_sort (scored.begin(), scored.end(), [] (const Match& a, const Match& b) { return a.score > b.score; });
    return scored;
}

std::vector<const KeywordRule*> PatchGenerator::matchRules (const juce::String& normalisedText) const
{
    std::vector<const KeywordRule*> matched;
    // The pointers point into rules and stay valid only until the list is rebuilt.
    for (const auto& match : scoreRules (normalisedText))
        matched.push_back (match.rule);
    return matched;
}

juce::String PatchGenerator::buildSettings (const std::vector<const KeywordRule*>& matched)
{
    // juce::String's ordering is by character code, so upper case sorts before lower case.
    std::map<juce::String, std::vector<std::pair<float, float>>> ranges;
    // There is one draw per target, in match order; probability 1 always passes because
    // nextUniform never exceeds 1.
    for (const auto* rule : matched)
        for (const auto& target : rule->targets)
            if (target.probability >= nextUniform())
                ranges[target.parameterID].emplace_back (target.min, target.max);

    juce::String text;
    // The map visits IDs in sorted order, so the lines come out sorted by ID, not by rule.
    for (const auto& [id, list] : ranges)
    {
        float lo = list.front().first;
        float hi = list.front().second;
        if (list.size() > 1)
        {
            float sumMin = 0.0f;
            float sumMax = 0.0f;
            for (const auto& [min, max] : list)
            {
                sumMin += min;
                sumMax += max;
            }
            // Several rules on one parameter average their bounds: (0,10) and (20,40) give the
            // range 10..25.
            lo = sumMin / (float) list.size();
            hi = sumMax / (float) list.size();
        }
        // The value draws come after all target draws, one per parameter, in ID order.
        text << id << "=" << twoDecimals ((double) randomInRange (lo, hi)) << "\n";
    }
    return text;
}

float PatchGenerator::nextUniform()
{
    return (float) engine() / 4294967296.0f;
}

float PatchGenerator::randomInRange (float min, float max)
{
    return min + nextUniform() * (max - min);
}

juce::String PatchGenerator::filterAssignments (const juce::String& text)
{
    juce::String result;
    for (auto line : juce::StringArray::fromLines (text.trim()))
    {
        line = line.trim();
        if (line.isNotEmpty() && line.contains ("="))
            result << line << "\n";
    }
    return result.trim();
}

int PatchGenerator::applySettings (const juce::String& settingsText)
{
    // Cleared at once so a failed run never shows the previous run's summary.
    summaryText = {};
    const auto assignments = filterAssignments (settingsText);
    if (assignments.isEmpty())
    {
        summaryText = noKeywordsText;
        return 0;
    }

    int count = 0;
    juce::String lines;
    for (const auto& line : juce::StringArray::fromLines (assignments))
    {
        if (! line.contains ("="))
            continue;

        // The text before the first "=" is the ID; text after it that is not a number reads as 0.
        const auto id = line.upToFirstOccurrenceOf ("=", false, false).trim();
        // The framework reads a full stop as the decimal point whatever the host's locale.
        const auto value = (float) line.fromFirstOccurrenceOf ("=", false, false).trim().getDoubleValue();
        // Unknown IDs are skipped and not counted.
        if (! setParameterValue (id, value))
            continue;

        // The summary shows the value as parsed, before it is snapped or clamped to the
        // parameter's range.
        lines << id << " = " << twoDecimals ((double) value) << "\n";
        ++count;
    }

    if (count < 1)
        summaryText = noValidParametersText;
    else
        summaryText = juce::String (count) + " parameters applied:\n" + lines;
    return count;
}

bool PatchGenerator::setParameterValue (const juce::String& parameterID, float value)
{
    auto* parameter = parameters.getParameter (parameterID);
    if (parameter == nullptr)
        return false;

    const auto& range = parameter->getNormalisableRange();
    // snapToLegalValue clamps the value into the range and onto its step before it is mapped to
    // 0..1 for the host.
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    return true;
}
