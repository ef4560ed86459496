/*
 * Builds the programme material for the tests: repeatable stereo loops of six kinds (a dense mix,
 * sparse drums, a bass groove, a voice, a pad and clicks), a harmonic drone and plain sines. It
 * also measures loudness, true peak and the power in a frequency band. Instruments add into a
 * silent loop at beat positions that at() converts to samples. All noise comes from seeded
 * generators, so every run gives the same samples. Each kind is normalised to a true peak of -1
 * dB. kinds(), kindsAtTwoLevels() and harmonicDrone() build their buffers on first call and return
 * references to them after that.
 */
#include "ProgrammeMaterial.h"

#include <ebur128.h>

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qvtest::programme
{
namespace
{

// Scale from beats to samples, from the rate and tempo declared in the header.
constexpr double samplesPerBeat = rate * 60.0 / bpm;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

/** White noise from a fixed seed, the same on every platform. */
struct Noise
{
    std::uint32_t state;
    float next()
    {
        // A linear congruential step modulo 2^32; the top 24 bits divided by 2^23 give 0 to just
        // under 2, which the shift moves to [-1, 1).
        state = state * 1664525u + 1013904223u;
        return (float) ((double) (state >> 8) / (double) (1u << 23) - 1.0);
    }
};

// Rounds to the nearest sample, so a position in beats lands on the same frame every run.
int at (double beats) { return (int) std::lround (beats * samplesPerBeat); }

juce::AudioBuffer<float> silentLoop()
{
    // clear() is needed because a newly sized AudioBuffer's contents are undefined.
    juce::AudioBuffer<float> b (2, loopSamples);
    b.clear();
    return b;
}

void addKick (juce::AudioBuffer<float>& b, double beat, float gain, Noise& noise)
{
    double phase = 0.0;
    // Half a second of kick, cut off at the end of the loop rather than wrapped to its start.
    for (int i = 0, start = at (beat); i < (int) (0.5 * rate) && start + i < b.getNumSamples(); ++i)
    {
        const double t = i / rate;
        // The frequency falls from 120 Hz toward 45 Hz with a 30 ms time constant; accumulating
        // the phase keeps the sweep free of jumps.
        phase += twoPi * (45.0 + 75.0 * std::exp (-t / 0.03)) / rate;
        // A sine body that drops in pitch, its knock an octave up and the beater's click.
        const double body = std::sin (phase) + 0.25 * std::sin (2.0 * phase) * std::exp (-t / 0.04);
        // The body decays with a 160 ms time constant and the noise click with 3 ms.
        const auto v = (float) (gain * (body * std::exp (-t / 0.16) + 0.4 * noise.next() * std::exp (-t / 0.003)));
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            b.addSample (ch, start + i, v);
    }
}

void addSnare (juce::AudioBuffer<float>& b, double beat, float gain, Noise& noise)
{
    // A 190 Hz body decaying over 50 ms plus noise decaying over 70 ms, the same on both channels.
    for (int i = 0, start = at (beat); i < (int) (0.3 * rate) && start + i < b.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double body = 0.5 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.05);
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            b.addSample (ch, start + i, (float) (gain * (body + 0.6 * noise.next() * std::exp (-t / 0.07))));
    }
}

void addHat (juce::AudioBuffer<float>& b, double beat, float gain, double decay, Noise& noise)
{
    float last = 0.0f;
    // Lasts 8 decay times, by which e^-8 leaves about 0.03 percent of the start.
    for (int i = 0, start = at (beat); i < (int) (8 * decay * rate) && start + i < b.getNumSamples(); ++i)
    {
        const float n = noise.next();
        // Subtracting the previous noise sample tilts the spectrum toward high frequencies.
        const auto v = (float) (gain * (n - last) * std::exp (-(i / rate) / decay));
        last = n;
        // The left channel gets 0.8 of the right, which places the hats slightly right.
        b.addSample (0, start + i, 0.8f * v);
        b.addSample (1, start + i, v);
    }
}

/** A tone of a few harmonics with amplitudes 1/k^tilt, from one beat position for a length;
    `attack` and `release` in seconds shape its edges. */
void addTone (juce::AudioBuffer<float>& b, double beat, double beats, double hz, float gain, float pan, int harmonics,
              double tilt, double decay, double attack = 0.005, double release = 0.005)
{
    // Both ends are rounded through at(), so notes that follow each other meet without a gap or an
    // overlap.
    const int start = at (beat), length = at (beat + beats) - start;
    for (int i = 0; i < length && start + i < b.getNumSamples(); ++i)
    {
        const double t = i / rate;
        double v = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            v += std::sin (twoPi * hz * k * t) / std::pow (k, tilt);
        // Linear ramps in over attack seconds and out over the last release seconds; 2.5 ms into a
        // 5 ms attack, the edge is 0.5.
        const double edge = std::min ({ 1.0, t / attack, (length - i) / (release * rate) });
        v *= gain * edge * (decay > 0.0 ? std::exp (-t / decay) : 1.0);
        // Pan scales left by 1 - pan and right by 1 + pan, so pan 0.3 gives 0.7 and 1.3.
        b.addSample (0, start + i, (float) (v * (1.0f - pan)));
        b.addSample (1, start + i, (float) (v * (1.0f + pan)));
    }
}

void normalisePeak (juce::AudioBuffer<float>& b)
{
    // A gain of -1 dB minus the measured true peak brings the peak to -1 dBTP; a 2.5 dB peak gets
    // -3.5 dB.
    b.applyGain (juce::Decibels::decibelsToGain ((float) (-1.0 - measure (b).truePeakDb)));
}

juce::AudioBuffer<float> denseMix()
{
    auto b = silentLoop();
    Noise noise { 17u };
    const double roots[] = { 110.0, 87.31, 130.81, 98.0 }; // Am F C G, one bar each
    const double chord[] = { 1.0, 1.189, 1.498 };          // minor-ish triad over each root
    for (int bar = 0; bar < 4; ++bar)
    {
        const double root = roots[bar];
        for (int n = 0; n < 3; ++n)
            addTone (b, bar * 4.0, 4.0, 2.0 * root * chord[n], 0.05f, n == 1 ? -0.3f : 0.3f, 5, 1.0, 0.0);
        for (int e = 0; e < 8; ++e)
            addTone (b, bar * 4.0 + e * 0.5, 0.45, root * 0.5 * (e == 6 ? 1.5 : 1.0), 0.22f, 0.0f, 8, 1.0, 0.25);
        for (int s = 0; s < 16; ++s)
            addTone (b, bar * 4.0 + s * 0.25, 0.22, 4.0 * root * chord[s % 3] * (s % 4 == 3 ? 2.0 : 1.0), 0.05f,
                     s % 2 == 0 ? -0.5f : 0.5f, 3, 2.0, 0.08);
    }
    for (int beat = 0; beat < loopBeats; ++beat)
    {
        addKick (b, beat, 0.9f, noise);
        if (beat % 2 == 1)
            addSnare (b, beat, 0.55f, noise);
        for (int s = 0; s < 4; ++s)
            addHat (b, beat + s * 0.25, s == 2 ? 0.3f : 0.18f, s == 2 ? 0.06 : 0.015, noise);
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loopSamples; ++i)
            b.setSample (ch, i, std::tanh (1.6f * b.getSample (ch, i)));
    return b;
}

juce::AudioBuffer<float> sparseDrums()
{
    auto b = silentLoop();
    Noise noise { 91u };
    for (int bar = 0; bar < 4; ++bar)
    {
        const double s = bar * 4.0;
        addKick (b, s, 0.9f, noise);
        addKick (b, s + 2.0, 0.9f, noise);
        if (bar % 2 == 1)
            addKick (b, s + 2.75, 0.7f, noise);
        addSnare (b, s + 1.0, 0.7f, noise);
        addSnare (b, s + 3.0, 0.7f, noise);
        // Hats on the off-beats 0.5, 1.5, 2.5 and 3.5 of each bar.
        for (int e = 0; e < 8; e += 2)
            addHat (b, s + e * 0.5 + 0.5, 0.2f, 0.02, noise);
    }
    return b;
}

/** A groove led by a loud, buzzy synth bass on a syncopated sixteenth line: kick on every beat,
    claps on two and four and off-beat hats sit lower than in the dense mix. */
juce::AudioBuffer<float> bassGroove()
{
    auto b = silentLoop();
    Noise noise { 23u };
    const double roots[] = { 55.0, 65.41, 49.0, 58.27 }; // A1 C2 G1 A#1
    const int pattern[] = { 0, 3, 6, 8, 10, 11, 14 };     // sixteenths that carry a bass note
    for (int bar = 0; bar < 4; ++bar)
    {
        for (int n = 0; n < 7; ++n)
        {
            // Only the note on sixteenth 11 jumps an octave.
            const double octave = pattern[n] == 11 ? 2.0 : 1.0;
            // Fourteen harmonics at 1/k give a bright, saw-like tone, with a 3 ms attack and a 20
            // ms release.
            addTone (b, bar * 4.0 + pattern[n] * 0.25, 0.45, roots[bar] * octave, 0.28f, 0.0f, 14, 1.0, 0.35, 0.003, 0.02);
        }
        for (int beat = 0; beat < 4; ++beat)
        {
            addKick (b, bar * 4.0 + beat, 0.7f, noise);
            addHat (b, bar * 4.0 + beat + 0.5, 0.14f, 0.03, noise);
            if (beat % 2 == 1)
                addSnare (b, bar * 4.0 + beat, 0.3f, noise);
        }
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loopSamples; ++i)
            b.setSample (ch, i, std::tanh (1.3f * b.getSample (ch, i)));
    return b;
}

/** A voice alone: syllables whose gliding, vibrating pitch has its harmonics weighted by the
    formants of a vowel, kept inside the voice's band (no sub-bass, nothing above 5 kHz), with
    breathy consonants between and a pause at the end of every bar. */
juce::AudioBuffer<float> vocal()
{
    auto b = silentLoop();
    Noise noise { 61u };
    struct Vowel
    {
        double f1, f2, f3;
    };
    const Vowel vowels[] = { { 730, 1090, 2440 }, { 530, 1840, 2480 }, { 270, 2290, 3010 },
                             { 570, 840, 2410 },  { 300, 870, 2240 } };
    struct Syllable
    {
        double beat, beats;
        int vowel;
        double hz;
    };
    std::vector<Syllable> syllables;
    for (int bar = 0; bar < 4; ++bar)
    {
        // Even and odd bars use two different base pitches, and each syllable of a bar takes the
        // next vowel in turn.
        const double s = bar * 4.0, base = bar % 2 == 0 ? 147.0 : 175.0;
        syllables.push_back ({ s + 0.0, 0.45, (bar + 0) % 5, base });
        syllables.push_back ({ s + 0.5, 0.45, (bar + 1) % 5, base * 1.12 });
        syllables.push_back ({ s + 1.0, 0.95, (bar + 2) % 5, base * 1.26 });
        syllables.push_back ({ s + 2.0, 0.7, (bar + 3) % 5, base * 1.12 });
        syllables.push_back ({ s + 2.75, 0.75, (bar + 4) % 5, base });
    }
    auto bandWeight = [] (double hz)
    {
        // The weight rises from 0 at 100 Hz to 1 at 200 Hz and falls from 1 at 4 kHz to 0 at 5
        // kHz; 150 Hz gets 0.5.
        const double low = std::clamp ((hz - 100.0) / 100.0, 0.0, 1.0), high = std::clamp ((5000.0 - hz) / 1000.0, 0.0, 1.0);
        return low * high;
    };
    for (auto& syl : syllables)
    {
        const int start = at (syl.beat), length = at (syl.beat + syl.beats) - start;
        const auto& v = vowels[syl.vowel];
        // A consonant: a short burst of hiss, high-passed by differencing, before the vowel.
        float last = 0.0f;
        for (int i = 0; i < (int) (0.04 * rate) && start + i < b.getNumSamples(); ++i)
        {
            const float n = noise.next();
            // A half-sine window over 40 ms shapes the differenced hiss.
            const auto hiss = (float) (0.12 * (n - last) * std::sin (juce::MathConstants<double>::pi * i / (0.04 * rate)));
            last = n;
            for (int ch = 0; ch < 2; ++ch)
                b.addSample (ch, start + i, hiss);
        }
        double phase = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            // The pitch glides up 4 percent over the first 80 ms and wobbles by 1.2 percent at 5.5
            // Hz.
            const double hz = syl.hz * (1.0 + 0.04 * std::min (1.0, t / 0.08)) * (1.0 + 0.012 * std::sin (twoPi * 5.5 * t));
            phase += twoPi * hz / rate;
            double sum = 0.0;
            // Harmonics stop below 5 kHz, so higher pitches get fewer of them.
            for (int k = 1; k * hz < 5000.0; ++k)
            {
                const double f = k * hz;
                double formant = 0.15;
                for (double centre : { v.f1, v.f2, v.f3 })
                    formant += 1.0 / (1.0 + std::pow ((f - centre) / 120.0, 2.0));
                sum += bandWeight (f) * formant / k * std::sin (k * phase);
            }
            // The vowel starts 20 ms in, where the hiss peaks, fades in over 30 ms and fades out
            // over the last 60 ms.
            const double edge = std::min ({ 1.0, std::max (0.0, t - 0.02) / 0.03, (length - i) / (0.06 * rate) });
            for (int ch = 0; ch < 2; ++ch)
                b.addSample (ch, start + i, (float) (0.3 * edge * sum));
        }
    }
    return b;
}

/** Four chords of detuned saw-like voices over a held bass note, slow swells, one bar each and
    overlapping: always sounding, a low crest factor. */
juce::AudioBuffer<float> pad()
{
    auto b = silentLoop();
    const double chords[4][4] = { { 220.0, 261.63, 329.63, 392.0 },
                                  { 174.61, 220.0, 261.63, 329.63 },
                                  { 196.0, 246.94, 293.66, 392.0 },
                                  { 164.81, 196.0, 246.94, 329.63 } };
    for (int bar = 0; bar < 4; ++bar)
    {
        // Chords hold half a beat into the next bar, so each swell overlaps the one before it.
        const double beats = bar == 3 ? 4.0 : 4.5; // the last chord ends with the loop
        for (int n = 0; n < 4; ++n)
            for (double detune : { 0.997, 1.003 })
                addTone (b, bar * 4.0, beats, chords[bar][n] * detune, 0.03f, detune < 1.0 ? -0.4f : 0.4f, 12, 1.0,
                         0.0, 0.4, 0.3);
        // A bass note two octaves below the chord root, with harmonics that fall off faster than
        // the chord's.
        addTone (b, bar * 4.0, beats, chords[bar][0] * 0.25, 0.12f, 0.0f, 6, 1.5, 0.0, 0.4, 0.3);
    }
    return b;
}

/** A percussion loop of sharp attacks: a tight kick, wood and rim hits, claps and closed hats on
    an irregular sixteenth pattern; every hit rises within a millisecond and dies in tens. */
juce::AudioBuffer<float> clicks()
{
    auto b = silentLoop();
    Noise noise { 5u };
    auto hit = [&] (double beat, float gain, double decay, double pingHz, float pan)
    {
        // Each hit lasts 8 decay times: noise over a sine ping, both on the same decay.
        for (int i = 0, start = at (beat); i < (int) (8 * decay * rate) && start + i < b.getNumSamples(); ++i)
        {
            const double t = i / rate;
            const double v = gain * std::exp (-t / decay) * (0.4 * noise.next() + std::sin (twoPi * pingHz * t));
            b.addSample (0, start + i, (float) (v * (1.0f - pan)));
            b.addSample (1, start + i, (float) (v * (1.0f + pan)));
        }
    };
    const int pattern[] = { 0, 3, 4, 6, 7, 10, 12, 13, 15 };
    for (int bar = 0; bar < 4; ++bar)
    {
        for (int s = 0; s < 16; s += 2)
            addHat (b, bar * 4.0 + s * 0.25, 0.15f, 0.008, noise);
        for (int n = 0; n < 9; ++n)
        {
            const double beat = bar * 4.0 + pattern[n] * 0.25;
            // Sixteenths 4 and 12 are claps of three quick hits, 0 and 10 are kicks, and the rest
            // are pinged hits whose pitch and side alternate.
            if (pattern[n] == 4 || pattern[n] == 12)
                for (int k = 0; k < 3; ++k) // a clap
                    hit (beat + k * 0.02, 0.5f, 0.012, 1100.0, 0.0f);
            else if (pattern[n] == 0 || pattern[n] == 10)
                addKick (b, beat, 0.8f, noise);
            else
                hit (beat, 0.7f, 0.02, n % 2 == 0 ? 480.0 : 820.0, n % 2 == 0 ? -0.3f : 0.3f);
        }
    }
    return b;
}

} // namespace

Loudness measure (const juce::AudioBuffer<float>& b)
{
    // Stereo state at the test rate, with integrated loudness and true peak enabled.
    ebur128_state* state = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    // libebur128 takes interleaved frames, so the two channels are woven into one array.
    std::vector<float> interleaved ((size_t) b.getNumSamples() * 2);
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved[(size_t) (2 * i + ch)] = b.getSample (ch, i);
    ebur128_add_frames_float (state, interleaved.data(), (size_t) b.getNumSamples());
    Loudness l;
    ebur128_loudness_global (state, &l.lufs);
    double peak = 0.0;
    for (unsigned int ch = 0; ch < 2; ++ch)
    {
        double p = 0.0;
        ebur128_true_peak (state, ch, &p);
        peak = std::max (peak, p);
    }
    // Converts the linear peak to dB; silence gives minus infinity instead of a call to log10(0).
    l.truePeakDb = peak > 0.0 ? 20.0 * std::log10 (peak) : -HUGE_VAL;
    ebur128_destroy (&state);
    return l;
}

namespace
{
// The order matches the makers array in kinds(), which pairs names and makers by index.
const char* const kindNames[] = { "mix", "drums", "bass", "vocal", "pad", "clicks" };
constexpr float levelsDb[] = { 0.0f, -12.0f };
} // namespace

const std::vector<Loop>& kinds()
{
    // Built on first call; each loop is normalised to a -1 dB true peak before it is stored.
    static const std::vector<Loop> all = []
    {
        juce::AudioBuffer<float> (*const makers[])() = { denseMix, sparseDrums, bassGroove, vocal, pad, clicks };
        std::vector<Loop> v;
        for (size_t k = 0; k < std::size (makers); ++k)
        {
            v.push_back ({ kindNames[k], makers[k]() });
            normalisePeak (v.back().audio);
        }
        return v;
    }();
    return all;
}

int countAtTwoLevels() { return (int) (std::size (kindNames) * std::size (levelsDb)); }

std::string nameAtTwoLevels (int index)
{
    // index / 2 picks the kind and index % 2 the level; index 3 is drums at -12 dB.
    const auto level = levelsDb[(size_t) index % std::size (levelsDb)];
    return std::string (kindNames[(size_t) index / std::size (levelsDb)]) + (level < 0.0f ? " -12 dB" : " 0 dB");
}

const std::vector<Loop>& kindsAtTwoLevels()
{
    static const std::vector<Loop> all = []
    {
        std::vector<Loop> v;
        for (int i = 0; i < countAtTwoLevels(); ++i)
        {
            // Copies the normalised kind and then applies the level, so 0 dB entries peak at -1
            // dBTP and -12 dB entries at -13 dBTP.
            v.push_back ({ nameAtTwoLevels (i), kinds()[(size_t) i / std::size (levelsDb)].audio });
            v.back().audio.applyGain (juce::Decibels::decibelsToGain (levelsDb[(size_t) i % std::size (levelsDb)]));
        }
        return v;
    }();
    return all;
}

const juce::AudioBuffer<float>& harmonicDrone()
{
    static const juce::AudioBuffer<float> drone = []
    {
        auto b = silentLoop();
        Noise noise { 43u };
        std::vector<double> phases;
        // 272 harmonics of 55 Hz, up to 15 kHz, each with a seeded random phase in [0, 2π).
        for (int k = 1; 55.0 * k <= 15000.0; ++k)
            phases.push_back (juce::MathConstants<double>::pi * (noise.next() + 1.0));
        for (int i = 0; i < loopSamples; ++i)
        {
            double v = 0.0;
            for (size_t k = 1; k <= phases.size(); ++k)
                v += std::sin (twoPi * 55.0 * (double) k * i / rate + phases[k - 1]) / (double) k;
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, (float) v);
        }
        // Scales so the largest absolute sample over both channels sits at -6 dBFS.
        b.applyGain (juce::Decibels::decibelsToGain (-6.0f) / b.getMagnitude (0, loopSamples));
        return b;
    }();
    return drone;
}

juce::AudioBuffer<float> sine (double hz, float peakDb)
{
    auto b = silentLoop();
    // Converts the peak level in dB to a linear gain; both channels get the same sine.
    const double gain = juce::Decibels::decibelsToGain ((double) peakDb);
    for (int i = 0; i < loopSamples; ++i)
        for (int ch = 0; ch < 2; ++ch)
            b.setSample (ch, i, (float) (gain * std::sin (twoPi * hz * i / rate)));
    return b;
}

std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& b, int start, int end, int order)
{
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<double> power ((size_t) size / 2, 0.0);
    // The frequency-only transform needs a working buffer twice the frame size.
    std::vector<float> frame (2 * (size_t) size);
    // Frames of 2^order samples advance by half a frame. Frames that would run past end are
    // skipped, so a range shorter than one frame gives all zeros.
    for (int pos = start; pos + size <= end; pos += size / 2)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int i = 0; i < size; ++i)
        {
            double s = 0.0;
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                s += b.getSample (ch, pos + i);
            // The channels are summed to mono and weighted by a Hann window.
            frame[(size_t) i] = (float) ((0.5 - 0.5 * std::cos (twoPi * i / size)) * s);
        }
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += (double) frame[k] * frame[k];
    }
    return power;
}

double bandPower (const std::vector<double>& power, double lowHz, double highHz)
{
    // The spectrum holds half its transform's bins.
    const double binHz = rate / (2.0 * (double) power.size());
    double sum = 0.0;
    // Bin 0, the DC term, is never counted. The band is half-open, so a bin exactly at highHz
    // belongs to the next band; with 2048 bins a bin is rate / 4096 wide.
    for (size_t k = 1; k < power.size(); ++k)
    {
        const double hz = (double) k * binHz;
        if (hz >= lowHz && hz < highHz)
            sum += power[k];
    }
    return sum;
}

} // namespace qvtest::programme
