#include "TestHelpers.h"

#include "engine/modules/DelayModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using qv::DelayModule;

/** Stores a value the way the engine's setter does: through the module's own row. */
void applySetting (DelayModule& m, const std::string& id, float value)
{
    for (const auto& row : DelayModule::settingRows())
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
constexpr int d = 4410; // 100 ms at 44.1 kHz

std::unique_ptr<DelayModule> makeDelay (float timeMs, float feedback, float pingPong = 0.0f, float direction = 0.0f)
{
    auto m = std::make_unique<DelayModule>();
    m->prepare ({ rate, 512, 2 });
    applySetting (*m, "delayTime", timeMs);
    applySetting (*m, "delayTimeRange", timeMs);
    applySetting (*m, "delayFeedback", feedback);
    applySetting (*m, "delayFeedbackRange", feedback);
    applySetting (*m, "delayMix", 100.0f);
    applySetting (*m, "delayMixRange", 100.0f);
    applySetting (*m, "delayPingPong", pingPong);
    applySetting (*m, "delayPingPongDirection", direction);
    return m;
}

/** Runs frames of an impulse of the given height at frame 0 through the given channels,
    channel 0 first in each frame as the engine does. */
std::vector<std::vector<float>> runImpulse (DelayModule& m, int channels, int frames, float height = 1.0f,
                                            int sliceLength = 0)
{
    std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> ((size_t) frames));
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
        {
            const int pos = sliceLength > 0 ? n % sliceLength : 0;
            out[(size_t) c][(size_t) n] = m.processSample (n == 0 ? height : 0.0f, c, pos, sliceLength, pos, sliceLength);
        }
    return out;
}

/** Every sample after the dry impulse that is not silent: position and level. */
std::map<int, float> echoesOf (const std::vector<float>& out)
{
    std::map<int, float> echoes;
    for (size_t n = 1; n < out.size(); ++n)
        if (std::abs (out[n]) > 1.0e-6f)
            echoes[(int) n] = out[n];
    return echoes;
}

void expectEchoes (const std::vector<float>& out, const std::map<int, float>& expected, const std::string& what)
{
    const auto echoes = echoesOf (out);
    ASSERT_EQ (echoes.size(), expected.size()) << what;
    for (const auto& [pos, level] : expected)
    {
        ASSERT_TRUE (echoes.count (pos)) << what << ": no echo at +" << pos;
        // Relative: the quoted levels carry five significant digits.
        EXPECT_NEAR (echoes.at (pos), level, 2.0e-4f * std::abs (level)) << what << " at +" << pos;
    }
}

//==============================================================================
// 100 ms at 44.1 kHz, mix 100: the dry impulse, then echoes every 4410 samples, each the
// saturated feedback of the one before: tanh (0.7), tanh (0.7 x 0.3 x 0.60437), ...
TEST (DelayEchoes, ImpulseEchoLevelsAndPositions)
{
    struct EchoCase
    {
        float feedback;
        float height;
        std::map<int, float> echoes;
    };
    const EchoCase cases[] = {
        { 0.3f, 1.0f, { { d, 0.60437f }, { 2 * d, 0.12624f }, { 3 * d, 0.02650f }, { 4 * d, 0.0055658f },
                        { 5 * d, 0.0011688f }, { 6 * d, 0.00024545f }, { 7 * d, 0.000051545f },
                        { 8 * d, 0.000010824f } } },
        // No feedback: one echo of tanh (0.7 x 0.5).
        { 0.0f, 0.5f, { { d, 0.33638f } } },
    };
    for (const auto& c : cases)
    {
        auto m = makeDelay (100.0f, c.feedback);
        const auto out = runImpulse (*m, 1, 9 * d - 10, c.height);
        EXPECT_FLOAT_EQ (out[0][0], c.height);
        expectEchoes (out[0], c.echoes, "feedback " + std::to_string (c.feedback));
    }
}

// Ping-pong: the input enters one line and every repeat crosses sides. Channel 0 runs first in
// a frame, so whatever channel 0 feeds back is what channel 1 read a frame earlier: the third
// echo comes one frame late. 0.5 is not above half way: ping-pong and direction stay off.
TEST (DelayEchoes, PingPongAlternatesSides)
{
    struct PingPongCase
    {
        float pingPong, direction;
        int channels;
        std::map<int, float> left, right;
    };
    const std::map<int, float> plain { { d, 0.60437f }, { 2 * d, 0.12624f }, { 3 * d, 0.02650f } };
    const PingPongCase cases[] = {
        { 0.5f, 0.0f, 2, plain, plain },
        { 1.0f, 0.0f, 2, { { d, 0.60437f }, { 3 * d + 1, 0.02650f } }, { { 2 * d, 0.12624f } } },
        { 0.51f, 0.5f, 2, { { d, 0.60437f }, { 3 * d + 1, 0.02650f } }, { { 2 * d, 0.12624f } } },
        { 1.0f, 1.0f, 2, { { 2 * d + 1, 0.12624f } }, { { d, 0.60437f }, { 3 * d + 1, 0.02650f } } },
        // A mono engine runs channel 0 only: one echo without cross feedback, or none at all.
        { 1.0f, 0.0f, 1, { { d, 0.60437f } }, {} },
        { 1.0f, 1.0f, 1, {}, {} },
    };
    for (const auto& c : cases)
    {
        // Feedback 0.3, and short enough that the fourth round (below 1e-5) stays out of view.
        auto m = makeDelay (100.0f, 0.3f, c.pingPong, c.direction);
        const auto out = runImpulse (*m, c.channels, 4 * d - 10);
        const auto what = "ping-pong " + std::to_string (c.pingPong) + " direction " + std::to_string (c.direction)
                          + " channels " + std::to_string (c.channels);
        expectEchoes (out[0], c.left, what + " left");
        if (c.channels > 1)
            expectEchoes (out[1], c.right, what + " right");
    }
}

// Sweeping the time from 100 to 300 ms over a one-second slice moves the read delay every
// sample: d(n) = 4410 + 0.2 n, so the impulse returns where n = d(n), at 5512.5 samples
// (on its two neighbours, through the interpolation), not at 4410.
TEST (DelayEchoes, TimeSweepMovesTheEcho)
{
    auto m = makeDelay (100.0f, 0.0f);
    applySetting (*m, "delayTimeRange", 300.0f);
    const auto out = runImpulse (*m, 1, 8000, 1.0f, 44100);
    const auto echoes = echoesOf (out[0]);
    ASSERT_FALSE (echoes.empty());
    float peak = 0.0f;
    for (const auto& [pos, level] : echoes)
    {
        EXPECT_GE (pos, 5512);
        EXPECT_LE (pos, 5513);
        peak = std::max (peak, level);
    }
    EXPECT_GT (peak, 0.3f);
}

// Mix 0: input and output gains only, and the line neither advances nor records.
TEST (DelayMix, ZeroMixLeavesTheLinesAlone)
{
    auto m = makeDelay (100.0f, 0.3f);
    applySetting (*m, "delayMix", 0.0f);
    applySetting (*m, "delayMixRange", 0.0f);
    applySetting (*m, "delayInput", 6.0f);
    applySetting (*m, "delayInputRange", 6.0f);
    applySetting (*m, "delayOutput", -12.0f);
    applySetting (*m, "delayOutputRange", -12.0f);
    EXPECT_NEAR (m->processSample (0.5f, 0, 0, 0, 0, 0), 0.5f * std::pow (10.0f, -6.0f / 20.0f), 1.0e-6f);

    applySetting (*m, "delayMix", 100.0f);
    applySetting (*m, "delayMixRange", 100.0f);
    applySetting (*m, "delayInput", 0.0f);
    applySetting (*m, "delayInputRange", 0.0f);
    applySetting (*m, "delayOutput", 0.0f);
    applySetting (*m, "delayOutputRange", 0.0f);
    std::vector<float> silence (2 * d, 0.0f);
    for (size_t n = 0; n < silence.size(); ++n)
        EXPECT_EQ (m->processSample (0.0f, 0, 0, 0, 0, 0), 0.0f) << n;
}

// Time, mix, input and output switch the module on; feedback and the switches do not.
TEST (DelayRows, Activation)
{
    struct ActivationCase
    {
        const char* id;
        float value;
        bool active;
    };
    const ActivationCase cases[] = { { "delayTime", 100.0f, true },      { "delayMix", 20.0f, true },
                                     { "delayInput", 3.0f, true },       { "delayFeedback", 0.8f, false },
                                     { "delayPingPong", 1.0f, false },   { "delayTimeRange", 500.0f, false } };
    for (const auto& c : cases)
    {
        qvtest::ProcessorRig rig;
        rig.set (c.id, c.value);
        EXPECT_EQ (rig.processor->engine.isModuleActive (qv::chainIndex<DelayModule>), c.active) << c.id;
    }
}

} // namespace
