// Prompt matching, the seeded draws and applying the settings, through the real processor.

#include "TestHelpers.h"
#include "generator/PatchGenerator.h"
#include "params/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

namespace
{
// nameOf treats the generator's rule list as these five tables laid end to end in this order, so
// the names the cases expect hold only while the tables keep this order.
constexpr const char* tableNames[] = { "timing", "effect", "intensity", "genre", "texture" };
// The sizes add up to 288 rules. If a table grows or shrinks, every name after it in the list
// shifts, and the expected names in the cases below move with it.
constexpr int tableSizes[] = { 55, 63, 38, 44, 88 };

/** "genre 3" for the third rule of the genre table. */
juce::String nameOf (const std::vector<KeywordRule>& rules, const KeywordRule* rule)
{
    // The rule must point into rules, so that the pointer difference is its index in the list.
    // Example: index 60 is not below 55, drops to 5 in the effect table and gives "effect 6". An
    // index of 288 or more falls through every table to "?".
    int index = (int) (rule - rules.data());
    for (int t = 0; t < 5; ++t)
    {
        if (index < tableSizes[t])
            return juce::String (tableNames[t]) + " " + juce::String (index + 1);
        index -= tableSizes[t];
    }
    return "?";
}

// Members are built in the order they are declared, so processor already exists when generator
// takes its apvts. untouched is never written and keeps the default values to compare against.
struct GeneratorFixture : ::testing::Test
{
    HLQuaverraAudioProcessor processor;
    HLQuaverraAudioProcessor untouched;
    PatchGenerator generator { processor.apvts, 5489u };

    // Reads the current value from processor, the one the generator writes to.
    float value (const char* id) { return qvtest::valueOf (processor, id); }

    /** Every parameter that differs from a fresh processor's, as "id=value". */
    juce::StringArray changedParameters()
    {
        // Compares each parameter exactly against the fresh processor, so even a change in the
        // last bit of a value shows up here.
        juce::StringArray changed;
        for (const auto& spec : qv::parameterSpecs)
            if (value (spec.id) != qvtest::valueOf (untouched, spec.id))
                changed.add (juce::String (spec.id) + "=" + juce::String (value (spec.id)));
        return changed;
    }
};
} // namespace

TEST (PatchGeneratorNormalise, LowerCasePunctuationToBlanksCollapsedAndTrimmed)
{
    // Commas, stops, colons, semicolons, question and exclamation marks become blanks. Hyphens,
    // apostrophes, double quotes, and tabs or newlines inside the prompt are kept, and only the
    // two ends lose their whitespace.
    const std::pair<const char*, const char*> cases[] = {
        { "Trap, Hip Hop!", "trap hip hop" },
        { "  Slow;dreamy:  VOCALS?. ", "slow dreamy vocals" },
        { "hip-hop\tand\nmore", "hip-hop\tand\nmore" },
        { "\t It's \"808\"...\n", "it's \"808\"" },
        { "", "" },
    };
    for (const auto& [prompt, expected] : cases)
    {
        EXPECT_EQ (PatchGenerator::normalisePrompt (prompt), juce::String (expected)) << prompt;
    }
}

TEST_F (GeneratorFixture, PromptsMatchRulesWithTheirScores)
{
    struct Case
    {
        const char* prompt;
        std::vector<std::pair<const char*, float>> matches; // best first
    };
    // Keywords match inside words, as "orbit" through "bit" shows. "hip,hop" matches only because
    // normalising turns the comma into a blank, while the hyphen, tab and newline forms stay
    // unmatched.
    const Case cases[] = {
        { "Trap, Hip Hop!", { { "genre 3", 9.6f } } }, // "trap", "hip hop" and "rap": n = 3
        { "trap", { { "genre 3", 5.2f } } },           // "trap" and "rap"
        { "hip,hop", { { "genre 3", 2.0f } } },
        { "hip-hop", {} },
        { "hiphop", {} },
        { "hip\nhop", {} },
        { "vocals", {} },
        { "orbit", { { "timing 43", 1.5f } } },   // through "bit"
        { "guitar", { { "texture 82", 2.0f } } }, // through "tar"
        { "bold", { { "intensity 34", 1.8f }, { "texture 1", 1.8f } } }, // tie keeps list order
        { "triplets", { { "timing 14", 3.64f } } },
        { "slow dreamy vocals", { { "timing 8", 1.3f }, { "intensity 31", 1.3f } } },
    };

    const auto& rules = generator.getRules();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prompt);
        // scoreRules is given the normalised text, as a caller would pass it, and returns the
        // rules best first.
        const auto scored = generator.scoreRules (PatchGenerator::normalisePrompt (c.prompt));
        // ASSERT rather than EXPECT, so the loop below never indexes past the shorter list.
        ASSERT_EQ (scored.size(), c.matches.size());
        for (size_t i = 0; i < scored.size(); ++i)
        {
            EXPECT_EQ (nameOf (rules, scored[i].rule), juce::String (c.matches[i].first));
            EXPECT_FLOAT_EQ (scored[i].score, c.matches[i].second);
        }
        // matchRules must give the same rules, in the same order, as scoreRules.
        const auto matched = generator.matchRules (PatchGenerator::normalisePrompt (c.prompt));
        ASSERT_EQ (matched.size(), scored.size());
        for (size_t i = 0; i < matched.size(); ++i)
        {
            EXPECT_EQ (matched[i], scored[i].rule);
        }
    }
}

TEST_F (GeneratorFixture, ManyEqualScoresKeepListOrder)
{
    // A prompt that names the first keyword of every rule; ties must keep table order however
    // many rules matched.
    juce::StringArray words;
    for (const auto& rule : generator.getRules())
        words.add (rule.keywords[0]);
    const auto scored = generator.scoreRules (words.joinIntoString (" "));
    // A long list of matches makes sure that ties are checked across many rules, not just a few.
    ASSERT_GT (scored.size(), 32u);
    for (size_t i = 1; i < scored.size(); ++i)
        if (scored[i - 1].score == scored[i].score)
        {
            // Both pointers point into the same rule vector, so a lower address means an earlier
            // place in the tables.
            EXPECT_LT (scored[i - 1].rule, scored[i].rule);
        }
}

TEST (PatchGeneratorDraws, SeedGivesTheReferenceSequence)
{
    // An mt19937 seeded with 5489 gives the standard reference sequence, and the generator's seed
    // must reproduce it.
    std::mt19937 engine (5489u);
    const auto x = engine();
    EXPECT_EQ (x, 3499211612u);
    // Dividing the 32-bit draw by 2^32 maps it into [0, 1).
    EXPECT_FLOAT_EQ ((float) x / 4294967296.0f, 0.81472367f);

    HLQuaverraAudioProcessor processor;
    PatchGenerator generator (processor.apvts, 5489u);
    EXPECT_FLOAT_EQ (generator.randomInRange (0.0f, 1.0f), 0.81472367f);
    // The second draw of the engine, scaled into the range: 10 + 10 × 0.13548 ≈ 11.35.
    EXPECT_FLOAT_EQ (generator.randomInRange (10.0f, 20.0f), 10.0f + 10.0f * (581869302.0f / 4294967296.0f));
}

TEST (PatchGeneratorGoldens, SeededRunsGiveTheirValuesInAnyLocale)
{
    // Seed 5489, one fresh engine per prompt. Every draw of the sequence shows in these values, so
    // a draw taken in the wrong order, or a number written in the host's locale, moves them.
    struct Golden
    {
        const char* prompt;
        const char* settings;
        std::vector<std::pair<const char*, float>> applied; // every parameter that may change, as set
    };
    // Each golden's settings text lists its ids in alphabetical order with two decimals. The
    // applied values show where a parameter's step or minimum moved the value that was drawn.
    const Golden goldens[] = {
        { "hardstyle",
          "compressorMix=92.65\ncompressorThreshold=-11.92\ndistortionDrive=81.95\ndistortionMix=93.21\n"
          "limiterMix=92.78\nlimiterThreshold=-2.43\nstutterSync=1.00\nstutterTimeBpm=10.97\n",
          { { "compressorMix", 92.65f }, { "compressorThreshold", -11.92f }, { "distortionDrive", 81.95f },
            { "distortionMix", 93.21f }, { "limiterMix", 92.78f }, { "limiterThreshold", -2.43f },
            { "stutterSync", 1.0f }, { "stutterTimeBpm", 11.0f } } }, // the step rounds 10.97
        { "triplets", // the indices that took part are averaged, then the step rounds the mean
          "refreshSync=1.00\nstutterSync=1.00\nstutterTimeBpm=10.50\n",
          { { "refreshSync", 1.0f }, { "stutterSync", 1.0f }, { "stutterTimeBpm", 11.0f } } },
        { "whispered", // two rules: "whispered" and the "whisper" inside it; one de-esser target missed its draw
          "compressorMix=42.93\ncompressorThreshold=-19.53\ndeesserFreq=6113.99\ngateMix=25.65\n"
          "gateThreshold=-33.59\nmix=27.36\n",
          { { "compressorMix", 42.93f }, { "compressorThreshold", -19.53f }, { "deesserFreq", 6113.99f },
            { "gateMix", 25.65f }, { "gateThreshold", -33.59f }, { "mix", 27.36f } } },
        { "instant",
          "refreshTimeBpm=3.25\nrefreshTimeFree=24.38\nstutterTimeBpm=1.83\nstutterTimeFree=2.99\n",
          { { "refreshTimeBpm", 3.0f }, { "refreshTimeFree", 24.0f }, { "stutterTimeBpm", 2.0f },
            { "stutterTimeFree", 5.0f } } }, // 2.99 ms lies below the parameter's minimum
    };

    // The first run uses the process's own locale and the second a comma-decimal one. Both must
    // give the same text and values.
    for (const bool commaDecimal : { false, true })
    {
        // Held in an optional, so the locale is set up only on the second run and ends with that
        // iteration.
        std::optional<qvtest::CommaDecimalLocale> locale;
        if (commaDecimal)
        {
            locale.emplace();
            // Fails the run, rather than passing quietly, when the comma-decimal locale cannot be
            // made active.
            ASSERT_TRUE (locale->isActive()) << qvtest::CommaDecimalLocale::missing;
        }
        SCOPED_TRACE (commaDecimal ? qvtest::CommaDecimalLocale::name : "the process's own locale");

        for (const auto& golden : goldens)
        {
            SCOPED_TRACE (golden.prompt);
            // A new processor and generator for each golden, so every prompt starts from the first
            // draw of the seed.
            HLQuaverraAudioProcessor processor, untouched;
            PatchGenerator generator (processor.apvts, 5489u);

            const auto settings = generator.generateSettings (golden.prompt);
            EXPECT_EQ (settings, juce::String (golden.settings));
            const int count = (int) golden.applied.size();
            EXPECT_EQ (generator.applySettings (settings), count);
            // The summary repeats the settings text as written, with " = " between id and value.
            // It does not show the values after snapping, so "instant" reports 2.99 even though 5
            // is set.
            EXPECT_EQ (generator.getSummaryText(),
                       juce::String (count) + " parameters applied:\n" + juce::String (golden.settings).replace ("=", " = "));

            for (const auto& spec : qv::parameterSpecs)
            {
                const auto named = std::find_if (golden.applied.begin(), golden.applied.end(),
                                                 [&spec] (const auto& a) { return juce::String (a.first) == spec.id; });
                // Parameters not listed in the golden must still hold the fresh processor's value.
                const float expected = named != golden.applied.end() ? named->second : qvtest::valueOf (untouched, spec.id);
                // The tolerance grows with the size of the value: about 0.0062 for a deesserFreq
                // of 6113.99.
                EXPECT_NEAR (qvtest::valueOf (processor, spec.id), expected, 1.0e-4f + std::abs (expected) * 1.0e-6f)
                    << spec.id;
            }
        }
    }
}

TEST_F (GeneratorFixture, ApplyingSnapsClampsAndReports)
{
    struct Case
    {
        const char* settings;
        int applied;
        const char* summary;
        std::vector<std::pair<const char*, float>> values;
    };
    // The cases show what counts as applied. Unknown ids and a line without "=" are skipped. A
    // value that cannot be read counts as 0.00 and then rests at its parameter's floor. The
    // summary shows what was written, while the value stored is stepped or clamped.
    const Case cases[] = {
        { "", 0, "No keywords recognized. Parameters unchanged.", {} },
        { " \n\r\n ", 0, "No keywords recognized. Parameters unchanged.", {} },
        { "noSuchParameter=3\nalsoNot=1\n", 0, "No valid parameters found to apply", {} },
        { "stutterTimeFree=2.5\n", 1, "1 parameters applied:\nstutterTimeFree = 2.50\n", { { "stutterTimeFree", 5.0f } } },
        { "  delayMix = 40.004 \r\nbogus line\nbitcrusherBit=abc\n", 2,
          "2 parameters applied:\ndelayMix = 40.00\nbitcrusherBit = 0.00\n",
          { { "delayMix", 40.0f }, { "bitcrusherBit", 1.0f } } },
        { "lopassFreq=25000\ncompressorRatio=4.04\n", 2, "2 parameters applied:\nlopassFreq = 25000.00\ncompressorRatio = 4.04\n",
          { { "lopassFreq", 18000.0f }, { "compressorRatio", 4.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.settings);
        // A fresh processor for each case, so the values left by one case cannot hide the effect
        // of the next.
        HLQuaverraAudioProcessor fresh;
        PatchGenerator g (fresh.apvts, 1u);
        EXPECT_EQ (g.applySettings (c.settings), c.applied);
        EXPECT_EQ (g.getSummaryText(), juce::String (c.summary));
        for (const auto& [id, expected] : c.values)
        {
            EXPECT_NEAR (qvtest::valueOf (fresh, id), expected, 1.0e-3f) << id;
        }
    }
}

TEST (PatchGeneratorFilter, KeepsTrimmedAssignmentLines)
{
    // A lone carriage return splits lines as well, so "b " is dropped and "c = 2" kept. Lines that
    // hold "=" are trimmed and joined with "\n", with no trailing newline. Even a bare "=" stays.
    EXPECT_EQ (PatchGenerator::filterAssignments ("  a=1\r\n\n  b \r c = 2 \n=\n"), juce::String ("a=1\nc = 2\n="));
    EXPECT_EQ (PatchGenerator::filterAssignments ("no assignments\n"), juce::String());
}

TEST_F (GeneratorFixture, WideGivesTheLargestSpread)
{
    // Starting far from the top means that reading exactly 100 afterwards shows the prompt set the
    // width.
    qvtest::setPlain (processor, "spreadWidth", 10.0f);
    generator.applySettings (generator.generateSettings ("wide"));
    EXPECT_EQ (value ("spreadWidth"), 100.0f);
    // Two parameters are applied, and spreadMix is listed first.
    EXPECT_TRUE (generator.getSummaryText().startsWith ("2 parameters applied:\nspreadMix = "));
}

TEST_F (GeneratorFixture, NothingMatchedChangesNothing)
{
    // Includes the input box's placeholder text and the empty prompt, which must not match any
    // rule either.
    for (auto* prompt : { "vocals", "hiphop", "Enter your sound description...", "" })
    {
        EXPECT_EQ (generator.generateSettings (prompt), juce::String()) << prompt;
        EXPECT_EQ (generator.applySettings (generator.generateSettings (prompt)), 0);
        EXPECT_EQ (generator.getSummaryText(), juce::String (PatchGenerator::noKeywordsText));
    }
    // The list of changed ids goes into the failure message, so a failure names what moved.
    EXPECT_TRUE (changedParameters().isEmpty()) << changedParameters().joinIntoString (" ");
}

TEST_F (GeneratorFixture, RunsNeverTouchSweepEndsFollowChoicesOrGains)
{
    // Prompts that pack in many keywords, so that as many rules as possible get a chance to write.
    for (auto* prompt : { "aggressive hardstyle with a wide reverb tail", "cathedral telephone 808 glitch",
                          "slow dreamy vintage tape with ping pong delay", "nuclear power noise", "psychedelic shoegaze with a wah and a comb" })
        generator.applySettings (generator.generateSettings (prompt));

    for (const auto& spec : qv::parameterSpecs)
    {
        const juce::String id (spec.id);
        // Sweep ends, follow choices, input and output gains, the preset index and the page must
        // keep their fresh values whatever was matched.
        if (id.endsWith ("Range") || id.endsWith ("Follow") || id.endsWithIgnoreCase ("input")
            || id.endsWithIgnoreCase ("output") || id == "currentPresetIndex" || id == "pageNum")
        {
            EXPECT_EQ (value (spec.id), qvtest::valueOf (untouched, spec.id)) << id;
        }
    }
}

TEST_F (GeneratorFixture, KeywordsCallForTheirSound)
{
    // A musician's reading of a few rules: the drawn values must land where the words point.
    {
        // Each keyword gets its own processor and a generator seeded with 7, so no keyword's draws
        // depend on another's.
        HLQuaverraAudioProcessor p;
        PatchGenerator g (p.apvts, 7u);
        g.applySettings (g.generateSettings ("cathedral"));
        EXPECT_GE (qvtest::valueOf (p, "reverbTail"), 4.0f);
        EXPECT_GE (qvtest::valueOf (p, "reverbMix"), 40.0f);
    }
    {
        HLQuaverraAudioProcessor p;
        PatchGenerator g (p.apvts, 7u);
        g.applySettings (g.generateSettings ("telephone"));
        EXPECT_GE (qvtest::valueOf (p, "telephoneMix"), 80.0f);
    }
    {
        HLQuaverraAudioProcessor p;
        PatchGenerator g (p.apvts, 7u);
        g.applySettings (g.generateSettings ("glitch"));
        EXPECT_LE (qvtest::valueOf (p, "stutterTimeFree"), 125.0f);
        EXPECT_LE (qvtest::valueOf (p, "bitcrusherBit"), 8.0f);
    }
    {
        HLQuaverraAudioProcessor p;
        PatchGenerator g (p.apvts, 7u);
        g.applySettings (g.generateSettings ("808"));
        // The bounds check the direction a keyword points, not exact drawn values, so they hold
        // for any draw inside the rule's range.
        EXPECT_LE (qvtest::valueOf (p, "sidechainVol"), -6.0f);
        EXPECT_GE (qvtest::valueOf (p, "sidechainMix"), 40.0f);
    }
}
