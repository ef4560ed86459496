// One set of checks run over every module of the chain: a module joins by being in the chain.
#include "AllocationCounter.h"

#include "params/ParameterIds.h"
#include "engine/ModuleChain.h"
#include "engine/modules/PlatformRandom.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{

// Only the tuple specialization is defined, so passing anything other than a std::tuple here fails
// to compile.
template <typename Tuple>
struct AsTestTypes;
// Unpacks the chain tuple's module types into testing::Types, so each typed test below runs once
// per module.
template <typename... Ms>
struct AsTestTypes<std::tuple<Ms...>>
{
    using type = testing::Types<Ms...>;
};
using AllModules = AsTestTypes<qv::ModuleChain>::type;

// Chooses which value applyLevel gives each setting.
enum class Level
{
    minimum,
    defaults,
    maximum,
    sweepUp,  // each setting at its minimum, sweeping to its maximum
    sweepDown // and back
};

// Looks a parameter up by id and throws if it is unknown. A setting row that names a missing
// parameter then fails the test with its id, instead of indexing past the spec table.
const qv::ParameterSpec& specOf (const char* id)
{
    const int i = qv::parameterIndex (id);
    if (i < 0)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return qv::parameterSpecs[(size_t) i];
}

// Stores one value per setting row of the module through storeSetting. In the two sweeps, rows
// whose id ends in "Range" go the opposite way: sweepUp gives them their maximum while every other
// setting takes its minimum, and sweepDown swaps both.
template <typename M>
void applyLevel (M& m, Level level)
{
    for (const auto& row : M::settingRows())
    {
        const auto& spec = specOf (row.paramId);
        const bool isEnd = juce::String (row.paramId).endsWith ("Range");
        float v = spec.defaultValue;
        switch (level)
        {
            case Level::minimum: v = spec.minValue; break;
            case Level::defaults: break;
            case Level::maximum: v = spec.maxValue; break;
            case Level::sweepUp: v = isEnd ? spec.maxValue : spec.minValue; break;
            case Level::sweepDown: v = isEnd ? spec.minValue : spec.maxValue; break;
        }
        qv::storeSetting (m, row, v);
    }
}

/** Drives a module as the engine does: per sample and channel, positions advancing through
    slices of 0.1 s in cycles of 0.25 s (the limiter gets whole blocks). */
template <typename M>
struct Driver
{
    std::unique_ptr<M> module = std::make_unique<M>();
    // The defaults are the 44100 Hz values, 0.1 × 44100 = 4410 and 0.25 × 44100 = 11025. prepare
    // overwrites them, so they only matter for a driver that is never prepared.
    int slicePos = 0, sliceLength = 4410, refreshPos = 0, refreshPeriod = 11025;
    // The block size the module is prepared for, and also the most the block path hands over in
    // one call.
    static constexpr int blockSize = 512;

    void prepare (double rate, int channels)
    {
        module->prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
        // Truncated to whole frames, so at 22050 Hz the cycle is 5512 frames, not 5512.5.
        sliceLength = (int) (0.1 * rate);
        refreshPeriod = (int) (0.25 * rate);
    }

    // Steps one frame. When the cycle position wraps, the slice restarts with it and is not also
    // incremented; otherwise the slice wraps on its own. At 44100 Hz slices start at frames 0,
    // 4410 and 8820 of each cycle, and the third lasts only 2205 frames before the 11025-frame
    // cycle ends.
    void advance() noexcept
    {
        if (++refreshPos >= refreshPeriod)
        {
            refreshPos = 0;
            slicePos = 0;
        }
        else if (++slicePos >= sliceLength)
        {
            slicePos = 0;
        }
    }

    // Sample modules get one call per frame, using the position from before advance. The
    // whole-frame path copies up to two channels into a local frame, hands it over with a
    // FramePosition and copies it back, leaving any further channels untouched. The channel path
    // calls processSample for every channel of the buffer. Other modules get blocks of at most
    // blockSize.
    void process (juce::AudioBuffer<float>& buffer, bool wholeFrames = false) noexcept
    {
        const int n = buffer.getNumSamples();
        if constexpr (qv::SampleModule<M>)
        {
            const int channels = std::min (2, buffer.getNumChannels());
            for (int i = 0; i < n; ++i)
            {
                if (wholeFrames)
                {
                    float frameSamples[2] = {};
                    for (int ch = 0; ch < channels; ++ch)
                        frameSamples[ch] = buffer.getSample (ch, i);
                    module->processFrame ({ frameSamples, 0, channels },
                                          qv::FramePosition::at (slicePos, sliceLength, refreshPos, refreshPeriod));
                    for (int ch = 0; ch < channels; ++ch)
                        buffer.setSample (ch, i, frameSamples[ch]);
                }
                else
                {
                    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                        buffer.getWritePointer (ch)[i] = module->processSample (buffer.getSample (ch, i), ch, slicePos,
                                                                                sliceLength, refreshPos, refreshPeriod);
                }
                advance();
            }
        }
        else
        {
            for (int start = 0; start < n; start += blockSize)
            {
                const int len = std::min (blockSize, n - start);
                // A non-owning view of len frames from start, so the module writes straight into
                // the caller's buffer.
                juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);
                // Positions are advanced over the whole block first, so processBlock receives the
                // positions reached at the block's end.
                for (int i = 0; i < len; ++i)
                    advance();
                module->processBlock (block, slicePos, sliceLength, refreshPos, refreshPeriod);
            }
        }
    }
};

// Deterministic for a given seed. One generator is drawn from across all channels, so the noise
// differs between channels while the bursts are identical on each.
juce::AudioBuffer<float> fullScaleNoise (int channels, int samples, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            // Noise with full-scale square bursts, the harshest ordinary input.
            const bool burst = (i / 2000) % 3 == 1;
            // Bursts fill samples 2000 to 3999, 8000 to 9999 and so on (i / 2000 % 3 == 1), as a
            // square wave that flips between +1 and −1 every 50 samples.
            b.setSample (ch, i, burst ? ((i / 50) % 2 ? 1.0f : -1.0f) : random.nextFloat() * 2.0f - 1.0f);
        }
    return b;
}

// from skips the first samples of each channel, so a test can ignore a settling period.
bool allFinite (const juce::AudioBuffer<float>& b, int from = 0)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = from; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

// Largest absolute sample over all channels.
float peak (const juce::AudioBuffer<float>& b)
{
    float p = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        p = std::max (p, b.getMagnitude (ch, 0, b.getNumSamples()));
    return p;
}

struct Config
{
    double rate;
    int channels;
};
// Mono and stereo at four rates, including 22050 Hz, where the cycle length truncates.
const Config configs[] = { { 44100.0, 1 }, { 44100.0, 2 }, { 48000.0, 2 }, { 96000.0, 1 }, { 96000.0, 2 }, { 22050.0, 2 } };
const Level levels[] = { Level::minimum, Level::defaults, Level::maximum, Level::sweepUp, Level::sweepDown };

// Input and output gains reach +24 dB each; a module's own gain stays well inside this.
constexpr float outputBound = 1.0e4f;

template <typename M>
class ModuleProperties : public testing::Test
{
};
// Instantiates every typed test below once per module type in AllModules.
TYPED_TEST_SUITE (ModuleProperties, AllModules);

// 6 configurations × 5 levels × 2 follow modes give 60 runs per module, each on 0.3 s of harsh
// input, for example 13230 frames at 44100 Hz.
TYPED_TEST (ModuleProperties, FiniteAndBoundedOnFullScaleInput)
{
    for (const auto& config : configs)
        for (const auto level : levels)
            for (const int follow : { qv::followStutter, qv::followRefresh })
            {
                SCOPED_TRACE (testing::Message() << config.rate << " Hz, " << config.channels << " ch, level "
                                                 << (int) level << ", follow " << follow);
                Driver<TypeParam> d;
                applyLevel (*d.module, level);
                d.module->followMode = follow;
                d.prepare (config.rate, config.channels);
                auto buffer = fullScaleNoise (config.channels, (int) (0.3 * config.rate), 7);
                d.process (buffer);
                ASSERT_TRUE (allFinite (buffer));
                ASSERT_LE (peak (buffer), outputBound);
            }
}

// The engine hands a module whole frames; tests and outside callers go channel by channel.
// Both must give the same numbers, including around a burst of non-finite input.
TYPED_TEST (ModuleProperties, WholeFramesMatchChannelByChannel)
{
    // Only modules that take single frames have a frame path to compare; for the others this test
    // checks nothing.
    if constexpr (qv::SampleModule<TypeParam>)
    {
        for (const auto& config : configs)
            for (const auto level : { Level::defaults, Level::maximum, Level::sweepUp, Level::sweepDown })
                for (const int follow : { qv::followStutter, qv::followRefresh })
                {
                    SCOPED_TRACE (testing::Message() << config.rate << " Hz, " << config.channels << " ch, level "
                                                     << (int) level << ", follow " << follow);
                    Driver<TypeParam> byChannel, byFrame;
                    for (auto* d : { &byChannel, &byFrame })
                    {
                        applyLevel (*d->module, level);
                        d->module->followMode = follow;
                        d->prepare (config.rate, config.channels);
                        // Both copies of a VinylModule get the same seed, so their own random
                        // draws match.
                        if constexpr (std::is_same_v<TypeParam, qv::VinylModule>)
                            d->module->random.setSeed (5);
                    }
                    auto input = fullScaleNoise (config.channels, (int) (0.3 * config.rate), 11);
                    // Puts a NaN at frame 1000 on channel 0 and at frame 1001 on channel 1, so
                    // each channel meets it on a different frame.
                    for (int ch = 0; ch < config.channels; ++ch)
                        input.setSample (ch, 1000 + ch, std::numeric_limits<float>::quiet_NaN());
                    auto channelOut = input, frameOut = input;
                    // The noise-making modules draw from the one shared sequence.
                    qv::seedPlatformRand (1);
                    byChannel.process (channelOut);
                    qv::seedPlatformRand (1);
                    byFrame.process (frameOut, true);
                    // Compares bit patterns. This way NaN outputs count as equal only if
                    // identical, and +0 and −0 differ, which float == would get wrong both ways.
                    for (int ch = 0; ch < config.channels; ++ch)
                        for (int i = 0; i < input.getNumSamples(); ++i)
                            ASSERT_EQ (std::bit_cast<uint32_t> (frameOut.getSample (ch, i)),
                                       std::bit_cast<uint32_t> (channelOut.getSample (ch, i)))
                                << "channel " << ch << ", frame " << i;
                }
    }
}

// Channels past the first two (reached only by callers that go channel by channel) take the
// state of the channel the module's own rule names: a frame of channel 0 and the stand-in gives
// the same numbers as a frame of channels 0 and 1 (or of the stand-in and 1).
struct StandIn
{
    // Matched against the module's followId to pick the rows for the module under test.
    const char* followId;
    int channel;    // the channel handed over
    int standsFor;  // the channel whose state it takes
};
// The lopass and hipass rows map channels 2 and 3 onto 0 and 1, the spread row maps only channel 3
// onto 1, and every other row maps channel 2 onto 1.
const StandIn standIns[] = {
    { "sidechainFollow", 2, 1 }, { "fadeFollow", 2, 1 },   { "lopassFollow", 2, 0 },  { "lopassFollow", 3, 1 },
    { "hipassFollow", 2, 0 },    { "hipassFollow", 3, 1 }, { "bitcrusherFollow", 2, 1 }, { "vinylFollow", 2, 1 },
    { "vibratoFollow", 2, 1 },   { "tremoloFollow", 2, 1 }, { "chorusFollow", 2, 1 },  { "flangerFollow", 2, 1 },
    { "phaserFollow", 2, 1 },    { "deesserFollow", 2, 1 }, { "reverbFollow", 2, 1 },  { "spreadFollow", 3, 1 },
    { "compressorFollow", 2, 1 },
};

TYPED_TEST (ModuleProperties, ChannelsPastTheSecondTakeTheirStandInsState)
{
    if constexpr (qv::SampleModule<TypeParam>)
    {
        for (const auto& standIn : standIns)
        {
            // A module with no row here runs no comparison.
            if (juce::String (standIn.followId) != TypeParam::followId)
                continue;
            SCOPED_TRACE (testing::Message() << "channel " << standIn.channel);
            Driver<TypeParam> plain, substituted;
            for (auto* d : { &plain, &substituted })
            {
                // The follow mode is left at its default; only the sweepUp settings are applied.
                applyLevel (*d->module, Level::sweepUp);
                d->prepare (48000.0, 2);
                if constexpr (std::is_same_v<TypeParam, qv::VinylModule>)
                    d->module->random.setSeed (5);
            }
            const auto input = fullScaleNoise (2, 6000, 13);
            juce::AudioBuffer<float> outPlain (2, 6000), outSubstituted (2, 6000);
            for (auto [d, out] : { std::pair { &plain, &outPlain }, std::pair { &substituted, &outSubstituted } })
            {
                qv::seedPlatformRand (1);
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    // One position per frame, shared by both channels and taken before advancing.
                    const auto frame = qv::FramePosition::at (d->slicePos, d->sliceLength, d->refreshPos, d->refreshPeriod);
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const int handed = d == &substituted && ch == standIn.standsFor ? standIn.channel : ch;
                        out->setSample (ch, i, d->module->process (input.getSample (ch, i), handed, frame));
                    }
                    d->advance();
                }
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    ASSERT_EQ (std::bit_cast<uint32_t> (outSubstituted.getSample (ch, i)),
                               std::bit_cast<uint32_t> (outPlain.getSample (ch, i)))
                        << "channel " << ch << ", frame " << i;
        }
    }
}

// With follow inactive the output must equal the input exactly, even at maximum and sweepUp
// settings. The noise input is finite, so float == is exact here.
TYPED_TEST (ModuleProperties, InactivePassesInputBitForBit)
{
    for (const auto level : { Level::maximum, Level::sweepUp })
    {
        Driver<TypeParam> d;
        applyLevel (*d.module, level);
        d.module->followMode = qv::followInactive;
        d.prepare (48000.0, 2);
        const auto input = fullScaleNoise (2, 9000, 3);
        auto buffer = input;
        d.process (buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "frame " << i;
    }
}

// prepare is never called, so the driver keeps its 44100 Hz slice and cycle lengths, and the
// module must pass its input through untouched.
TYPED_TEST (ModuleProperties, UnpreparedModulePassesInputThrough)
{
    Driver<TypeParam> d;
    applyLevel (*d.module, Level::maximum);
    const auto input = fullScaleNoise (2, 2048, 5);
    auto buffer = input;
    d.process (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "frame " << i;
}

TYPED_TEST (ModuleProperties, NoAllocationWhileProcessingOrResetting)
{
    for (const auto level : { Level::defaults, Level::sweepUp, Level::sweepDown, Level::maximum })
    {
        SCOPED_TRACE ((int) level);
        Driver<TypeParam> d;
        applyLevel (*d.module, level);
        d.prepare (48000.0, 2);
        // Both buffers are made before the counter exists, so only allocations during processing,
        // reset and the follow switch are counted.
        auto buffer = fullScaleNoise (2, 24000, 9);
        auto second = buffer;
        {
            qvtest::AllocationCounter counter;
            d.process (buffer);
            d.module->reset();
            // Switching the follow mode between runs must not allocate either.
            d.module->followMode = qv::followRefresh;
            d.process (second);
            EXPECT_EQ (counter.count(), 0);
        }
    }
}

TYPED_TEST (ModuleProperties, RecoversFromNonFiniteAndHugeInput)
{
    // Five non-finite or huge values. Frame i on channel ch gets bad[(i + ch) % 5], so the two
    // channels never carry the same value at once.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };
    for (const auto level : { Level::defaults, Level::maximum, Level::sweepUp })
    {
        SCOPED_TRACE ((int) level);
        Driver<TypeParam> d;
        applyLevel (*d.module, level);
        d.prepare (44100.0, 2);
        auto warm = fullScaleNoise (2, 4410, 1);
        // 0.1 s of ordinary input first, so the burst hits a module whose state has already
        // settled.
        d.process (warm);

        juce::AudioBuffer<float> burst (2, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                burst.setSample (ch, i, bad[(size_t) ((i + ch) % 5)]);
        d.process (burst);

        // Clean input again: within a second the output must be finite, and back to sane levels.
        auto clean = fullScaleNoise (2, 88200, 2);
        d.process (clean);
        // Only the second of the two seconds is checked, which gives the module one second to
        // recover.
        EXPECT_TRUE (allFinite (clean, 44100));
        // Refers to frames 44100 to 88199 of clean without copying them.
        juce::AudioBuffer<float> tail (clean.getArrayOfWritePointers(), 2, 44100, 44100);
        EXPECT_LE (peak (tail), outputBound);
    }
}

TYPED_TEST (ModuleProperties, SilenceStaysFiniteAndQuietEnough)
{
    Driver<TypeParam> d;
    // Default settings, since applyLevel is not called.
    d.prepare (44100.0, 2);
    juce::AudioBuffer<float> silence (2, 44100);
    silence.clear();
    d.process (silence);
    EXPECT_TRUE (allFinite (silence));
    // Noise-making modules (vinyl, tape) add some; nothing should reach full scale from silence.
    EXPECT_LT (peak (silence), 1.0f);
}

} // namespace

// The engine hands a module runs of frames; a module that takes a run in one call must give the
// same numbers as a call per frame, whatever the run's length and wherever it starts.
TYPED_TEST (ModuleProperties, RunsMatchFrameByFrame)
{
    if constexpr (qv::SampleModule<TypeParam>)
    {
        // Run lengths cycle through this list, 317 frames per pass, so runs start at many
        // different offsets; the last run is cut to the frames left.
        const int runLengths[] = { 1, 64, 5, 17, 64, 2, 33, 64, 64, 3 };
        for (const auto& config : configs)
            for (const auto level : { Level::defaults, Level::maximum, Level::sweepUp, Level::sweepDown })
                for (const int follow : { qv::followStutter, qv::followRefresh })
                {
                    SCOPED_TRACE (testing::Message() << config.rate << " Hz, " << config.channels << " ch, level "
                                                     << (int) level << ", follow " << follow);
                    Driver<TypeParam> byFrame, byRun;
                    for (auto* d : { &byFrame, &byRun })
                    {
                        applyLevel (*d->module, level);
                        d->module->followMode = follow;
                        d->prepare (config.rate, config.channels);
                        if constexpr (std::is_same_v<TypeParam, qv::VinylModule>)
                            d->module->random.setSeed (5);
                    }
                    // Frames carry at most two channels; for mono input the second slot is 0 and
                    // is not compared.
                    const int channels = std::min (2, config.channels);
                    const int n = (int) (0.3 * config.rate);
                    auto input = fullScaleNoise (config.channels, n, 13);
                    for (int ch = 0; ch < config.channels; ++ch)
                        input.setSample (ch, 1000 + ch, std::numeric_limits<float>::infinity());

                    // frames is processed one frame at a time in place, and runFrames in runs;
                    // both start from the same input.
                    std::vector<float[2]> frames ((size_t) n), runFrames ((size_t) n);
                    std::vector<qv::FramePosition> positions ((size_t) n);
                    // Positions are computed once by advancing byFrame's driver, and both paths
                    // use this one list, so byRun's driver never advances.
                    for (int i = 0; i < n; ++i)
                    {
                        for (int ch = 0; ch < 2; ++ch)
                            frames[(size_t) i][ch] = ch < channels ? input.getSample (ch, i) : 0.0f;
                        positions[(size_t) i] = qv::FramePosition::at (byFrame.slicePos, byFrame.sliceLength,
                                                                       byFrame.refreshPos, byFrame.refreshPeriod);
                        byFrame.advance();
                    }
                    for (size_t i = 0; i < frames.size(); ++i)
                        runFrames[i][0] = frames[i][0], runFrames[i][1] = frames[i][1];

                    // Reseeding before each path lets noise-making modules draw the same sequence
                    // in both.
                    qv::seedPlatformRand (1);
                    for (int i = 0; i < n; ++i)
                        byFrame.module->processFrame ({ frames[(size_t) i], 0, channels }, positions[(size_t) i]);
                    qv::seedPlatformRand (1);
                    for (int start = 0, r = 0; start < n; ++r)
                    {
                        const auto len = (size_t) std::min (runLengths[(size_t) r % std::size (runLengths)], n - start);
                        qv::processFrames (*byRun.module, std::span (runFrames).subspan ((size_t) start, len),
                                           std::span<const qv::FramePosition> (positions).subspan ((size_t) start, len),
                                           channels);
                        start += (int) len;
                    }
                    for (int i = 0; i < n; ++i)
                        for (int ch = 0; ch < channels; ++ch)
                            ASSERT_EQ (std::bit_cast<uint32_t> (runFrames[(size_t) i][ch]),
                                       std::bit_cast<uint32_t> (frames[(size_t) i][ch]))
                                << "channel " << ch << ", frame " << i;
                }
    }
}
