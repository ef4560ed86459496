#pragma once

#include "ChannelLanes.h"
#include "FastExp2.h"
#include "ModuleCommon.h"

#include "../Declicker.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace qv
{

/** Per-frame values of a run of frames, worked out before any sample is touched: the sweep of a
    setting pair, a level's gain, four frames side by side in lanes. Every value has exactly the
    bits the frame-by-frame code gives it (the same float operations in the same order). */
namespace runsweep
{

/** The most frames worked out in one go; a longer run goes in pieces of this many. */
constexpr int chunk = 64;

/** One value per frame of a piece, with room to round the count up to whole lanes. */
struct alignas (16) Values
{
    float v[chunk];

    float& operator[] (int k) noexcept { return v[k]; }
    float operator[] (int k) const noexcept { return v[k]; }
    float* data() noexcept { return v; }
    const float* data() const noexcept { return v; }

    FloatLanes lanesAt (int k) const noexcept
    {
        FloatLanes l;
        std::memcpy (&l, v + k, sizeof (l));
        return l;
    }
    void setLanes (int k, FloatLanes l) noexcept { std::memcpy (v + k, &l, sizeof (l)); }

    void fill (float value, int n) noexcept { std::fill (v, v + n, value); }
};

/** n rounded up to whole lanes of four. */
constexpr int roundedToLanes (int n) noexcept
{
    return (n + 3) & ~3;
}

/** Each frame's sweep progress for the follow mode, as FramePosition::progress gives it; the
    lanes past the last frame are 0. */
inline void progressOf (std::span<const FramePosition> positions, int followMode, Values& p) noexcept
{
    const int n = (int) positions.size();
    if (followMode == followStutter)
        for (int k = 0; k < n; ++k)
            p[k] = positions[(size_t) k].sliceProgress;
    else if (followMode == followRefresh)
        for (int k = 0; k < n; ++k)
            p[k] = positions[(size_t) k].refreshProgress;
    else
        p.fill (0.0f, n);
    for (int k = n; k < roundedToLanes (n); ++k)
        p[k] = 0.0f;
}

/** Whether a pair sweeps at all: Sweep gives the start alone for pairs closer than the threshold. */
inline bool sweeps (float start, float end, float threshold = 0.001f) noexcept
{
    return ! (std::abs (end - start) < threshold);
}

/** Sweep { p[k], threshold } (start, end) for each frame (whole lanes). */
inline void sweepOver (float start, float end, const Values& p, int n, Values& out, float threshold = 0.001f) noexcept
{
    if (! sweeps (start, end, threshold))
    {
        out.fill (start, roundedToLanes (n));
        return;
    }
    const float span = end - start;
    for (int k = 0; k < roundedToLanes (n); ++k)
        out[k] = start + span * p[k];
}

/** A level pair's gain for each frame: a level that stands is converted once, exactly (and
    remembered); one that sweeps goes through the fast conversion, four frames at a time. */
template <typename Exact, typename FastLanes>
void levelOver (float start, float end, const Values& p, int n, CachedValue& cache, Exact&& exact, FastLanes&& fast,
                Values& out) noexcept
{
    if (! sweeps (start, end))
    {
        out.fill (cache.map (start, exact), roundedToLanes (n));
        return;
    }
    sweepOver (start, end, p, n, out);
    for (int k = 0; k < n; k += 4)
        out.setLanes (k, fast (out.lanesAt (k)));
}

/** A level pair's exact gain for each frame (dbToGain, remembered per distinct level): a swept
    level costs its power at every frame, as it does frame by frame. */
inline void exactLevelOver (float start, float end, const Values& p, int n, CachedGain& gain, Values& out) noexcept
{
    if (! sweeps (start, end))
    {
        out.fill (gain (start), roundedToLanes (n));
        return;
    }
    sweepOver (start, end, p, n, out);
    for (int k = 0; k < n; ++k)
        out[k] = gain (out[k]);
}

/** Declicker::inOutGain: 1 between the ramps, without a call. */
inline float inOutGain (const Declicker& d, int pos, int len) noexcept
{
    const int r = d.getRampLength();
    return pos >= r && pos <= len - r ? 1.0f : d.inOutGain (pos, len);
}

/** Declicker::outGain: 1 before the end's ramp, without a call. */
inline float outGain (const Declicker& d, int pos, int len) noexcept
{
    return pos <= len - d.getRampLength() ? 1.0f : d.outGain (pos, len);
}

/** Calls body (piece of frames, their positions) for pieces of at most `chunk` frames. */
template <typename Body>
void inPieces (std::span<float[2]> frames, std::span<const FramePosition> positions, Body&& body) noexcept
{
    for (size_t start = 0; start < frames.size(); start += (size_t) chunk)
    {
        const size_t len = std::min ((size_t) chunk, frames.size() - start);
        body (frames.subspan (start, len), positions.subspan (start, len));
    }
}

} // namespace runsweep
} // namespace qv
