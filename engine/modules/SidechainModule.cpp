/*
 * Imitates side-chain ducking: the input-gained signal is multiplied by a recorded gain envelope
 * stretched over the slice or refresh cycle, faded by the declicker, scaled by the volume, blended
 * with the dry share by the mix and then given the output gain. The constructor decodes the
 * recordings once, and prepare must run before any processing, which until then leaves samples
 * untouched. processFrame handles one frame and caches the envelope and fade factors per position,
 * while processRun splits a run into pieces, sweeps the targets frame by frame and converts a
 * swept volume four lanes at a time. A follow-mode change from another thread only sets an atomic
 * flag, and the audio thread consumes it by resetting the smoothers.
 */
#include "SidechainModule.h"

#include "../../params/ParameterIds.h"

#include "FastExp2.h"
#include "RunSweep.h"

#include <SidechainData.h>

namespace qv
{

std::span<const SettingRow<SidechainModule>> SidechainModule::settingRows()
{
    // Built on the first call; the returned span points at this static array, so it stays valid
    // for the rest of the program.
    static const SettingRow<SidechainModule> rows[] = {
        { ParamID::sidechainVol, &SidechainModule::vol, -60.1f, 0.0f, true },
        { ParamID::sidechainVolRange, &SidechainModule::volRange, -60.1f, 0.0f, false },
        { ParamID::sidechainMix, &SidechainModule::mix, 0.0f, 100.0f, true },
        { ParamID::sidechainMixRange, &SidechainModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::sidechainShape, &SidechainModule::shape, 0.0f, 6.0f, false },
        { ParamID::sidechainInput, &SidechainModule::input, -24.0f, 24.0f, true },
        { ParamID::sidechainInputRange, &SidechainModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::sidechainOutput, &SidechainModule::output, -24.0f, 24.0f, true },
        { ParamID::sidechainOutputRange, &SidechainModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

SidechainModule::SidechainModule()
{
    // Without the basic formats registered, createReaderFor finds no reader for the WAV data, and
    // every shape falls back to silence.
    formatManager.registerBasicFormats();

    const std::array<std::pair<const char*, int>, numShapes> recordings { {
        { SidechainData::Classic_wav, SidechainData::Classic_wavSize },
        { SidechainData::Tight_wav, SidechainData::Tight_wavSize },
        { SidechainData::Punch_wav, SidechainData::Punch_wavSize },
        { SidechainData::Quick_wav, SidechainData::Quick_wavSize },
        { SidechainData::Tighter_wav, SidechainData::Tighter_wavSize },
        { SidechainData::Short_wav, SidechainData::Short_wavSize },
        { SidechainData::Shorter_wav, SidechainData::Shorter_wavSize },
    } };
    // Shape index i reads recordings[i], so this order is the order shapeIndexOf and getShape use.
    for (size_t i = 0; i < recordings.size(); ++i)
        loadShape (recordings[i].first, recordings[i].second, shapes[i]);
}

void SidechainModule::loadShape (const char* data, int size, juce::AudioBuffer<float>& destination)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    // Null or empty data creates no reader and falls through to the silent fallback.
    if (data != nullptr && size > 0)
        reader.reset (formatManager.createReaderFor (
            std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));

    // The length must fit an int, because AudioBuffer sizes are ints; a reader with no channels or
    // no samples also falls back.
    if (reader != nullptr && reader->numChannels > 0 && reader->lengthInSamples > 0
        && reader->lengthInSamples < std::numeric_limits<int>::max())
    {
        const int length = (int) reader->lengthInSamples;
        destination.setSize ((int) reader->numChannels, length);
        // Reads every channel from the recording's start, but envelopeAt later reads only channel
        // 0.
        reader->read (&destination, 0, length, 0, true, true);
        return;
    }

    // An unreadable recording leaves one silent sample: that shape's wet path is silent.
    destination.setSize (1, 1);
    // setSize does not promise zeroed contents, so the clear makes the single sample 0.
    destination.clear();
}

const juce::AudioBuffer<float>& SidechainModule::getShape (int index) const noexcept
{
    // An out-of-range index takes the nearest shape: -3 gives 0, and 9 gives 6.
    return shapes[(size_t) juce::jlimit (0, numShapes - 1, index)];
}

void SidechainModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    declicker.prepare (spec.sampleRate, 0.01);
    lastFrameGains = {}; // the ramps may have changed length

    // The ramps take 50 ms of samples: at 48000 Hz, floor (48000 * 0.05) = 2400 steps. A rate that
    // is not positive or not finite gives 0 steps.
    const int steps = sampleRate > 0.0f && std::isfinite (sampleRate) ? (int) std::floor (sampleRate * 0.05f) : 0;
    for (auto* r : { &smoothedMix, &smoothedVol, &smoothedInput, &smoothedOutput })
    {
        r->reset (steps);
        r->setCurrentAndTarget (0.0f);
    }
    // This value lasts only if reset returns early on a non-positive rate; otherwise reset puts
    // every ramp on its setting.
    smoothedVol.setCurrentAndTarget (volumeFloorDb);

    // Set before reset, because processing checks this flag.
    prepared = true;
    reset();
}

void SidechainModule::reset() noexcept
{
    // NaN also fails the test, so no ramp is set at an unusable rate.
    if (! (sampleRate > 0.0f))
        return;
    // Each ramp jumps to its setting with nothing pending.
    smoothedMix.setCurrentAndTarget (mix);
    smoothedVol.setCurrentAndTarget (vol);
    smoothedInput.setCurrentAndTarget (input);
    smoothedOutput.setCurrentAndTarget (output);
}

void SidechainModule::setFollowMode (int mode) noexcept
{
    const int clamped = juce::jlimit (0, 2, mode);
    // An unchanged mode raises no request, so the smoothers are not reset needlessly.
    if (clamped == followMode.get())
        return;
    followMode = clamped;
    // The release pairs with the acquire exchange on the audio thread.
    resetRequested.store (true, std::memory_order_release);
}

int SidechainModule::shapeIndexOf (float s) noexcept
{
    // NaN or infinity gives 0. The inner clamp keeps the int cast in range, and the cast truncates
    // toward zero: 2.7 gives 2, -0.5 gives 0, 8.0 gives 6.
    return std::isfinite (s) ? juce::jlimit (0, numShapes - 1, (int) juce::jlimit (-1.0f, 7.0f, s)) : 0;
}

inline float SidechainModule::envelopeAt (int pos, int cycle, int shapeIndex) const noexcept
{
    const auto& buffer = shapes[(size_t) shapeIndex];
    const int n = buffer.getNumSamples();
    // An empty buffer or a cycle that is not positive gives unity gain.
    if (n == 0 || cycle <= 0)
        return 1.0f;

    // The whole one-second recording is stretched or squeezed over the cycle.
    const int wrapped = pos >= 0 && pos < cycle ? pos : ((pos % cycle) + cycle) % cycle;
    // With n = 44100 and cycle 22050, pos 11025 gives t = 22050 and f = 0, so the result is
    // e[22050].
    const float t = (float) n * ((float) wrapped / (float) cycle);
    const float floorT = std::floor (t);
    const float f = t - floorT;
    const int i = juce::jlimit (0, n - 1, (int) floorT);
    const int next = (int) floorT + 1;
    // Past the last sample the interpolation wraps to the first: floorT = n - 1 gives next = n,
    // and j = 0.
    const int j = juce::jlimit (0, n - 1, next < n ? next : next % n);
    const float* e = buffer.getReadPointer (0);
    return (1.0f - f) * e[i] + f * e[j];
}

inline const SidechainModule::FrameGains& SidechainModule::frameGains (int mode, bool isPlaying, int shapeIndex, int pos,
                                                                int cycle, int length) noexcept
{
    auto& g = lastFrameGains;
    // Recomputed only when one of the keys differs, so every channel of a frame, and any repeated
    // position, reuses the same factors.
    if (! g.isFor (mode, isPlaying, shapeIndex, pos, cycle, length))
    {
        g = { mode, shapeIndex, pos, cycle, length, isPlaying };
        // When the transport is not playing, the envelope is 1 and only the de-click fades shape
        // the wet path.
        g.envelope = isPlaying ? envelopeAt (pos, cycle, shapeIndex) : 1.0f;
        g.fadeInOut = runsweep::inOutGain (declicker, pos, length);
        g.fadeOut = mode == followRefresh ? runsweep::outGain (declicker, pos, length) : 1.0f;
    }
    return g;
}

void SidechainModule::processFrame (FrameSamples io, const FramePosition& frame, bool isPlaying,
                                    int cycleSliceLength, int cycleRefreshPeriod) noexcept
{
    // Unprepared: the samples pass through unchanged.
    if (! prepared)
        return;

    // A follow-mode change made elsewhere is carried out here, on the audio thread.
    if (resetRequested.load (std::memory_order_relaxed) && resetRequested.exchange (false, std::memory_order_acquire))
        reset();

    const int mode = followMode;
    // Inactive: neither the samples nor the ramps change.
    if (mode == followInactive)
        return;

    // sw gives the frame's target for each pair of a setting and its range value.
    const Sweep sw = frame.sweep (mode);
    const float mixTarget = sw (mix, mixRange), volTarget = sw (vol, volRange);
    const float inputTarget = sw (input, inputRange), outputTarget = sw (output, outputRange);

    // The ramps step once per channel: every channel of the frame moves them on.
    std::array<float, 2> mixNow {}, volNow {}, inputNow {}, outputNow {};
    bool anyWet = false;
    for (int ch = io.first; ch < io.end; ++ch)
    {
        const auto c = (size_t) (ch - io.first);
        mixNow[c] = smoothedMix.next (mixTarget);
        volNow[c] = smoothedVol.next (volTarget);
        inputNow[c] = smoothedInput.next (inputTarget);
        outputNow[c] = smoothedOutput.next (outputTarget);
        // The mix is in percent, so anything at or under 0.005 counts as dry.
        anyWet = anyWet || mixNow[c] > 0.005f;
    }
    // All channels are dry, so the samples are left as they are, but the ramps have still stepped.
    if (! anyWet)
        return;

    const int shapeIndex = shapeIndexOf (shape);
    const bool followsRefresh = mode == followRefresh;
    // The envelope stretches over the caller's cycle length, while the fades use the frame's own
    // length; processFrame (io, frame) passes the same values for both.
    const auto& fg = frameGains (mode, isPlaying, shapeIndex, followsRefresh ? frame.refreshPos : frame.slicePos,
                                 followsRefresh ? cycleRefreshPeriod : cycleSliceLength,
                                 followsRefresh ? frame.refreshPeriod : frame.sliceLength);
    const float fade = fg.fadeInOut, fadeOut = fg.fadeOut, envelope = fg.envelope;

    for (int ch = io.first; ch < io.end; ++ch)
    {
        const auto c = (size_t) (ch - io.first);
        if (mixNow[c] <= 0.005f)
            continue;

        const float a = io.x[ch] * inputGain (inputNow[c]);
        // map converts dB to gain again only when the volume changes.
        float w = a * envelope * volumeGain.map (volNow[c], [] (float db) { return fastVolumeDbToGain (db); });
        w = w * fade;
        if (followsRefresh)
            w = w * fadeOut;

        // The dry share is the input-gained signal; the output gain acts on both.
        io.x[ch] = outputGain (outputNow[c]) * (a + mixNow[c] * 0.01f * (w - a));
    }
}

void SidechainModule::processRun (std::span<float[2]> frames, std::span<const FramePosition> positions,
                                  int channels) noexcept
{
    if (! prepared)
        return;
    if (resetRequested.load (std::memory_order_relaxed) && resetRequested.exchange (false, std::memory_order_acquire))
        reset();
    const int mode = followMode;
    if (mode == followInactive)
        return;

    using namespace runsweep;
    // The settings are read once, so a change made during the run is not seen until the next run.
    const float mixStart = mix, mixEnd = mixRange, volStart = vol, volEnd = volRange;
    const float inStart = input, inEnd = inputRange, outStart = output, outEnd = outputRange;
    const int shapeIndex = shapeIndexOf (shape);
    const bool followsRefresh = mode == followRefresh;
    // A channel count outside 0..2 is clamped: 3 processes two channels, and -1 processes none.
    const int active = std::clamp (channels, 0, 2);

    inPieces (frames, positions, [&] (std::span<float[2]> piece, std::span<const FramePosition> at) {
        const int n = (int) piece.size();
        Values p, mixTarget, volTarget, inTarget, outTarget;
        // p holds each frame's progress through the sweep, which sweepOver turns into the targets.
        progressOf (at, mode, p);
        sweepOver (mixStart, mixEnd, p, n, mixTarget);
        sweepOver (volStart, volEnd, p, n, volTarget);
        sweepOver (inStart, inEnd, p, n, inTarget);
        sweepOver (outStart, outEnd, p, n, outTarget);

        // Each ramp steps once per channel, frame after frame; one at rest on a target that stands
        // gives that target throughout without a step. A channel not taken holds `idle`.
        alignas (16) float mixNow[2 * chunk + 4], volNow[2 * chunk + 4], inNow[2 * chunk], outNow[2 * chunk];
        const auto follow = [n, active] (LinearRamp& ramp, float start, float end, const Values& targets, float* now,
                                         float idle) {
            // The fast path needs a setting that does not sweep and a ramp already resting on it;
            // the single next() call keeps the ramp's state moving as the stepped path would.
            if (! sweeps (start, end) && ramp.restsAt (start))
            {
                const float v = ramp.next (start);
                // Lanes of channels not taken get idle, so later lane-wise work reads defined
                // values.
                for (int i = 0; i < 2 * n; ++i)
                    now[i] = i % 2 < active ? v : idle;
                return true;
            }
            LinearRamp r = ramp; // a copy, which stays in registers through the loop
            for (int k = 0; k < n; ++k)
                for (int c = 0; c < 2; ++c)
                    now[2 * k + c] = c < active ? r.next (targets[k]) : idle;
            ramp = r;
            return false;
        };
        follow (smoothedMix, mixStart, mixEnd, mixTarget, mixNow, 0.0f);
        // volumeStands means every frame has the same volume, so one conversion serves the whole
        // piece.
        const bool volumeStands = follow (smoothedVol, volStart, volEnd, volTarget, volNow, volumeFloorDb);
        follow (smoothedInput, inStart, inEnd, inTarget, inNow, 0.0f);
        follow (smoothedOutput, outStart, outEnd, outTarget, outNow, 0.0f);
        bool wet[chunk];
        for (int k = 0; k < n; ++k)
            wet[k] = (active > 0 && mixNow[2 * k] > 0.005f) || (active > 1 && mixNow[2 * k + 1] > 0.005f);
        // The lane loop below reads four values at a time, so past the end it must find defined
        // values: with n = 3, it reads volNow[4..7], and [6] and [7] hold the floor.
        std::fill (volNow + 2 * n, volNow + 2 * n + 4, volumeFloorDb);

        // Two frames' volumes to a lane group.
        alignas (16) float volumeAt[2 * chunk + 4];
        if (volumeStands)
            std::fill (volumeAt, volumeAt + 2 * n,
                       volumeGain.map (volNow[0], [] (float db) { return fastVolumeDbToGain (db); }));
        else
            for (int i = 0; i < 2 * n; i += 4)
            {
                FloatLanes db;
                std::memcpy (&db, volNow + i, sizeof (db));
                // One lane group holds two frames of two channels each.
                const FloatLanes g = fastVolumeDbToGain (db);
                std::memcpy (volumeAt + i, &g, sizeof (g));
            }

        for (int k = 0; k < n; ++k)
        {
            // Dry frames skip the envelope lookup and the fades.
            if (! wet[k])
                continue;
            const auto& f = at[(size_t) k];
            const int pos = followsRefresh ? f.refreshPos : f.slicePos;
            const int length = followsRefresh ? f.refreshPeriod : f.sliceLength;
            // Unlike processFrame there is no cache: the transport counts as playing, and the
            // cycle is the fade length.
            const float envelope = envelopeAt (pos, length, shapeIndex);
            const float fade = inOutGain (declicker, pos, length);
            // Times 1 outside the refresh cycle's end: the same bits as leaving it out.
            const float fadeOut = followsRefresh ? outGain (declicker, pos, length) : 1.0f;
            float* x = piece[(size_t) k];
            for (int c = 0; c < active; ++c)
            {
                const int i = 2 * k + c;
                if (mixNow[i] <= 0.005f)
                    continue;
                const float a = x[c] * inputGain (inNow[i]);
                // The de-click fades come out the same per frame here, but each channel has its
                // own volume.
                const float w = a * envelope * volumeAt[i] * fade * fadeOut;
                // With mix at 50, a = 1, w = 0 and unity output gain, this gives 1 + 0.5 * (0 - 1)
                // = 0.5.
                x[c] = outputGain (outNow[i]) * (a + mixNow[i] * 0.01f * (w - a));
            }
        }
    });
}

} // namespace qv
