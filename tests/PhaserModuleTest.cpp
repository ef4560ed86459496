#include "engine/modules/PhaserModule.h"
#include "params/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int fftOrder = 15;
constexpr int fftSize = 1 << fftOrder;

std::unique_ptr<qv::PhaserModule> preparedPhaser (double sampleRate, float depth)
{
    auto p = std::make_unique<qv::PhaserModule>();
    p->prepare ({ sampleRate, 512, 2 });
    p->mix = 100.0f;
    p->mixRange = 100.0f;
    p->depth = depth;
    p->depthRange = depth;
    return p;
}

/** Stores a phaserOrder parameter value the way the engine's setter does, through its row. */
void setOrderParameter (qv::PhaserModule& p, float value)
{
    for (const auto& row : qv::PhaserModule::settingRows())
    {
        if (juce::String (row.paramId) == qv::ParamID::phaserOrder)
        {
            qv::storeSetting (p, row, value);
            return;
        }
    }
    FAIL() << "no phaserOrder row";
}

/** Magnitude response in dB (bins 0..fftSize/2) of one channel, from a small impulse that keeps
    the tanh in the feedback loop linear. */
std::vector<double> responseDb (qv::PhaserModule& p, int channel)
{
    const float amplitude = 1.0e-3f;
    std::vector<float> data ((size_t) fftSize * 2, 0.0f);
    for (int n = 0; n < fftSize; ++n)
    {
        const float x = n == 0 ? amplitude : 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float y = p.processSample (ch == channel ? x : 0.0f, ch, 0, 0, 0, 0);
            if (ch == channel)
                data[(size_t) n] = y / amplitude;
        }
    }
    juce::dsp::FFT fft (fftOrder);
    fft.performFrequencyOnlyForwardTransform (data.data());
    std::vector<double> db ((size_t) fftSize / 2 + 1);
    for (size_t k = 0; k < db.size(); ++k)
        db[k] = 20.0 * std::log10 (std::max ((double) data[k], 1.0e-12));
    return db;
}

struct Dip
{
    double hz;
    double db;
};

/** The dips of a response: minima confirmed by a rise of at least 1 dB on either side (so the
    ripple of a flat stretch does not count), lying at least 3 dB below unity. */
std::vector<Dip> findDips (const std::vector<double>& db, double sampleRate)
{
    const double binHz = sampleRate / fftSize;
    std::vector<Dip> dips;
    bool falling = false;
    size_t extreme = 1;
    for (size_t k = 2; k < db.size(); ++k)
    {
        if (falling)
        {
            if (db[k] < db[extreme])
                extreme = k;
            else if (db[k] > db[extreme] + 1.0)
            {
                if (db[extreme] < -3.0)
                    dips.push_back ({ (double) extreme * binHz, db[extreme] });
                falling = false;
                extreme = k;
            }
        }
        else
        {
            if (db[k] > db[extreme])
                extreme = k;
            else if (db[k] < db[extreme] - 1.0)
            {
                falling = true;
                extreme = k;
            }
        }
    }
    return dips;
}

} // namespace

// Mixed 1:1 with the direct signal, the chain of n all-pass stages (0 to -n x 180 degrees)
// with its 0.7 feedback of one sample's delay gives, in the small-signal model
// (1 + 0.8 A^n - 0.56 z^-1 A^n) / (1 - 0.56 z^-1 A^n), ceil(n / 2) dips of about -6 dB at
// depth 0: one for 1 and 2 stages, two for 3 and 4, three for 5 and 6. The parameter spans
// 0..5; 0 gives one stage like 1, and no value gives more than six.
TEST (PhaserModule, DipCountFollowsOrder)
{
    struct Case
    {
        float parameter;
        size_t dips;
    };
    for (const auto& tc : { Case { 0.0f, 1 }, Case { 1.0f, 1 }, Case { 2.0f, 1 }, Case { 3.0f, 2 }, Case { 4.0f, 2 },
                            Case { 5.0f, 3 }, Case { 6.0f, 3 }, Case { 9.0f, 3 } })
    {
        auto p = preparedPhaser (44100.0, 0.0f);
        setOrderParameter (*p, tc.parameter);
        const auto dips = findDips (responseDb (*p, 0), 44100.0);
        EXPECT_EQ (dips.size(), tc.dips) << "order parameter " << tc.parameter;
        for (const auto& d : dips)
            EXPECT_NEAR (d.db, -6.0, 1.2) << "order parameter " << tc.parameter << ", dip at " << d.hz << " Hz";
    }
}

TEST (PhaserModule, OrdersZeroAndOneAreTheSame)
{
    auto zero = preparedPhaser (44100.0, 60.0f);
    auto one = preparedPhaser (44100.0, 60.0f);
    setOrderParameter (*zero, 0.0f);
    setOrderParameter (*one, 1.0f);

    juce::Random random (3);
    for (int n = 0; n < 20000; ++n)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = random.nextFloat() * 2.0f - 1.0f;
            ASSERT_EQ (zero->processSample (x, ch, 0, 0, 0, 0), one->processSample (x, ch, 0, 0, 0, 0)) << n;
        }
    }
}

// Two stages dip where the chain turns by 180 degrees. At depth 0 the coefficient sits at its
// 200 Hz design (dip at 129 Hz by the small-signal model) on both channels. At depth 100 the
// LFO reaches the 4 kHz design: after reset channel 0 starts at the middle of its sweep
// (2.1 kHz design, dip 1526 Hz) and channel 1, a quarter cycle ahead, at the top (dip 3337 Hz).
// A 0.01 Hz LFO holds still over the measured response.
TEST (PhaserModule, DepthSweepsTheDipAndChannelsRunAQuarterCycleApart)
{
    struct Case
    {
        float depth;
        int channel;
        double dipHz;
    };
    for (const auto& tc : { Case { 0.0f, 0, 129.0 }, Case { 0.0f, 1, 129.0 }, Case { 100.0f, 0, 1525.9 },
                            Case { 100.0f, 1, 3337.3 } })
    {
        auto p = preparedPhaser (44100.0, tc.depth);
        p->rate = 0.01f;
        p->rateRange = 0.01f;
        const auto dips = findDips (responseDb (*p, tc.channel), 44100.0);
        ASSERT_EQ (dips.size(), 1u) << "depth " << tc.depth << ", channel " << tc.channel;
        EXPECT_NEAR (dips[0].hz, tc.dipHz, 0.02 * tc.dipHz) << "depth " << tc.depth << ", channel " << tc.channel;
    }
}

TEST (PhaserModule, UnpreparedModulePassesInputThrough)
{
    qv::PhaserModule p;
    p.mix = 100.0f;
    p.mixRange = 100.0f;
    p.output = 12.0f;
    p.outputRange = 12.0f;
    for (int n = 0; n < 1000; ++n)
    {
        const float x = std::sin (0.07f * (float) n);
        ASSERT_EQ (p.processSample (x, n % 2, 0, 0, 0, 0), x);
    }
}
