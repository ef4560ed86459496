#pragma once

#include "KeywordRule.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <random>
#include <vector>

/** Turns a free description of a sound into parameter values: the keyword rules, the matching,
    the random draws and the settings text, applied to the processor's parameter state.
    One run at a time; it needs no window, so the popup runs it on a worker thread. */
class PatchGenerator
{
public:
    /** Seeds the engine once; every run of this generator continues that one sequence. */
    PatchGenerator (juce::AudioProcessorValueTreeState& state, std::uint32_t seed);

    /** Empties the rule list and appends the five tables: timing, effect, intensity, genre, texture. */
    void initialiseRules();
    const std::vector<KeywordRule>& getRules() const noexcept { return rules; }

    /** The settings text (one "id=value" line per parameter) that a prompt calls for; empty when
        no rule matched. */
    juce::String generateSettings (const juce::String& prompt);

    /** Lower case, punctuation to blanks, runs of blanks to one, trimmed. */
    static juce::String normalisePrompt (const juce::String& text);

    /** Matched rules with their scores, best first; equal scores keep list order. */
    struct Match
    {
        const KeywordRule* rule = nullptr;
        float score = 0.0f;
    };
    std::vector<Match> scoreRules (const juce::String& normalisedText) const;
    std::vector<const KeywordRule*> matchRules (const juce::String& normalisedText) const;

    juce::String buildSettings (const std::vector<const KeywordRule*>& matched);

    /** min + u * (max - min) with one draw u of the engine. */
    float randomInRange (float min, float max);

    /** The non-empty lines of a text that hold "=", each ending in a line feed, trimmed. */
    static juce::String filterAssignments (const juce::String& text);

    /** Sets every named parameter of a settings text and writes the summary; returns how many
        parameters it set. */
    int applySettings (const juce::String& settingsText);

    /** Snaps, clamps and sets one parameter with host notification; false for an unknown ID. */
    bool setParameterValue (const juce::String& parameterID, float value);

    /** What the last run applied, for the popup to show. */
    const juce::String& getSummaryText() const noexcept { return summaryText; }

    static constexpr const char* noKeywordsText = "No keywords recognized. Parameters unchanged.";
    static constexpr const char* noValidParametersText = "No valid parameters found to apply";

private:
    /** u = x / 2^32 from one 32-bit output x, so 0 <= u <= 1. */
    float nextUniform();

    juce::AudioProcessorValueTreeState& parameters;
    std::vector<KeywordRule> rules;
    std::mt19937 engine;
    juce::String summaryText;
};
