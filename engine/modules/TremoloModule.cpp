#include "TremoloModule.h"

#include "FastSine.h"

#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<TremoloModule>> TremoloModule::settingRows()
{
    static const SettingRow<TremoloModule> rows[] = {
        { ParamID::tremoloSpeed, &TremoloModule::speed, 0.1f, 20.0f, true },
        { ParamID::tremoloSpeedRange, &TremoloModule::speedRange, 0.1f, 20.0f, false },
        { ParamID::tremoloMix, &TremoloModule::mix, 0.0f, 100.0f, true },
        { ParamID::tremoloMixRange, &TremoloModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::tremoloDepth, &TremoloModule::depth, 0.0f, 100.0f, false },
        { ParamID::tremoloDepthRange, &TremoloModule::depthRange, 0.0f, 100.0f, false },
        { ParamID::tremoloInput, &TremoloModule::input, -24.0f, 24.0f, true },
        { ParamID::tremoloInputRange, &TremoloModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::tremoloOutput, &TremoloModule::output, -24.0f, 24.0f, true },
        { ParamID::tremoloOutputRange, &TremoloModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void TremoloModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    prepared = true;
    reset();
}

void TremoloModule::reset() noexcept
{
    phase = 0.0f;
}

void TremoloModule::processFrame (FrameSamples io, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (! prepared || mode == followInactive)
        return;

    const Sweep sw = frame.sweep (mode);

    const float inGain = inputGain (sw (input, inputRange));
    const float m = sw (mix, mixRange);
    if (std::abs (m) < 0.001f)
    {
        const float outGain = outputGain (sw (output, outputRange));
        for (int ch = io.first; ch < io.end; ++ch)
            io.x[ch] = outGain * (inGain * io.x[ch]);
        return;
    }

    const float depthPercent = sw (depth, depthRange);

    // One step per frame, taken with channel 0: every channel of the frame sees the same phase.
    if (io.first == 0 && sampleRate > 0.0f)
    {
        phase += sw (speed, speedRange) / sampleRate;
        if (phase >= 1.0f)
            phase -= 1.0f;
        if (! (phase >= 0.0f && phase < 1.0f))
            phase = 0.0f;
    }

    const float s = sine.map (phase, [] (float p) { return fastSinRadians (6.2831855f * p); });
    const float d = juce::jlimit (0.0f, 1.0f, depthPercent * 0.01f);
    const float gain = 1.0f - d / 2.0f + (d / 2.0f) * s;

    // The output gain acts on the wet path only.
    const float outGain = outputGain (sw (output, outputRange));
    for (int ch = io.first; ch < io.end; ++ch)
    {
        const float a = inGain * io.x[ch];
        io.x[ch] = a + (gain * a * outGain - a) * m * 0.01f;
    }
}

} // namespace qv
