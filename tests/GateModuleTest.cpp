#include "TestHelpers.h"

#include "engine/modules/GateModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{

constexpr double rate = 44100.0;
/** A 1 kHz sine at sample n (phase in double, so long signals stay exact). */
float sine1k (double n, double sampleRate)
{
    return (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * n / sampleRate);
}

float dbToAmp (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

void prepareGate (qv::GateModule& gate, double sampleRate = rate)
{
    gate.prepare ({ sampleRate, 512, 2 });
}

/** A gate with mix 100 and 0 dB gains, the other settings as given (no sweep). */
void setUp (qv::GateModule& gate, float thresholdDb, float attackMs, float releaseMs)
{
    gate.threshold = thresholdDb;
    gate.thresholdRange = thresholdDb;
    gate.attack = attackMs;
    gate.attackRange = attackMs;
    gate.release = releaseMs;
    gate.releaseRange = releaseMs;
    gate.mix = 100.0f;
    gate.mixRange = 100.0f;
}

/** A 1 kHz sine whose amplitude follows the given segments (samples, dBFS; -200 = silence). */
std::vector<float> toneBursts (const std::vector<std::pair<int, float>>& segments)
{
    std::vector<float> out;
    for (const auto& [length, db] : segments)
        for (int i = 0; i < length; ++i)
        {
            const float amp = db <= -199.0f ? 0.0f : dbToAmp (db);
            out.push_back (amp * sine1k ((double) out.size(), rate));
        }
    return out;
}

/** Runs channel 0 through the gate with the slice and refresh positions counting up from 0. */
std::vector<float> run (qv::GateModule& gate, const std::vector<float>& in, int sliceLength = 1 << 30,
                        int refreshPeriod = 1 << 30)
{
    std::vector<float> out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = gate.processSample (in[i], 0, (int) i % sliceLength, sliceLength, (int) i % refreshPeriod,
                                     refreshPeriod);
    return out;
}

/** The gate's gain seen on the signal: out / in at samples loud enough to measure it. */
std::vector<std::pair<int, float>> observedGain (const std::vector<float>& in, const std::vector<float>& out,
                                                 int from, int to, float minLevel)
{
    std::vector<std::pair<int, float>> g;
    for (int i = from; i < to; ++i)
        if (std::abs (in[(size_t) i]) > minLevel)
            g.emplace_back (i, out[(size_t) i] / in[(size_t) i]);
    return g;
}

double rmsDb (const std::vector<float>& v, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) v[(size_t) i] * v[(size_t) i];
    return 10.0 * std::log10 (sum / (to - from) + 1.0e-30);
}

//==============================================================================
struct ThresholdCase
{
    float thresholdDb;
    float toneDb;
    bool open;
};

class GateThreshold : public ::testing::TestWithParam<ThresholdCase>
{
};

TEST_P (GateThreshold, SteadyToneIsPassedAboveAndSilencedBelow)
{
    const auto c = GetParam();
    qv::GateModule gate;
    prepareGate (gate);
    setUp (gate, c.thresholdDb, 1.0f, 50.0f);

    const auto in = toneBursts ({ { 44100, c.toneDb } });
    const auto out = run (gate, in);

    // Last 100 ms, long after the gate has settled.
    const double lossDb = rmsDb (out, 39690, 44100) - rmsDb (in, 39690, 44100);
    if (c.open)
        EXPECT_GT (lossDb, -0.5) << "a tone 10 dB above the threshold keeps the gate nearly open";
    else
        EXPECT_LT (lossDb, -80.0) << "a tone 10 dB below the threshold lets the gate close";
}

INSTANTIATE_TEST_SUITE_P (Table, GateThreshold,
                          ::testing::Values (ThresholdCase { -30.0f, -20.0f, true },
                                             ThresholdCase { -30.0f, -40.0f, false },
                                             ThresholdCase { -50.0f, -40.0f, true },
                                             ThresholdCase { -50.0f, -60.0f, false },
                                             ThresholdCase { -10.0f, 0.0f, true },
                                             ThresholdCase { -10.0f, -20.0f, false }));

//==============================================================================
struct TimeCase
{
    float ms;
    double sampleRate;
    double expectedTimeConstant; // samples for the gain to cover 1 - 1/e of its way
};

// Times whose coefficient would pass 0.999 are held there: a time constant of 1000 samples.
const std::vector<TimeCase> timeCases {
    { 1.0f, 44100.0, 44.1 },    { 10.0f, 44100.0, 441.0 }, { 20.0f, 44100.0, 882.0 },
    { 50.0f, 44100.0, 1000.0 }, { 100.0f, 44100.0, 1000.0 }, { 10.0f, 96000.0, 960.0 },
    { 20.0f, 96000.0, 1000.0 }, { 0.01f, 44100.0, 4.41 }, // below 0.1 ms acts as 0.1 ms
};

class GateAttack : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P (GateAttack, BurstOpensTheGateAtTheAttackRate)
{
    const auto c = GetParam();
    qv::GateModule gate;
    prepareGate (gate, c.sampleRate);
    setUp (gate, -60.0f, c.ms, 500.0f);

    // Silence, then a burst at -6 dBFS: above the threshold except where it passes zero.
    const int onset = 1000;
    std::vector<float> in (onset, 0.0f);
    for (int i = 0; i < 20000; ++i)
        in.push_back (0.5f * sine1k (i + 0.5, c.sampleRate));
    const auto out = run (gate, in);

    for (int i = 0; i < onset; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f);

    int reached = -1;
    for (const auto& [i, g] : observedGain (in, out, onset, (int) in.size(), 0.2f))
        if (g >= 1.0f - std::exp (-1.0f))
        {
            reached = i - onset;
            break;
        }
    EXPECT_NEAR (reached, c.expectedTimeConstant, std::max (3.0, 0.1 * c.expectedTimeConstant));

    const auto settled = observedGain (in, out, (int) in.size() - 2000, (int) in.size(), 0.2f);
    for (const auto& [i, g] : settled)
        EXPECT_GT (g, 0.995f) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Table, GateAttack, ::testing::ValuesIn (timeCases));

class GateRelease : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P (GateRelease, QuietToneClosesTheGateAtTheReleaseRate)
{
    const auto c = GetParam();
    qv::GateModule gate;
    prepareGate (gate, c.sampleRate);
    setUp (gate, -30.0f, 0.1f, c.ms);

    // Open the gate with a loud DC stretch, then a -40 dBFS 1 kHz tone that never reaches -30 dB.
    const int drop = 2000;
    std::vector<float> in (drop, 0.5f);
    for (int i = 0; i < 20000; ++i)
        in.push_back (0.01f * sine1k (i + 0.25, c.sampleRate));
    const auto out = run (gate, in);

    EXPECT_NEAR (out[drop - 1], 0.5f, 1.0e-4f);

    // The gain falls as c^n: find where it passes 1/e and check it against the time constant
    // (measured where the tone is loud enough to read the gain).
    int reached = -1;
    for (const auto& [i, g] : observedGain (in, out, drop, (int) in.size(), 0.005f))
        if (g <= std::exp (-1.0f))
        {
            reached = i - drop;
            break;
        }
    // The tone's sample grid limits the reading to a few samples.
    EXPECT_NEAR (reached, c.expectedTimeConstant, std::max (6.0, 0.05 * c.expectedTimeConstant));

    for (const auto& [i, g] : observedGain (in, out, drop, (int) in.size(), 0.005f))
    {
        const double n = i - drop + 1;
        EXPECT_NEAR (g, std::exp (-n / c.expectedTimeConstant), 0.01) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, GateRelease, ::testing::ValuesIn (std::vector<TimeCase> (timeCases.begin(), timeCases.end() - 1)));

//==============================================================================
struct SweepCase
{
    int followMode;
    int sliceLength;
    int refreshPeriod;
    int period; // the length that the sweep follows
};

class GateThresholdSweep : public ::testing::TestWithParam<SweepCase>
{
};

TEST_P (GateThresholdSweep, ClosesWhereTheSweptThresholdPassesTheLevel)
{
    const auto c = GetParam();
    qv::GateModule gate;
    prepareGate (gate);
    setUp (gate, -60.0f, 1.0f, 10.0f);
    gate.thresholdRange = 0.0f; // -60 dB -> 0 dB over the slice or cycle
    gate.followMode = c.followMode;

    // A steady -27 dB level: the threshold passes it at 33/60 = 0.55 of the swept length.
    const float level = dbToAmp (-27.0f);
    const std::vector<float> in ((size_t) c.period, level);
    const auto out = run (gate, in, c.sliceLength, c.refreshPeriod);

    const int crossing = (int) std::lround (0.55 * c.period);
    EXPECT_GT (out[(size_t) crossing - 5] / level, 0.999f);
    int firstDrop = -1;
    for (int i = 1000; i < c.period; ++i)
        if (out[(size_t) i] / level < 0.99f)
        {
            firstDrop = i;
            break;
        }
    // 0.99 lies 4.4 samples into a 10 ms release.
    EXPECT_GE (firstDrop, crossing);
    EXPECT_LE (firstDrop, crossing + 7);

    // 2205 samples (five release time constants) later the gate is closed.
    EXPECT_LT (out[(size_t) crossing + 2205] / level, 0.01f);
}

// The follow mode picks which of the two positions drives the sweep: the other one counts
// over a different length, so a mix-up would move the crossing.
INSTANTIATE_TEST_SUITE_P (Table, GateThresholdSweep,
                          ::testing::Values (SweepCase { qv::followStutter, 10000, 37000, 10000 },
                                             SweepCase { qv::followRefresh, 3000, 20000, 20000 }));

//==============================================================================
TEST (Gate, MixZeroPassesInputAndHoldsTheGateState)
{
    qv::GateModule gate;
    prepareGate (gate);
    setUp (gate, -30.0f, 10.0f, 10.0f);
    gate.mix = 0.0f;
    gate.mixRange = 0.0f;
    gate.input = 12.0f;
    gate.inputRange = 12.0f;
    gate.output = -6.0f;
    gate.outputRange = -6.0f;

    const auto in = qvtest::toneSignal (1, 4410);
    for (int i = 0; i < in.getNumSamples(); ++i)
        ASSERT_EQ (gate.processSample (in.getSample (0, i), 0, i, 4410, i, 4410), in.getSample (0, i));

    // A loud burst at mix 0 did not open the gate: switched to mix 100, it starts closed.
    gate.mix = 100.0f;
    gate.mixRange = 100.0f;
    gate.input = 0.0f;
    gate.inputRange = 0.0f;
    gate.output = 0.0f;
    gate.outputRange = 0.0f;
    const float first = gate.processSample (0.5f, 0, 0, 4410, 0, 4410);
    EXPECT_NEAR (first, 0.5f * (1.0f - std::exp (-1.0f / 441.0f)), 1.0e-6f);
}

TEST (Gate, HalfMixBlendsRawInputWithGatedGainedSignal)
{
    qv::GateModule gate;
    prepareGate (gate);
    setUp (gate, -30.0f, 0.1f, 10.0f);
    gate.mix = 50.0f;
    gate.mixRange = 50.0f;
    gate.input = 6.0f;
    gate.inputRange = 6.0f;
    gate.output = -12.0f;
    gate.outputRange = -12.0f;

    float y = 0.0f;
    for (int i = 0; i < 2000; ++i)
        y = gate.processSample (0.1f, 1, i, 4410, i, 4410);

    // Open gate: dry x plus x x input gain x output gain, half each.
    const float expected = 0.5f * 0.1f + 0.5f * 0.1f * dbToAmp (6.0f) * dbToAmp (-12.0f);
    EXPECT_NEAR (y, expected, 1.0e-5f);
}

TEST (Gate, ChannelsKeepSeparateGainsAndFurtherChannelsPass)
{
    qv::GateModule gate;
    prepareGate (gate);
    setUp (gate, -30.0f, 1.0f, 10.0f);

    for (int i = 0; i < 4410; ++i)
    {
        gate.processSample (0.5f, 0, i, 1 << 30, i, 1 << 30);
        gate.processSample (0.001f, 1, i, 1 << 30, i, 1 << 30);
    }
    EXPECT_NEAR (gate.processSample (0.5f, 0, 0, 1 << 30, 0, 1 << 30), 0.5f, 1.0e-4f);
    EXPECT_LT (gate.processSample (0.001f, 1, 0, 1 << 30, 0, 1 << 30), 1.0e-8f);
    EXPECT_EQ (gate.processSample (0.001f, 2, 0, 1 << 30, 0, 1 << 30), 0.001f);
}

TEST (Gate, ThroughThePluginQuietRepeatsAreGatedAndLoudOnesPass)
{
    // Both repeats of a slice come out of the plug-in: a -40 dBFS tone is gated away, a
    // -20 dBFS tone passes, with the gate at its default threshold of -30 dB.
    for (const float toneDb : { -40.0f, -20.0f })
    {
        qvtest::ProcessorRig rig;
        rig.set (qv::ParamID::gateMix, 100.0f);
        rig.set (qv::ParamID::gateMixRange, 100.0f);
        rig.set (qv::ParamID::gateRelease, 10.0f);
        rig.set (qv::ParamID::gateReleaseRange, 10.0f);

        auto signal = qvtest::toneSignal (2, 44100);
        signal.applyGain (dbToAmp (toneDb) / 0.6f);
        const auto dry = signal;
        rig.run (signal);

        // Replayed part of the second cycle at 120 BPM (slice 16537, cycle 22050), away from the ramps.
        double outSum = 0.0, inSum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 22050 + 17500; i < 22050 + 21000; ++i)
            {
                outSum += (double) signal.getSample (ch, i) * signal.getSample (ch, i);
                inSum += (double) dry.getSample (ch, i) * dry.getSample (ch, i);
            }
        const double ratioDb = 10.0 * std::log10 ((outSum + 1.0e-30) / inSum);
        if (toneDb < -30.0f)
            EXPECT_LT (ratioDb, -60.0);
        else
            EXPECT_GT (ratioDb, -3.0);
    }
}

} // namespace
