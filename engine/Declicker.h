#pragma once

namespace qv
{

/** Sine fade-in and cosine fade-out at the two ends of a segment (a slice, a cycle). */
class Declicker
{
public:
    /** Sets the ramp from the prepared sample rate: max (1, rate x seconds) samples. */
    void prepare (double newSampleRate, double seconds) noexcept;

    /** Fades x in over the first ramp of the segment and out over its last; the fade-in wins
        where the two overlap. */
    float fadeInOut (float x, int pos, int len) const noexcept;

    /** The fade-out at the segment's end alone. */
    float fadeOut (float x, int pos, int len) const noexcept;

    /** The factors fadeInOut and fadeOut multiply by (1 outside the ramps): one evaluation
        serves every channel of a frame. */
    float inOutGain (int pos, int len) const noexcept;
    float outGain (int pos, int len) const noexcept;

    int getRampLength() const noexcept { return rampLength; }

private:
    int rampLength = 0;
    double sampleRate = 44100.0;
};

} // namespace qv
