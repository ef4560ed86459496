/*
 * Drives the audio processor through ProcessorRig, which sets parameters, controls a play head and
 * runs buffers through the processor, then checks output samples and meters. The cases cover a
 * bit-exact dry path and input and output gain on signal and meters. They also cover mono and
 * empty blocks, and transport and tempo carried by an empty block. The rest check accepted bus
 * layouts, what the processor reports to the host, and how freeze lines up with a saved host time.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{

using qvtest::ProcessorRig;

// Root mean square of one channel, summed in double; the meter checks compare against it with a
// tolerance of 1e-5.
float rms (const juce::AudioBuffer<float>& b, int ch)
{
    double sum = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
        sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return (float) std::sqrt (sum / b.getNumSamples());
}

// Mix 0 must give back every sample unchanged, even with the gate fully mixed in and over a run of
// 40000 frames.
TEST (Processor, MixZeroGivesTheInputBitForBit)
{
    ProcessorRig rig;
    rig.set ("mix", 0.0f);
    rig.set ("gateMix", 100.0f);
    const auto input = qvtest::toneSignal (2, 40000);
    auto out = input;
    rig.run (out, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i));
}

TEST (Processor, GainsAndMeters)
{
    struct Case
    {
        float inputDb, outputDb, mix;
    };
    // With the transport stopped, the processor only scales: each case expects input * gIn * gOut,
    // mix 100 included. The input meter reads the input RMS after input gain, and the output meter
    // reads the output RMS.
    for (const auto& c : { Case { -24, 0, 0 }, Case { 0, 6, 0 }, Case { 12, -12, 0 }, Case { 0, 0, 100 } })
    {
        SCOPED_TRACE (testing::Message() << c.inputDb << " dB in, " << c.outputDb << " dB out, mix " << c.mix);
        ProcessorRig rig;
        rig.playHead.playing = false;
        rig.set ("input", c.inputDb);
        rig.set ("output", c.outputDb);
        rig.set ("mix", c.mix);
        const auto input = qvtest::toneSignal (2, 512);
        auto out = input;
        rig.run (out, 512);

        // Decibels to gain: -24 dB gives 10^(-1.2) = 0.0631, and 6 dB gives about 1.995.
        const float gIn = std::pow (10.0f, c.inputDb / 20.0f), gOut = std::pow (10.0f, c.outputDb / 20.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 512; i += 13)
                ASSERT_NEAR (out.getSample (ch, i), input.getSample (ch, i) * gIn * gOut, 1.0e-5f);
            EXPECT_NEAR (rig.processor->inputLevels[(size_t) ch].load(), rms (input, ch) * gIn, 1.0e-5f);
            EXPECT_NEAR (rig.processor->outputLevels[(size_t) ch].load(), rms (out, ch), 1.0e-5f);
        }
    }
}

TEST (Processor, InputAtMinus24DbScalesSignalAndMeter)
{
    ProcessorRig rig;
    rig.playHead.playing = false;
    rig.set ("input", -24.0f);
    // A constant 1.0 at -24 dB input gain gives 0.0631 in both the sample and the input meter.
    auto out = qvtest::constantSignal (2, 256, 1.0f);
    rig.run (out, 256);
    EXPECT_NEAR (out.getSample (0, 10), 0.0631f, 1.0e-4f);
    EXPECT_NEAR (rig.processor->inputLevels[0].load(), 0.0631f, 1.0e-4f);
}

TEST (Processor, MonoWritesOnlyTheFirstMeter)
{
    ProcessorRig rig (44100.0, 512, 1);
    // Values stored in the second meters beforehand must survive a mono block, so only channel 0's
    // meters are written.
    rig.processor->inputLevels[1].store (0.25f);
    rig.processor->outputLevels[1].store (0.75f);
    auto out = qvtest::constantSignal (1, 512, 0.5f);
    rig.run (out, 512);
    EXPECT_GT (rig.processor->inputLevels[0].load(), 0.49f);
    EXPECT_EQ (rig.processor->inputLevels[1].load(), 0.25f);
    EXPECT_EQ (rig.processor->outputLevels[1].load(), 0.75f);
}

TEST (Processor, EmptyBlockGivesZeroMeters)
{
    ProcessorRig rig;
    auto a = qvtest::constantSignal (2, 512, 0.5f);
    rig.run (a, 512);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // A zero-length block after a 0.5 block sets the meters to zero instead of keeping the last
    // reading.
    rig.processor->processBlock (empty, midi);
    EXPECT_EQ (rig.processor->inputLevels[0].load(), 0.0f);
    EXPECT_EQ (rig.processor->outputLevels[1].load(), 0.0f);
}

// An empty block still reaches the engine: the transport and tempo it reports take effect there.
TEST (Processor, EmptyBlockCarriesTransportAndTempo)
{
    ProcessorRig rig;
    // A long warm-up with the transport running leaves the engine partway through its cycle, which
    // is why sliceProgress is above zero before the stop.
    auto warmup = qvtest::constantSignal (2, 30000, 0.5f);
    rig.run (warmup, 500);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;

    // A new tempo in an empty block: the next block already restarts the cycle at that tempo,
    // so its first frame is the silent start of the fade-in.
    rig.playHead.bpm = 140.0;
    rig.processor->processBlock (empty, midi);
    auto next = qvtest::constantSignal (2, 500, 0.5f);
    rig.run (next, 500);
    EXPECT_EQ (rig.processor->engine.getTempo(), 140.0f);
    EXPECT_EQ (next.getSample (0, 0), 0.0f);
    // Partway into the fade-in the sample follows a quarter-sine rise, scaled by the 0.5 input.
    EXPECT_NEAR (next.getSample (0, 330), 0.5f * std::sin (1.5707964f * (330.0f / 661.0f)), 1.0e-7f);

    // A stop in an empty block clears the progress values at once.
    EXPECT_GT (rig.processor->engine.sliceProgress.load(), 0.0f);
    rig.playHead.playing = false;
    rig.processor->processBlock (empty, midi);
    EXPECT_EQ (rig.processor->engine.sliceProgress.load(), 0.0f);
    EXPECT_EQ (rig.processor->engine.refreshProgress.load(), 0.0f);
}

TEST (Processor, LayoutsAcceptedAndRefused)
{
    HLQuaverraAudioProcessor p;
    auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        HLQuaverraAudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    using S = juce::AudioChannelSet;
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (S::stereo(), S::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (S::mono(), S::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (S::stereo(), S::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (S::mono(), S::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (S::createLCR(), S::createLCR())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (S::disabled(), S::stereo())));
}

TEST (Processor, DescribesItselfToTheHost)
{
    HLQuaverraAudioProcessor p;
    // Fixed answers a host asks for: no MIDI either way, one program called Default, no tail, and
    // two input channels in the default layout.
    EXPECT_EQ (p.getName(), "Quaverra");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
}

// Freeze saved at host time S; a DC input shows where the engine ran (it starts its ramp at 0).
struct FreezeCase
{
    // Host sample position at which the test block starts.
    juce::int64 blockStart;
    int expectedUnprocessed; // leading frames given back as they came in
};

TEST (Processor, FreezeAlignsToTheSavedStart)
{
    constexpr juce::int64 savedStart = 100000;
    // At or after the saved start, the engine runs from frame 0. At 100 frames before, the first
    // 100 frames pass through. At 5000 before, the whole 512-frame block passes through.
    const FreezeCase cases[] = { { savedStart, 0 }, { savedStart + 700, 0 }, { savedStart - 100, 100 },
                                 { savedStart - 5000, 512 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blockStart);
        ProcessorRig rig;
        rig.set ("output", 6.0f);
        rig.playHead.timeInSamples = savedStart;
        auto first = qvtest::constantSignal (2, 512, 0.5f);
        rig.run (first, 512); // publishes the host time
        rig.playHead.timeInSamples = savedStart;
        // Freezing takes the host time published by the previous block as the saved start.
        rig.processor->setFrozen (true);
        EXPECT_TRUE (rig.processor->isFrozen());
        EXPECT_EQ (rig.processor->getSavedStartTime(), (double) savedStart);

        // Restart the stutter so the block's frame 0 is the ramp's silent start.
        rig.playHead.playing = false;
        auto stop = qvtest::constantSignal (2, 16, 0.5f);
        rig.run (stop, 16);
        rig.playHead.playing = true;
        rig.playHead.timeInSamples = c.blockStart;

        auto block = qvtest::constantSignal (2, 512, 0.5f);
        juce::MidiBuffer midi;
        rig.processor->processBlock (block, midi);
        // Frames that pass through still get the 6 dB output gain: 0.5 * 1.995, about 0.998.
        const float passed = 0.5f * std::pow (10.0f, 6.0f / 20.0f);
        for (int i = 0; i < c.expectedUnprocessed; ++i)
            ASSERT_NEAR (block.getSample (1, i), passed, 1.0e-5f) << "frame " << i;
        // The engine ran on the whole block: where its output shows, it starts in the ramp.
        if (c.expectedUnprocessed < 512)
        {
            // The first frame the engine produced lies in its ramp, below half the passed level.
            EXPECT_LT (block.getSample (0, c.expectedUnprocessed), passed * 0.5f);
        }
    }
}

TEST (Processor, FreezeWithoutHostTimeHasNoEffect)
{
    ProcessorRig rig;
    // With no host time published, freeze has nothing to align to and the block is processed as
    // usual.
    rig.playHead.timeInSamples.reset();
    auto first = qvtest::constantSignal (2, 512, 0.5f);
    rig.run (first, 512);
    rig.processor->setFrozen (true);
    auto block = qvtest::constantSignal (2, 512, 0.5f);
    rig.run (block, 512);
    EXPECT_EQ (block.getSample (0, 200), 0.5f); // processed normally (no freeze alignment)
    rig.processor->setFrozen (false);
    EXPECT_FALSE (rig.processor->isFrozen());
}

} // namespace
