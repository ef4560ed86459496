// qvhost: loads a VST3 plug-in as a DAW would, gives it a play head, streams a WAV file or a
// generated signal through it in host-sized blocks and writes the result as a WAV file.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{

// Parsed command-line settings, with the defaults used when a flag is absent.
struct Options
{
    juce::String plugin, inFile, outFile, signal = "tone", saveState, loadState;
    double sampleRate = 44100.0, seconds = 2.0, bpm = 120.0;
    int channels = 2, block = 512;
    bool playing = true, listParams = false;
    juce::StringPairArray sets;
    // StringPairArray keeps one value per key, so setOrder keeps the order of the --set flags,
    // repeats included.
    juce::StringArray setOrder;
};

void usage()
{
    std::cerr << "usage: qvhost --plugin PATH.vst3 [--in IN.wav | --signal tone|dc:V|sine:HZ|silence|impulse]\n"
                 "              [--seconds S] [--rate HZ] [--channels 1|2] [--block N] [--bpm BPM] [--stopped]\n"
                 "              [--set ID=VALUE ...] [--load-state FILE] [--save-state FILE] [--out OUT.wav]\n"
                 "              [--list-params]\n";
}

bool parse (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        // Reads the flag's argument and advances i; when the flag is last it returns an empty
        // string, which for --plugin fails the check at the end.
        auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (a == "--plugin") o.plugin = next();
        else if (a == "--in") o.inFile = next();
        else if (a == "--out") o.outFile = next();
        else if (a == "--signal") o.signal = next();
        else if (a == "--seconds") o.seconds = next().getDoubleValue();
        else if (a == "--rate") o.sampleRate = next().getDoubleValue();
        else if (a == "--channels") o.channels = next().getIntValue();
        else if (a == "--block") o.block = next().getIntValue();
        else if (a == "--bpm") o.bpm = next().getDoubleValue();
        else if (a == "--stopped") o.playing = false;
        else if (a == "--list-params") o.listParams = true;
        else if (a == "--save-state") o.saveState = next();
        else if (a == "--load-state") o.loadState = next();
        else if (a == "--set")
        {
            const auto kv = next();
            const auto key = kv.upToFirstOccurrenceOf ("=", false, false).trim();
            // A --set needs an '=' and a non-empty key; the value may be empty.
            if (key.isEmpty() || ! kv.contains ("="))
                return false;
            o.sets.set (key, kv.fromFirstOccurrenceOf ("=", false, false).trim());
            o.setOrder.add (key);
        }
        else
            return false;
    }
    // Besides unknown flags and a malformed --set, parsing fails on a missing plug-in path, a
    // channel count outside 1..2, a block below 1 or a rate of 0 or less.
    return o.plugin.isNotEmpty() && o.channels >= 1 && o.channels <= 2 && o.block >= 1 && o.sampleRate > 0;
}

class HostPlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    juce::int64 time = 0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (time);
        info.setTimeInSeconds ((double) time / 44100.0);
        info.setIsPlaying (playing);
        return info;
    }
};

/** VST3 parameter IDs are the hash of the plug-in's string IDs, with the sign bit cleared. */
juce::String hostedIdFor (const juce::String& pluginParameterId)
{
    // Masking to 31 bits keeps the number non-negative, so its decimal text has no minus sign.
    const auto hash = (juce::uint32) pluginParameterId.hashCode() & 0x7fffffffu;
    return juce::String (hash);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const auto hashed = hostedIdFor (id);
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == hashed || hosted->getParameterID() == id)
                return p;
    return nullptr;
}

juce::AudioBuffer<float> makeSignal (const Options& o)
{
    // The sample count is seconds times rate, rounded and never below zero; for example, 2 s at
    // 44100 Hz gives 88200.
    const int n = juce::jmax (0, (int) std::lround (o.seconds * o.sampleRate));
    juce::AudioBuffer<float> b (o.channels, n);
    b.clear();
    // "sine:440" gives the kind "sine" and the argument 440; a name without ':' keeps the whole
    // text as the kind and an argument of 0, and any kind not matched below, such as "silence",
    // leaves zeros.
    const auto kind = o.signal.upToFirstOccurrenceOf (":", false, false);
    const auto arg = o.signal.fromFirstOccurrenceOf (":", false, false).getDoubleValue();
    for (int c = 0; c < o.channels; ++c)
        for (int i = 0; i < n; ++i)
        {
            const double t = i / o.sampleRate;
            float v = 0.0f;
            if (kind == "dc")
                v = (float) arg;
            else if (kind == "sine")
                v = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * arg * t));
            else if (kind == "impulse")
                v = i == 0 ? 1.0f : 0.0f;
            else if (kind == "tone")
            {
                // A bar of eighth-note plucks at 120 BPM: easy to hear the stutter on.
                const double beat = std::fmod (t, 0.25);
                // The pitch steps up a whole tone per pluck and wraps every 8 plucks; for example,
                // at t = 0.6 s the index is 2, giving 220 * 2^(4/12) ≈ 277 Hz.
                const double freq = 220.0 * std::pow (2.0, (double) ((int) (t / 0.25) % 8) / 12.0 * 2.0);
                // The envelope restarts every 0.25 s and falls to exp(-3), about 0.05, by the next
                // pluck.
                v = (float) (0.5 * std::exp (-beat * 12.0) * std::sin (juce::MathConstants<double>::twoPi * freq * t));
            }
            b.setSample (c, i, v);
        }
    return b;
}

bool readWav (const juce::File& f, juce::AudioBuffer<float>& out, double& rate)
{
    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream; a null reader means the file could not be read as
    // WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (f.createInputStream().release(), true));
    if (reader == nullptr)
        return false;
    out.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&out, 0, (int) reader->lengthInSamples, 0, true, true);
    rate = reader->sampleRate;
    return true;
}

bool writeWav (const juce::File& f, const juce::AudioBuffer<float>& data, double rate)
{
    // The old file is deleted first because a JUCE FileOutputStream appends to an existing file
    // rather than replacing it.
    f.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        f.createOutputStream().release(), rate, (unsigned int) data.getNumChannels(), 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (data, 0, data.getNumSamples());
}

int run (const Options& o)
{
    juce::AudioBuffer<float> input;
    double rate = o.sampleRate;
    if (o.inFile.isNotEmpty())
    {
        if (! readWav (juce::File::getCurrentWorkingDirectory().getChildFile (o.inFile), input, rate))
        {
            std::cerr << "qvhost: cannot read " << o.inFile << "\n";
            return 2;
        }
        // Files with more than two channels keep only the first two, with their contents
        // preserved; mono stays mono.
        if (input.getNumChannels() > 2)
            input.setSize (2, input.getNumSamples(), true);
    }
    else
    {
        input = makeSignal (o);
    }
    // The channel count comes from the input, so with --in the file decides it and --channels is
    // ignored.
    const int channels = input.getNumChannels();

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    const auto pluginPath = juce::File::getCurrentWorkingDirectory().getChildFile (o.plugin).getFullPathName();
    juce::VST3PluginFormat vst3;
    vst3.findAllTypesForFile (types, pluginPath);
    if (types.isEmpty())
    {
        std::cerr << "qvhost: no VST3 plug-in found in " << pluginPath << "\n";
        return 2;
    }

    juce::String error;
    // The first type found in the bundle is used, at the input's rate, which for --in is the
    // file's own rate rather than --rate.
    auto plugin = formats.createPluginInstance (*types[0], rate, o.block, error);
    if (plugin == nullptr)
    {
        std::cerr << "qvhost: cannot load plug-in: " << error << "\n";
        return 2;
    }

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The same mono or stereo set is asked for on both input and output; if the plug-in refuses
    // it, the tool exits with code 2.
    if (! plugin->setBusesLayout (layout))
    {
        std::cerr << "qvhost: the plug-in refuses a " << channels << "-channel layout\n";
        return 2;
    }

    if (o.loadState.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (o.loadState).loadFileAsData (state))
        {
            std::cerr << "qvhost: cannot read state " << o.loadState << "\n";
            return 2;
        }
        // The state loads before the --set values, so those values override what it stored.
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    }

    // Values are applied in command-line order; a repeated key looks up its single stored value,
    // which is the last one given.
    for (const auto& key : o.setOrder)
    {
        auto* p = findParameter (*plugin, key);
        if (p == nullptr)
        {
            std::cerr << "qvhost: no parameter " << key << "\n";
            return 2;
        }
        // The parameter parses the text itself, and the result is clamped to the normalised 0..1
        // range.
        const float normalised = p->getValueForText (o.sets[key]);
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    }

    // Listed after any state load and --set, so the values show what the render uses.
    if (o.listParams)
    {
        std::cout << "name: " << plugin->getName() << "\n";
        std::cout << "parameters: " << plugin->getParameters().size() << "\n";
        for (auto* p : plugin->getParameters())
            std::cout << "  " << p->getName (64) << " = " << p->getCurrentValueAsText() << "\n";
    }

    HostPlayHead playHead;
    playHead.bpm = o.bpm;
    playHead.playing = o.playing;
    // The play head is attached before prepareToPlay, so the plug-in can read it from its first
    // block.
    plugin->setPlayHead (&playHead);
    plugin->setRateAndBufferSizeDetails (rate, o.block);
    plugin->prepareToPlay (rate, o.block);

    juce::AudioBuffer<float> output (channels, input.getNumSamples());
    juce::AudioBuffer<float> block (channels, o.block);
    juce::MidiBuffer midi;
    // The input is streamed in host-sized blocks; 88200 samples with blocks of 512 give 172 full
    // blocks and a final one of 136.
    for (int start = 0; start < input.getNumSamples(); start += o.block)
    {
        const int n = juce::jmin (o.block, input.getNumSamples() - start);
        // Shrinking only the last block this way avoids a reallocation.
        block.setSize (channels, n, false, false, true);
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, input, c, start, n);
        // Processing happens in place, with an empty MIDI buffer.
        plugin->processBlock (block, midi);
        for (int c = 0; c < channels; ++c)
            output.copyFrom (c, start, block, c, 0, n);
        // Time advances only while playing, so with --stopped the position stays at 0.
        if (o.playing)
            playHead.time += n;
    }
    plugin->releaseResources();

    if (o.saveState.isNotEmpty())
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (o.saveState).replaceWithData (state.getData(), state.getSize()))
        {
            std::cerr << "qvhost: cannot write state " << o.saveState << "\n";
            return 2;
        }
    }

    if (o.outFile.isNotEmpty() && ! writeWav (juce::File::getCurrentWorkingDirectory().getChildFile (o.outFile), output, rate))
    {
        std::cerr << "qvhost: cannot write " << o.outFile << "\n";
        return 2;
    }
    // The play head is a local that is destroyed when run returns, so the plug-in must not keep
    // pointing at it.
    plugin->setPlayHead (nullptr);
    return 0;
}

} // namespace

// Exit codes are 1 for bad arguments, 2 for a failure while running and 0 for success.
int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        usage();
        return 1;
    }
    // The JUCE statics are created only after the arguments parse, and stay alive for the whole
    // render.
    juce::ScopedJuceInitialiser_GUI juce;
    return run (options);
}
