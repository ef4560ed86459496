#pragma once

#include "core/PluginProcessor.h"
#include "params/ParameterIds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <clocale>
#include <locale>
#include <stdexcept>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

/** Every parameter's plain value, in creation order. */
inline std::vector<float> allValues (HLQuaverraAudioProcessor& p)
{
    std::vector<float> v;
    for (const auto& spec : qv::parameterSpecs)
        v.push_back (valueOf (p, spec.id));
    return v;
}

inline void setPlain (HLQuaverraAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

/** The processor's host-state block, as a host saves it. */
inline juce::MemoryBlock saveState (HLQuaverraAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void loadState (HLQuaverraAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** The document text of a host-state block. */
inline std::string textOf (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    return std::string (bytes + 8, std::min (length, block.getSize() - 8));
}

/** A host-state block around any text: the magic, the text's length, the text and a 0 byte. */
inline juce::MemoryBlock blobOf (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) 0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return block;
}

/** The document text with the PARAM element of one id given a new value attribute text. */
inline std::string withValueText (const std::string& text, const std::string& id, const std::string& valueText)
{
    const auto start = text.find ("<PARAM id=\"" + id + "\"");
    const auto end = text.find ("/>", start);
    return text.substr (0, start) + "<PARAM id=\"" + id + "\" value=\"" + valueText + "\"" + text.substr (end);
}

/** Points HOME at a new temporary folder while it lives, so that preset managers made meanwhile
    keep their documents folder there. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* h = std::getenv ("HOME"))
            oldHome = h;
        if (folder.createDirectory())
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (oldHome)
            setenv ("HOME", oldHome->c_str(), 1);
        else
            unsetenv ("HOME");
        folder.deleteRecursively();
    }

    juce::File presetFolder() const { return folder.getChildFile ("Documents").getChildFile ("HLQuaverra Presets"); }

    const juce::File folder = juce::File::createTempFile ("qvhome");

private:
    std::optional<std::string> oldHome;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};

/** Puts the whole process in a German locale, whose decimal point is a comma, while it lives (as a
    host that runs with its user's locale does) and restores the previous locale afterwards. Check
    isActive(): a machine without the locale must fail the test, never skip it. */
class CommaDecimalLocale
{
public:
    /** Both the C locale (what setlocale sets: printf, strtod) and the C++ global locale (what
        streams, and the framework's own number texts, follow), as a host or a neighbour in its
        process may set them. */
    CommaDecimalLocale() : previous (std::setlocale (LC_ALL, nullptr))
    {
        try
        {
            std::locale::global (std::locale (name));
        }
        catch (const std::runtime_error&)
        {
            return;
        }
        active = std::string (std::localeconv()->decimal_point) == ",";
    }

    ~CommaDecimalLocale()
    {
        std::locale::global (previousGlobal);
        std::setlocale (LC_ALL, previous.c_str());
    }

    bool isActive() const { return active; }

    static constexpr const char* name = "de_DE.UTF-8";
    static constexpr const char* missing = "no de_DE.UTF-8 locale: localedef -i de_DE -f UTF-8 de_DE.UTF-8";

private:
    const std::string previous;
    const std::locale previousGlobal;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (CommaDecimalLocale)
};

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
