#pragma once

#include "core/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qvtest
{

/** A play head whose tempo, transport and time the test scripts block by block. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    std::optional<double> bpm = 120.0;
    std::optional<juce::int64> timeInSamples = 0;
    bool playing = true;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        if (timeInSamples)
            info.setTimeInSamples (*timeInSamples);
        info.setIsPlaying (playing);
        return info;
    }
};

/** A processor prepared at a rate, block size and channel count, with a scripted play head. */
struct ProcessorRig
{
    std::unique_ptr<HLQuaverraAudioProcessor> processor = std::make_unique<HLQuaverraAudioProcessor>();
    ScriptedPlayHead playHead;

    explicit ProcessorRig (double sampleRate = 44100.0, int blockSize = 512, int channels = 2)
    {
        if (channels == 1)
        {
            HLQuaverraAudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            processor->setBusesLayout (mono);
        }
        processor->setPlayHead (&playHead);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    ~ProcessorRig() { processor->setPlayHead (nullptr); }

    /** Sets a parameter through the parameter state, as a host or the window would. */
    void set (const juce::String& id, float plainValue)
    {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    /** Runs the whole signal through in blocks of the given sizes (cycled), advancing the play
        head's time as a host would. */
    void run (juce::AudioBuffer<float>& signal, const std::vector<int>& blockSizes)
    {
        juce::MidiBuffer midi;
        int start = 0;
        size_t k = 0;
        while (start < signal.getNumSamples())
        {
            const int n = std::min (blockSizes[k++ % blockSizes.size()], signal.getNumSamples() - start);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
            processor->processBlock (block, midi);
            if (playHead.timeInSamples && playHead.playing)
                *playHead.timeInSamples += n;
            start += n;
        }
    }

    void run (juce::AudioBuffer<float>& signal, int blockSize = 512) { run (signal, std::vector<int> { blockSize }); }
};

/** Counts every parameter change a processor reports to its host. */
struct ChangeCounter : juce::AudioProcessorListener
{
    explicit ChangeCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ChangeCounter() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    int changes = 0;
};

inline float valueOf (HLQuaverraAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

inline void setPlain (HLQuaverraAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

inline juce::AudioBuffer<float> constantSignal (int channels, int samples, float value)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, samples);
    return b;
}

/** A deterministic test signal: a different sum of sines on each channel. */
inline juce::AudioBuffer<float> toneSignal (int channels, int samples, double sampleRate = 44100.0)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
        {
            const double t = i / sampleRate;
            b.setSample (c, i,
                         (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * c) * t)
                                  + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t)));
        }
    return b;
}

} // namespace qvtest
