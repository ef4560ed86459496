// Parameter changes from two non-audio threads while a third runs the audio: run under
// ThreadSanitizer in CI, where any data race fails the test.
#include "AllocationCounter.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

TEST (Threading, ParameterChangesWhileProcessing)
{
    qvtest::ProcessorRig rig (44100.0, 256);
    std::atomic<bool> stop { false };

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        for (int n = 0; n < 400; ++n)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    block.setSample (ch, i, random.nextFloat() - 0.5f);
            rig.processor->processBlock (block, midi);
            *rig.playHead.timeInSamples += 256;
        }
        stop = true;
    });

    auto hammer = [&] (int seed) {
        juce::Random random (seed);
        const auto& params = rig.processor->getParameters();
        while (! stop)
        {
            auto* p = params[random.nextInt (params.size())];
            p->setValueNotifyingHost (random.nextFloat());
        }
    };
    std::thread editor (hammer, 11);
    std::thread generator (hammer, 12);

    audio.join();
    editor.join();
    generator.join();
    SUCCEED();
}

TEST (AllocationCounter, SeesAllocations)
{
    qvtest::AllocationCounter counter;
    auto v = std::make_unique<std::vector<int>> (100);
    EXPECT_GE (counter.count(), 2);
    juce::HeapBlock<float> block (1000); // JUCE's buffers allocate with malloc
    EXPECT_GE (counter.count(), 3);
}

TEST (Allocation, ProcessBlockAllocatesNothing)
{
    qvtest::ProcessorRig rig (48000.0, 512);
    rig.set ("gateMix", 100.0f);
    auto signal = qvtest::toneSignal (2, 512 * 40, 48000.0);
    rig.run (signal, 512); // let every module join the chain
    juce::AudioBuffer<float> block (2, 512);
    juce::AudioBuffer<float> big (2, 4096);
    big.clear();
    juce::MidiBuffer midi;
    {
        qvtest::AllocationCounter counter;
        for (int n = 0; n < 200; ++n)
        {
            block.clear();
            block.setSample (0, 0, 0.5f);
            rig.processor->processBlock (block, midi);
            *rig.playHead.timeInSamples += 512;
        }
        // A host block longer than announced is run in pieces, still without allocating.
        qvtest::AllocationCounter inner;
        rig.processor->processBlock (big, midi);
        EXPECT_EQ (inner.count(), 0);
        EXPECT_EQ (counter.count(), 0);
    }
}

} // namespace
