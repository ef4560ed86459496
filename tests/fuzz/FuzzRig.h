#pragma once

#include "core/PluginProcessor.h"
#include "params/ParameterIds.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qvfuzz
{

/** Stops the run with a message: libFuzzer saves the input that got here as a crash. */
inline void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

/** What every run needs, made once: the framework's statics and one prepared processor, with
    the host state of its defaults, to which every input returns it when done. Ending where it
    started keeps an input's allocations and releases equal, which the leak check relies on. */
struct Rig
{
    Rig()
    {
        processor.setRateAndBufferSizeDetails (44100.0, 512);
        processor.prepareToPlay (44100.0, 512);
        processor.getStateInformation (defaults);
    }

    /** Back to the defaults, whatever the input left in the state tree. */
    void reset() { processor.setStateInformation (defaults.getData(), (int) defaults.getSize()); }

    /** Every parameter finite and inside its range. */
    void requireParametersInRange()
    {
        for (const auto& spec : qv::parameterSpecs)
        {
            const float v = processor.apvts.getRawParameterValue (spec.id)->load();
            const auto& range = processor.apvts.getParameter (spec.id)->getNormalisableRange();
            require (std::isfinite (v), "a parameter is not finite");
            require (v >= range.start && v <= range.end, "a parameter lies outside its range");
        }
    }

    juce::MemoryBlock hostState()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    juce::ScopedJuceInitialiser_GUI juceStatics;
    HLQuaverraAudioProcessor processor;
    juce::MemoryBlock defaults;
};

} // namespace qvfuzz
