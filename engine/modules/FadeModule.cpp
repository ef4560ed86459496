#include "FadeModule.h"

#include "../../params/ParameterIds.h"

namespace qv
{

std::span<const SettingRow<FadeModule>> FadeModule::settingRows()
{
    static const SettingRow<FadeModule> rows[] = {
        { ParamID::fadeVol, &FadeModule::vol, -60.1f, 0.0f, true },
        { ParamID::fadeVolRange, &FadeModule::volRange, -60.1f, 0.0f, false },
        { ParamID::fadeMix, &FadeModule::mix, 0.0f, 100.0f, true },
        { ParamID::fadeMixRange, &FadeModule::mixRange, 0.0f, 100.0f, false },
        { ParamID::fadeCurve, &FadeModule::curve, 0.0f, 2.0f, false },
        { ParamID::fadeInput, &FadeModule::input, -24.0f, 24.0f, true },
        { ParamID::fadeInputRange, &FadeModule::inputRange, -24.0f, 24.0f, false },
        { ParamID::fadeOutput, &FadeModule::output, -24.0f, 24.0f, true },
        { ParamID::fadeOutputRange, &FadeModule::outputRange, -24.0f, 24.0f, false },
    };
    return rows;
}

void FadeModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    declicker.prepare (spec.sampleRate, 0.01);
    prepared = true;
}

float FadeModule::shapeProgress (float p, int curveIndex) noexcept
{
    if (curveIndex == 1)
        return p * p;
    if (curveIndex == 2)
        return (std::sin ((p - 0.5f) * 3.1415927f) + 1.0f) / 2.0f;
    return p;
}

float FadeModule::process (float x, int, const FramePosition& frame) noexcept
{
    const int mode = followMode;
    if (! prepared || mode == followInactive || frame.sliceLength < 1 || frame.refreshPeriod < 1)
        return x;

    // Every pair glides along the same curve, not the volume alone.
    const float p = shapeProgress (frame.progress (mode), (int) curve);
    const auto sw = [p] (const Setting& start, const Setting& end) {
        const float s = start, e = end;
        return std::abs (e - s) < 0.001f ? s : s + (e - s) * p;
    };

    const float a = inputGain (sw (input, inputRange)) * x;
    const float m = sw (mix, mixRange);
    if (std::abs (m) < 0.001f)
        return outputGain (sw (output, outputRange)) * a;

    float w = volumeGain.map (sw (vol, volRange), volumeDbToGain) * a;
    if (mode == followRefresh)
        w = declicker.fadeOut (declicker.fadeInOut (w, frame.refreshPos, frame.refreshPeriod), frame.refreshPos, frame.refreshPeriod);
    else
        w = declicker.fadeInOut (w, frame.slicePos, frame.sliceLength);

    // The dry share is the input-gained signal.
    return outputGain (sw (output, outputRange)) * (a + (w - a) * m / 100.0f);
}

} // namespace qv
