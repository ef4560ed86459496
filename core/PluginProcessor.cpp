/*
 * Drives the stutter engine once per host block: it applies input gain and meters, reads the host
 * transport, runs the engine in pieces no longer than the prepared block size, blends dry and wet
 * by the mix, then applies output gain and meters again. Parameter changes reach the engine
 * through parameterChanged, which pushes every value through updateEngineParameters unless a state
 * document load is holding pushes; in that case the load pushes once at its end. setFrozen saves a
 * host time that processChunk reads to hand back samples before it unprocessed. prepareToPlay must
 * run before processBlock so the dry and freeze buffers have a size.
 */
#include "PluginProcessor.h"

#include "../params/ParameterLayout.h"
#include "ParameterStateDocument.h"
#include "../ui/PluginEditor.h"

namespace
{
// Anything at or below -100 dB counts as silence; otherwise the gain is 10^(db/20), so -6 dB gives
// about 0.501 and 0 dB gives 1.
float decibelsToGain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

// Parameters from this index to the end are sent to the engine; the ones before it are global and
// are read by the driver itself.
constexpr int firstModuleParameter = (int) qv::ParamIndex::gateFollow;
} // namespace

HLQuaverraAudioProcessor::HLQuaverraAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout()),
      engine (apvts)
{
    // Caches each parameter's atomic value pointer in creation order, so rawValues is indexed by
    // ParamIndex and the audio thread reads values without any lookup by name.
    for (int i = 0; i < qv::numParameters; ++i)
        rawValues[(size_t) i] = apvts.getRawParameterValue (qv::parameterSpecs[(size_t) i].id);

    // The preset index is left out, so setting it never triggers an engine push.
    for (const auto& spec : qv::parameterSpecs)
        if (juce::StringRef (spec.id) != juce::StringRef (qv::ParamID::currentPresetIndex))
            apvts.addParameterListener (spec.id, this);
}

HLQuaverraAudioProcessor::~HLQuaverraAudioProcessor()
{
    // Removes exactly the listeners the constructor added, using the same exclusion.
    for (const auto& spec : qv::parameterSpecs)
        if (juce::StringRef (spec.id) != juce::StringRef (qv::ParamID::currentPresetIndex))
            apvts.removeParameterListener (spec.id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout HLQuaverraAudioProcessor::createParameterLayout()
{
    return qv::buildParameterLayout();
}

bool HLQuaverraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only mono or stereo is accepted, and the input must match the output, so mono in with stereo
    // out is refused.
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

void HLQuaverraAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const int n = getTotalNumOutputChannels();
    // A zero or negative block size is raised to one. The buffers are sized here so that
    // processBlock never has to allocate.
    preparedBlockSize = std::max (1, samplesPerBlock);
    dryBuffer.setSize (n, preparedBlockSize, false, false, false);
    dryBuffer.clear();
    freezeBuffer.setSize (n, preparedBlockSize, false, false, false);
    freezeBuffer.clear();

    // The engine is prepared for the same block size, so every chunk that processChunk hands it
    // fits what it was prepared for.
    engine.prepareEngine ({ sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) n });
    // Sends the current parameter values so the engine starts from the present state.
    updateEngineParameters();
}

//==============================================================================
void HLQuaverraAudioProcessor::parameterChanged (const juce::String&, float)
{
    // While a load holds pushes, changes are not pushed one by one; the mark tells
    // loadStateDocument to push once when it finishes.
    if (pushesHeld.load() > 0)
    {
        // Marked before the second look: a load that ends in between sees the mark and pushes.
        pushWithheld.store (true);
        // If the hold ended between the first look and the mark, the change is pushed here at
        // once; the load may push again as well, which only repeats the same values.
        if (pushesHeld.load() > 0)
            return;
    }
    updateEngineParameters();
}

bool HLQuaverraAudioProcessor::loadStateDocument (const juce::XmlElement& document, EnginePush push)
{
    // Raises the hold for the lifetime of the replace and lowers it on every exit, including when
    // replaceState throws.
    struct Hold
    {
        explicit Hold (std::atomic<int>& c) : count (c) { ++count; }
        ~Hold() { --count; }
        std::atomic<int>& count;
    };

    bool replaced = false;
    {
        const Hold hold (pushesHeld);
        // Parameter listeners fire inside this call; they see the hold and only set pushWithheld.
        replaced = qv::ParameterStateDocument::replaceState (apvts, document);
    }

    // exchange clears the mark as it tests it, so the next load starts clean. With onChange, only
    // a withheld change causes a push; with always, a document that was replaced also pushes.
    if (pushWithheld.exchange (false) || (replaced && push == EnginePush::always))
        updateEngineParameters();
    return replaced;
}

void HLQuaverraAudioProcessor::updateEngineParameters()
{
    // Module parameters follow the globals in creation order: follow choice, then settings.
    for (int i = firstModuleParameter; i < qv::numParameters; ++i)
        engine.setParameter (i, rawValues[(size_t) i]->load());

    // The three driver values are read by processBlock on the audio thread, each on its own, so
    // relaxed stores are used.
    inputGainDb.store (rawValues[(size_t) qv::ParamIndex::input]->load(), std::memory_order_relaxed);
    mixPercent.store (rawValues[(size_t) qv::ParamIndex::mix]->load(), std::memory_order_relaxed);
    outputGainDb.store (rawValues[(size_t) qv::ParamIndex::output]->load(), std::memory_order_relaxed);
}

//==============================================================================
void HLQuaverraAudioProcessor::setFrozen (bool shouldFreeze)
{
    // Switching off drops the saved start time, so a later switch-on cannot reuse an old one.
    frozen.store (shouldFreeze);
    if (! shouldFreeze)
    {
        startTimeSaved.store (false, std::memory_order_release);
        return;
    }
    // A start time is saved only after processBlock has published a host time; otherwise freeze is
    // on but processChunk treats blocks as unaligned and processes them normally.
    if (lastHostTimeValid.load (std::memory_order_acquire))
    {
        savedStartTime.store (lastHostTime.load (std::memory_order_relaxed), std::memory_order_relaxed);
        // This release store comes after savedStartTime and pairs with processChunk's acquire
        // load, so a reader that sees the flag also sees the time.
        startTimeSaved.store (true, std::memory_order_release);
    }
}

void HLQuaverraAudioProcessor::storeLevels (const juce::AudioBuffer<float>& buffer,
                                            std::array<std::atomic<float>, 2>& levels) noexcept
{
    // Stores the RMS of each of the first two channels; with a mono buffer the second level keeps
    // its old value.
    const int n = buffer.getNumSamples();
    for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
    {
        // Sixteen running sums side by side instead of one long chain of dependent additions.
        constexpr int lanes = 16;
        std::array<double, lanes> sums {};
        const float* x = buffer.getReadPointer (c);
        int i = 0;
        // Whole groups of sixteen samples fill the lanes, and any leftover tail goes into lane
        // zero: 37 samples give two full groups, then five samples into lane zero.
        for (; i + lanes <= n; i += lanes)
            for (int k = 0; k < lanes; ++k)
                sums[(size_t) k] += (double) (x[i + k] * x[i + k]);
        for (; i < n; ++i)
            sums[0] += (double) (x[i] * x[i]);
        double sum = 0.0;
        for (const double s : sums)
            sum += s;
        // An empty block stores zero instead of dividing by zero.
        levels[(size_t) c].store (n > 0 ? (float) std::sqrt (sum / n) : 0.0f, std::memory_order_relaxed);
    }
}

void HLQuaverraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // Output channels without a matching input are cleared, so they carry no leftover data into
    // processing.
    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    // Input gain is applied before the input meter, so the meter shows the gained signal.
    buffer.applyGain (decibelsToGain (inputGainDb.load (std::memory_order_relaxed)));
    storeLevels (buffer, inputLevels);

    // These values are used when there is no play head or it reports no tempo or time: 120 BPM,
    // position zero, stopped.
    double tempo = 120.0, position = 0.0;
    bool playing = false, hasTime = false;
    if (auto* playHead = getPlayHead())
    {
        if (const auto pos = playHead->getPosition())
        {
            if (const auto bpm = pos->getBpm())
                tempo = *bpm;
            if (const auto samples = pos->getTimeInSamples())
            {
                position = (double) *samples;
                hasTime = true;
            }
            playing = pos->getIsPlaying();
        }
    }
    // Published for setFrozen on the message thread: the time is stored relaxed, then the flag
    // with release, so an acquire load of the flag also sees this time.
    lastHostTime.store (position, std::memory_order_relaxed);
    lastHostTimeValid.store (hasTime, std::memory_order_release);

    // Blocks longer than announced are run in pieces of the prepared size, so no buffer grows here.
    const int chunkSize = std::max (1, std::min (preparedBlockSize, dryBuffer.getNumSamples()));
    // A preparedBlockSize below one means prepareToPlay has not run, because prepareToPlay sets it
    // to at least one.
    if (numChannels > dryBuffer.getNumChannels() || preparedBlockSize < 1)
    {
        // Never prepared for this many channels: pass the block through with its gains.
        buffer.applyGain (decibelsToGain (outputGainDb.load (std::memory_order_relaxed)));
        storeLevels (buffer, outputLevels);
        return;
    }

    // An empty block still reaches the engine, which takes the transport and tempo from it.
    if (numSamples == 0)
        processChunk (buffer, position, (float) tempo, playing);

    // Each chunk's host position is advanced by its offset, so freeze alignment compares exact
    // sample times.
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        // The chunk points into the host buffer's memory at offset start, so the engine writes in
        // place without a copy.
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), numChannels, start, n);
        processChunk (chunk, position + start, (float) tempo, playing);
    }

    // Output gain comes after the mix and before the output meter.
    buffer.applyGain (decibelsToGain (outputGainDb.load (std::memory_order_relaxed)));
    storeLevels (buffer, outputLevels);
}

void HLQuaverraAudioProcessor::processChunk (juce::AudioBuffer<float>& chunk, double position, float tempo,
                                             bool playing) noexcept
{
    const int n = chunk.getNumSamples();
    const int channels = chunk.getNumChannels();

    // The dry copy is taken before the engine runs, so the mix can blend it back in afterwards.
    for (int ch = 0; ch < channels; ++ch)
        dryBuffer.copyFrom (ch, 0, chunk, ch, 0, n);

    const bool aligned = frozen.load (std::memory_order_relaxed) && startTimeSaved.load (std::memory_order_acquire);
    if (aligned)
    {
        const double start = savedStartTime.load (std::memory_order_relaxed);
        // first is the first sample at or after the saved start time, or -1 when the whole chunk
        // lies before it.
        int first = -1;
        for (int j = 0; j < n; ++j)
            if ((double) j + position >= start)
            {
                first = j;
                break;
            }

        // The unprocessed input is kept so the part before the start can be written back after the
        // engine runs.
        for (int ch = 0; ch < channels; ++ch)
            freezeBuffer.copyFrom (ch, 0, chunk, ch, 0, n);

        // The engine sees every sample of the chunk; only its output before first is replaced.
        engine.processEngine (chunk, tempo, playing);

        // Example: with start 1000, position 900 and n 512, first is 100, so samples 0 to 99 come
        // back unprocessed and samples from 100 on keep the engine's output. A chunk wholly past
        // the start has first 0 and keeps none.
        const int keep = first < 0 ? n : first;
        for (int ch = 0; ch < channels && keep > 0; ++ch)
            chunk.copyFrom (ch, 0, freezeBuffer, ch, 0, keep);
    }
    else
    {
        engine.processEngine (chunk, tempo, playing);
    }

    // Mix is in percent: 0 gives the dry signal, 100 the engine output, and 25 gives dry + 0.25 ×
    // (wet − dry). Restored freeze samples equal the dry signal, so they stay dry at any mix.
    const float m = mixPercent.load (std::memory_order_relaxed) / 100.0f;
    for (int ch = 0; ch < channels; ++ch)
    {
        float* wet = chunk.getWritePointer (ch);
        const float* dry = dryBuffer.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            wet[i] = dry[i] + (wet[i] - dry[i]) * m;
    }
}

//==============================================================================
void HLQuaverraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The host state is the parameter tree written out as a state document.
    qv::ParameterStateDocument::writeHostState (*qv::ParameterStateDocument::fromStateTree (apvts.copyState()), destData);
}

void HLQuaverraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A restore pushes everything once, whatever the document changed.
    if (const auto xml = qv::ParameterStateDocument::readHostState (data, sizeInBytes))
        loadStateDocument (*xml, EnginePush::always);
}

juce::AudioProcessorEditor* HLQuaverraAudioProcessor::createEditor()
{
    // Following the framework's convention, the caller takes ownership of the new editor.
    return new HLQuaverraAudioProcessorEditor (*this, apvts);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The entry point the plug-in wrapper calls to create each instance.
    return new HLQuaverraAudioProcessor();
}
