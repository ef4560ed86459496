#include "TestHelpers.h"

#include "engine/modules/ReverbModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using qv::ReverbModule;

/** Stores a value the way the engine's setter does: through the module's own row. */
void applySetting (ReverbModule& m, const std::string& id, float value)
{
    for (const auto& row : ReverbModule::settingRows())
    {
        if (id == row.paramId)
        {
            qv::storeSetting (m, row, value);
            return;
        }
    }
    FAIL() << "no row for " << id;
}

constexpr double rate = 44100.0;
constexpr int settleSamples = 44100; // longer than every smoother's glide (at most 150 ms)
constexpr int shortestComb = 1116;   // the first left comb at 44.1 kHz: the earliest wet sample

/** A prepared reverb at mix 100 (stored after prepare, so the mix's wet and dry gains hold). */
std::unique_ptr<ReverbModule> makeReverb (float mix = 100.0f)
{
    auto m = std::make_unique<ReverbModule>();
    m->prepare ({ rate, 512, 2 });
    applySetting (*m, "reverbMix", mix);
    applySetting (*m, "reverbMixRange", mix);
    return m;
}

/** One second of silence so the smoothers reach their targets, then a unit impulse and what
    follows it on channel 0 (mono: one network step per sample). */
std::vector<float> impulseResponse (ReverbModule& m, int length)
{
    for (int n = 0; n < settleSamples; ++n)
        m.processSample (0.0f, 0, 0, 0, 0, 0);
    std::vector<float> out ((size_t) length);
    for (int n = 0; n < length; ++n)
        out[(size_t) n] = m.processSample (n == 0 ? 1.0f : 0.0f, 0, 0, 0, 0, 0);
    return out;
}

int firstNonSilent (const std::vector<float>& out, size_t from)
{
    for (size_t n = from; n < out.size(); ++n)
        if (std::abs (out[n]) > 1.0e-9f)
            return (int) n;
    return -1;
}

/** Reverberation time in seconds from the backward-integrated energy decay, fitted between
    -5 and -25 dB and extrapolated to 60 dB. */
double decaySeconds (const std::vector<float>& out)
{
    std::vector<double> remaining (out.size() + 1, 0.0);
    for (size_t n = out.size(); n-- > 0;)
        remaining[n] = remaining[n + 1] + (double) out[n] * (double) out[n];
    const auto crossing = [&] (double db)
    {
        const double level = remaining[0] * std::pow (10.0, db / 10.0);
        for (size_t n = 0; n < out.size(); ++n)
            if (remaining[n] < level)
                return (double) n;
        return (double) out.size();
    };
    return 3.0 * (crossing (-25.0) - crossing (-5.0)) / rate;
}

//==============================================================================
// The tail sets the room size r = tail / 10 and the combs' feedback 0.28 r + 0.7, up to 0.98 at
// 10 s; the setter holds 15 and 20 at 10, which sound the same. Each reverberation time lies
// within 75..105 % of the bare combs' figure, 60 dB over the feedback's loss per round trip of
// the mean comb (1378 samples); the damping makes the measured decay a little quicker.
TEST (ReverbDecay, GrowsWithTailUpToTenSeconds)
{
    const int length = 30 * 44100;
    const auto decayFor = [&] (float tail, std::vector<float>* response = nullptr)
    {
        auto m = makeReverb();
        applySetting (*m, "reverbTail", tail);
        auto out = impulseResponse (*m, length);
        if (response != nullptr)
            *response = out;
        return decaySeconds (out);
    };
    const auto combFigure = [] (double tail)
    {
        const double feedback = 0.28 * tail / 10.0 + 0.7;
        return 60.0 / (-20.0 * std::log10 (feedback)) * 1378.0 / rate;
    };

    double previous = 0.0;
    std::vector<float> atTen;
    for (float tail : { 0.1f, 1.0f, 2.0f, 5.0f, 10.0f })
    {
        const double t = decayFor (tail, tail == 10.0f ? &atTen : nullptr);
        EXPECT_GT (t, previous * 1.05) << "tail " << tail;
        EXPECT_GT (t, 0.75 * combFigure (tail)) << "tail " << tail;
        EXPECT_LT (t, 1.05 * combFigure (tail)) << "tail " << tail;
        previous = t;
    }
    EXPECT_GT (previous, 8.0);

    std::vector<float> atFifteen, atTwenty;
    decayFor (15.0f, &atFifteen);
    decayFor (20.0f, &atTwenty);
    EXPECT_EQ (atFifteen, atTen);
    EXPECT_EQ (atTwenty, atTen);
}

//==============================================================================
// The pre-delay is 2.5 ms per stored unit, stored up to 100: 40 gives 100 ms (4410 samples),
// 100 and anything above it (180, 250) give 250 ms (11025 samples). The first wet sample then
// comes one shortest comb later.
TEST (ReverbPreDelay, StoredValueTimesTwoAndAHalfCappedAt250Ms)
{
    struct PreDelayCase
    {
        float setting;
        int samples;
    };
    const PreDelayCase cases[] = { { 0.0f, 0 }, { 40.0f, 4410 }, { 100.0f, 11025 }, { 180.0f, 11025 }, { 250.0f, 11025 } };
    for (const auto& c : cases)
    {
        auto m = makeReverb();
        applySetting (*m, "reverbPreDelay", c.setting);
        const auto out = impulseResponse (*m, 14000);
        EXPECT_EQ (out[0], 0.0f) << "mix 100 leaves no dry signal";
        EXPECT_EQ (firstNonSilent (out, 0), c.samples + shortestComb) << "pre-delay " << c.setting;
    }
}

//==============================================================================
// Mix m sets the inner dry gain (100 - m) / 200 and wet gain m / 300, inside the outer
// crossfade: the impulse itself comes out at m/100 x dry gain + (1 - m/100), and the tail
// scales as (m/100) x (m/300) against mix 100's 1/3, that is (m/100)^2.
TEST (ReverbMix, WetAndDryGainsFollowMix)
{
    struct MixCase
    {
        float mix;
        float direct;
        float tailRatio;
    };
    const MixCase cases[] = { { 100.0f, 0.0f, 1.0f }, { 50.0f, 0.625f, 0.25f }, { 20.0f, 0.88f, 0.04f } };

    auto full = makeReverb (100.0f);
    const auto reference = impulseResponse (*full, 20000);
    for (const auto& c : cases)
    {
        auto m = makeReverb (c.mix);
        const auto out = impulseResponse (*m, 20000);
        EXPECT_NEAR (out[0], c.direct, 1.0e-6f) << "mix " << c.mix;
        double ratioSum = 0.0, referenceSum = 0.0;
        for (size_t n = (size_t) shortestComb; n < out.size(); ++n)
        {
            ratioSum += std::abs ((double) out[n]);
            referenceSum += std::abs ((double) reference[n]);
        }
        EXPECT_NEAR (ratioSum / referenceSum, c.tailRatio, 1.0e-4 * c.tailRatio) << "mix " << c.mix;
    }
}

//==============================================================================
// Tail, pre-delay and diffuse are stored only when they move by more than 0.001, and only
// their start values are heard: a tail companion changes nothing.
TEST (ReverbSettings, SmallMovesIgnoredAndRangeTwinsSilent)
{
    auto m = std::make_unique<ReverbModule>();
    applySetting (*m, "reverbTail", 2.0005f);
    EXPECT_EQ (m->tail.get(), 2.0f);
    applySetting (*m, "reverbTail", 2.5f);
    EXPECT_EQ (m->tail.get(), 2.5f);
    applySetting (*m, "reverbDiffuse", 70.0008f);
    EXPECT_EQ (m->diffuse.get(), 70.0f);

    auto plain = makeReverb();
    auto swept = makeReverb();
    applySetting (*swept, "reverbTailRange", 9.0f);
    applySetting (*swept, "reverbDiffuseRange", 5.0f);
    applySetting (*swept, "reverbPreDelayRange", 80.0f);
    std::vector<float> a, b;
    for (int n = 0; n < 30000; ++n)
    {
        const float x = n == 100 ? 1.0f : 0.0f;
        const int pos = n % 5000;
        a.push_back (plain->processSample (x, 0, pos, 5000, pos, 5000));
        b.push_back (swept->processSample (x, 0, pos, 5000, pos, 5000));
    }
    EXPECT_EQ (a, b);
}

// Tail, mix, input and output switch the module on; pre-delay and diffuse do not.
TEST (ReverbRows, Activation)
{
    struct ActivationCase
    {
        const char* id;
        float value;
        bool active;
    };
    const ActivationCase cases[] = { { "reverbTail", 5.0f, true },        { "reverbMix", 30.0f, true },
                                     { "reverbOutput", -6.0f, true },     { "reverbPreDelay", 50.0f, false },
                                     { "reverbDiffuse", 20.0f, false },   { "reverbTailRange", 8.0f, false } };
    for (const auto& c : cases)
    {
        qvtest::ProcessorRig rig;
        rig.set (c.id, c.value);
        EXPECT_EQ (rig.processor->engine.isModuleActive (qv::chainIndex<ReverbModule>), c.active) << c.id;
    }
}

} // namespace

namespace
{

// A host re-prepares at every rate or block-size change: the mix must sound the same after it.
TEST (ReverbModule, MixGainsSurviveAPrepare)
{
    auto setThenPrepared = makeReverb (50.0f);
    setThenPrepared->prepare ({ rate, 512, 2 });
    auto setAfterPrepare = makeReverb (50.0f);
    const auto a = impulseResponse (*setThenPrepared, 20000);
    const auto b = impulseResponse (*setAfterPrepare, 20000);
    for (size_t n = 0; n < a.size(); ++n)
        ASSERT_EQ (a[n], b[n]) << "sample " << n;
}

} // namespace

namespace
{

// The comb and all-pass lengths scale with the rate and are capped at 4096 samples: the first
// wet sample of a mono impulse comes after the shortest comb of its side (left 1116, right
// 1139 at 44.1 kHz; 1214 and 1239 at 48 kHz; 4096 on both sides from 176.4 kHz up).
TEST (ReverbTuning, ShortestCombFollowsTheRate)
{
    struct RateCase
    {
        double sampleRate;
        int left, right;
    };
    const RateCase cases[] = { { 44100.0, 1116, 1139 }, { 48000.0, 1214, 1239 }, { 176400.0, 4096, 4096 },
                               { 192000.0, 4096, 4096 } };
    for (const auto& c : cases)
    {
        for (int channel : { 0, 1 })
        {
            auto m = std::make_unique<ReverbModule>();
            m->prepare ({ c.sampleRate, 512, 2 });
            applySetting (*m, "reverbMix", 100.0f);
            applySetting (*m, "reverbMixRange", 100.0f);
            std::vector<float> out (5000);
            for (size_t n = 0; n < out.size(); ++n)
                out[n] = m->processSample (n == 0 ? 1.0f : 0.0f, channel, 0, 0, 0, 0);
            EXPECT_EQ (firstNonSilent (out, 0), channel == 0 ? c.left : c.right)
                << c.sampleRate << " Hz, channel " << channel;
        }
    }
}

// A prepare starts room and damping at 0.5 and glides them to the targets; a reset keeps the
// values reached, so a settled reverb sounds the same right after a reset as before it.
TEST (ReverbTuning, ResetContinuesWithoutAGlide)
{
    auto settled = makeReverb();
    const auto before = impulseResponse (*settled, 20000);
    settled->reset();
    std::vector<float> afterReset (before.size());
    for (size_t n = 0; n < afterReset.size(); ++n)
        afterReset[n] = settled->processSample (n == 0 ? 1.0f : 0.0f, 0, 0, 0, 0, 0);
    EXPECT_EQ (afterReset, before);

    auto fresh = makeReverb();
    std::vector<float> afterPrepare (before.size());
    for (size_t n = 0; n < afterPrepare.size(); ++n)
        afterPrepare[n] = fresh->processSample (n == 0 ? 1.0f : 0.0f, 0, 0, 0, 0, 0);
    EXPECT_NE (afterPrepare, before);
}

// An absurd input would make the network ring far beyond full scale for minutes: it is cleared
// the moment the first comb returns it, so none of it reaches the output, and from then on the
// reverb sounds exactly as a freshly reset one.
TEST (ReverbNetwork, RunawayIsClearedToAFreshNetwork)
{
    auto blown = makeReverb();
    auto fresh = makeReverb();
    for (auto* m : { blown.get(), fresh.get() })
        for (int n = 0; n < settleSamples; ++n)
            m->processSample (0.0f, 0, 0, 0, 0, 0);

    float loudest = std::abs (blown->processSample (1.0e30f, 0, 0, 0, 0, 0));
    for (int n = 0; n < 2 * shortestComb; ++n)
        loudest = std::max (loudest, std::abs (blown->processSample (0.0f, 0, 0, 0, 0, 0)));
    EXPECT_EQ (loudest, 0.0f);

    fresh->reset();
    const auto a = impulseResponse (*blown, 20000);
    const auto b = impulseResponse (*fresh, 20000);
    ASSERT_GT (firstNonSilent (a, 0), 0);
    EXPECT_EQ (a, b);
}

} // namespace
