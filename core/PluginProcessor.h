#pragma once

#include "../engine/StutterEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The plug-in instance: parameters, the per-block driver around the stutter engine, meters
    and freeze. */
class HLQuaverraAudioProcessor : public juce::AudioProcessor,
                                 public juce::AudioProcessorValueTreeState::Listener
{
public:
    HLQuaverraAudioProcessor();
    ~HLQuaverraAudioProcessor() override;

    const juce::String getName() const override { return "Quaverra"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts and the format's validator treat a nameless program as an error.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Copies every parameter value into the engine's modules and the driver's gains. */
    void updateEngineParameters();

    /** When loadStateDocument pushes the engine at its end. */
    enum class EnginePush
    {
        always,     ///< a host restore: whatever the document changed
        onChange    ///< a preset load: only when a parameter changed
    };

    /** Replaces the parameter state with a state document in one pass, then pushes every value
        into the engine once, instead of once per changed parameter. False, with nothing
        changed, when the document's root is not PARAMETERS. */
    bool loadStateDocument (const juce::XmlElement& document, EnginePush push);

    /** Freeze: samples before the host time saved now come back unprocessed. */
    void setFrozen (bool shouldFreeze);
    bool isFrozen() const noexcept { return frozen.load(); }
    double getSavedStartTime() const noexcept { return savedStartTime.load(); }
    /** Whether the last switch-on saved a start time (the host had published one). */
    bool hasSavedStartTime() const noexcept { return startTimeSaved.load(); }

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState apvts;

private:
    void processChunk (juce::AudioBuffer<float>& chunk, double position, float tempo, bool playing) noexcept;
    static void storeLevels (const juce::AudioBuffer<float>& buffer, std::array<std::atomic<float>, 2>& levels) noexcept;

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> freezeBuffer;
    int preparedBlockSize = 0;

    std::atomic<float> inputGainDb { 0.0f };
    std::atomic<float> mixPercent { 100.0f };
    std::atomic<float> outputGainDb { 0.0f };

    std::array<std::atomic<float>*, qv::numParameters> rawValues {};

    // While a document loads, parameter changes (its own and any made meanwhile) leave the
    // engine push to the end of the load, which then pushes once.
    std::atomic<int> pushesHeld { 0 };
    std::atomic<bool> pushWithheld { false };

public:
    qv::StutterEngine engine;

    std::array<std::atomic<float>, 2> inputLevels {};
    std::array<std::atomic<float>, 2> outputLevels {};

private:
    std::atomic<double> savedStartTime { 0.0 };
    std::atomic<bool> startTimeSaved { false };
    std::atomic<bool> frozen { false };

    // Published by processBlock: the play head may only be read on the audio thread.
    std::atomic<double> lastHostTime { 0.0 };
    std::atomic<bool> lastHostTimeValid { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HLQuaverraAudioProcessor)
};
