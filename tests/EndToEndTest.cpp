// Loads the freshly built VST3 through the headless test host, as a DAW would.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#ifdef QV_VST3_PATH

namespace
{

// exitCode stays -1 and output stays empty when the host process cannot be started.
struct HostRun
{
    int exitCode = -1;
    juce::String output;
};

// Runs the test host on the built plug-in with the given extra arguments; all output is read
// first, then the wait for exit is capped at 60 seconds.
HostRun runHost (const juce::StringArray& args)
{
    juce::StringArray command { QV_HOST_PATH, "--plugin", QV_VST3_PATH };
    command.addArray (args);
    juce::ChildProcess process;
    HostRun result;
    if (! process.start (command))
        return result;
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = (int) process.getExitCode();
    return result;
}

// Returns an empty buffer when the file cannot be opened or parsed, so the callers' channel and
// length asserts fail rather than reading samples.
juce::AudioBuffer<float> readWav (const juce::File& f)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (f.createInputStream().release(), true));
    juce::AudioBuffer<float> b;
    if (reader != nullptr)
    {
        b.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, (int) reader->lengthInSamples, 0, true, true);
    }
    return b;
}

TEST (EndToEnd, HostSeesTheParameters)
{
    const auto run = runHost ({ "--list-params", "--seconds", "0.1" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("name: Quaverra")) << run.output;
    // 278 of ours plus the bypass parameter that the VST3 wrapper adds.
    EXPECT_TRUE (run.output.contains ("parameters: 279")) << run.output;
    EXPECT_TRUE (run.output.contains ("Stutter Time BPM = 14")) << run.output;
    EXPECT_TRUE (run.output.contains ("Limiter Output Range")) << run.output;
}

TEST (EndToEnd, RendersTheStutterPattern)
{
    juce::TemporaryFile out (".wav");
    const auto run = runHost ({ "--signal", "dc:0.5", "--seconds", "1.5", "--bpm", "120", "--block", "480", "--out",
                                out.getFile().getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto audio = readWav (out.getFile());
    ASSERT_EQ (audio.getNumChannels(), 2);
    // 66150 samples are 1.5 s at 44.1 kHz. At 120 BPM each 22050-sample cycle is half a second,
    // one beat, and the same offsets are checked in all three cycles, so the pattern must repeat.
    ASSERT_EQ (audio.getNumSamples(), 66150);
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        const int base = cycle * 22050;
        EXPECT_EQ (audio.getSample (0, base), 0.0f);
        EXPECT_EQ (audio.getSample (1, base + 16537), 0.0f);
        EXPECT_EQ (audio.getSample (0, base + 8000), 0.5f);
        EXPECT_EQ (audio.getSample (1, base + 20000), 0.5f);
        // The end of each cycle must already have fallen near silence before the next cycle starts
        // at exactly zero.
        EXPECT_LT (audio.getSample (0, base + 22049), 0.01f);
    }
}

TEST (EndToEnd, ParametersSetByIdReachTheEngine)
{
    juce::TemporaryFile out (".wav");
    // A slice as long as the cycle turns the stutter into a plain pass-through.
    const auto run = runHost ({ "--signal", "dc:0.5", "--seconds", "0.5", "--set", "stutterTimeBpm=16", "--out",
                                out.getFile().getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto audio = readWav (out.getFile());
    ASSERT_GT (audio.getNumSamples(), 20000);
    EXPECT_EQ (audio.getSample (0, 0), 0.5f);
    // The input must come through unchanged both at the start and at offset 16537, where the 120
    // BPM test expects silence in one channel.
    EXPECT_EQ (audio.getSample (0, 16537), 0.5f);
}

} // namespace

#endif

#ifdef QV_VST3_PATH
namespace
{

TEST (EndToEnd, StateSavedFromOneInstanceRestoresIntoAnother)
{
    juce::TemporaryFile state (".bin");
    // The first process sets a percentage, a stepped value by number, a fractional frequency, a
    // choice by its text and a switch, then writes the plug-in state to a file.
    const auto save = runHost ({ "--seconds", "0.2", "--set", "gateMix=75", "--set", "stutterTimeBpm=10", "--set",
                                 "lopassFreq=1234.5", "--set", "reverbFollow=Inactive", "--set", "stutterSync=0",
                                 "--save-state", state.getFile().getFullPathName() });
    ASSERT_EQ (save.exitCode, 0) << save.output;

    // A second, separate process loads that file and lists the parameters, so only the state file
    // links the two instances.
    const auto load = runHost ({ "--seconds", "0.1", "--load-state", state.getFile().getFullPathName(), "--list-params" });
    ASSERT_EQ (load.exitCode, 0) << load.output;
    for (const char* line : { "Gate Mix = 75.00", "Stutter Time BPM = 10", "Reverb Follow = Inactive",
                              "Stutter Sync = Off", "Gate Mix Range = 0.00" })
        EXPECT_TRUE (load.output.contains (line)) << line << "\n" << load.output;
    EXPECT_TRUE (load.output.contains ("Lopass Frequency = 1234.5")) << load.output;
}

} // namespace
#endif
