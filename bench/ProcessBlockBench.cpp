/*
 * Measures processBlock on stereo noise at 48 kHz in 512-sample blocks, with a transport playing
 * at 120 BPM. A fixed play head reports a sample time that the loop moves forward by one block
 * after each call, so the processor sees continuous playback. Counters then turn the iteration
 * count into frames processed, time per frame and a realtime factor.
 */
#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{

class PlayingHead : public juce::AudioPlayHead
{
public:
    juce::int64 time = 0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeInSamples (time);
        info.setIsPlaying (true);
        return info;
    }
};

// processBlock at 48 kHz stereo, 512-sample blocks, transport playing, default settings.
void BM_ProcessBlockDefaults (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    HLQuaverraAudioProcessor processor;
    PlayingHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (1);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        processor.processBlock (buffer, midi);
        // Moving forward by the block length keeps the reported positions contiguous: after three
        // iterations the head reports sample 1536.
        head.time += block;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    // The head is a local declared after the processor, so it is destroyed first; detaching it
    // here keeps the processor from holding a pointer to it.
    processor.setPlayHead (nullptr);

    const double frames = (double) state.iterations() * block;
    state.SetItemsProcessed ((int64_t) frames);
    // Seconds per stereo frame (printed with an SI prefix, e.g. 52n = 52 ns).
    state.counters["time_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Frames divided by the rate gives seconds of audio, and as a rate this becomes audio seconds
    // per wall-clock second.
    state.counters["realtime_factor"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ProcessBlockDefaults)->Unit (benchmark::kMicrosecond);

} // namespace


