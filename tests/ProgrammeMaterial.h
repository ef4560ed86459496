#pragma once

// Programme material for level checks: six kinds of four-bar loops at 120 BPM, made here from
// fixed seeds (the same samples on every platform), each scaled to a true peak of -1 dBTP as a
// finished loop would be. Loudness and true peak are measured with libebur128 (BS.1770).

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

#include <string>
#include <vector>

namespace qvtest::programme
{

constexpr double rate = 44100.0;
constexpr double bpm = 120.0;
constexpr int loopBeats = 16;
constexpr int loopSamples = (int) (rate * 60.0 / bpm * loopBeats);

struct Loudness
{
    double lufs = -HUGE_VAL;
    double truePeakDb = -HUGE_VAL;
};

/** Integrated loudness and the louder channel's true peak of a stereo buffer at `rate`. */
Loudness measure (const juce::AudioBuffer<float>& stereo);

struct Loop
{
    std::string name;
    juce::AudioBuffer<float> audio;
};

/** The kinds of material, each at -1 dBTP: "mix" (drums, bass, pad and arpeggio, bus-driven, always
    sounding), "drums" (kick, snare and hats with silence between), "bass" (a groove led by a loud
    synth bass), "vocal" (a voice alone: syllables kept inside the voice's band, with pauses), "pad"
    (sustained detuned chords) and "clicks" (a percussion loop of sharp hits, a high crest factor). */
const std::vector<Loop>& kinds();

/** Every kind at full level and 12 dB down, named "<kind> 0 dB" and "<kind> -12 dB". */
const std::vector<Loop>& kindsAtTwoLevels();

/** How many loops kindsAtTwoLevels() holds, and the name of one, without making any audio (for
    naming tests when they are registered). */
int countAtTwoLevels();
std::string nameAtTwoLevels (int index);

/** Test tones for what a preset does to a sound, as long as a loop: a drone on 55 Hz with every
    harmonic up to 15 kHz (amplitudes 1/k, fixed scattered phases) peaking at -6 dBFS, and a sine
    of the given frequency peaking at the given level. */
const juce::AudioBuffer<float>& harmonicDrone();
juce::AudioBuffer<float> sine (double hz, float peakDb);

/** Average power spectrum of the channel sum over [start, end): Hann windows of 2^order samples
    with half overlap; bin k lies at k x rate / 2^order (k x rate / fftSize by default). */
constexpr int fftOrder = 13, fftSize = 1 << fftOrder;
std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& b, int start, int end, int order = fftOrder);

/** The power of a spectrum of any order between two frequencies (bins whose centre lies in [lowHz, highHz)). */
double bandPower (const std::vector<double>& power, double lowHz, double highHz);

} // namespace qvtest::programme
