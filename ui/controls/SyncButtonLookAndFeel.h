#pragma once

#include "ui/controls/ScaledLookAndFeel.h"

/** The sync buttons: a round lamp with a black rim, red while synced, dark grey otherwise. */
class SyncButtonLookAndFeel : public ScaledLookAndFeel<>
{
public:
    static constexpr juce::uint32 onColour = 0xFFFF0021u;
    static constexpr juce::uint32 offColour = 0xFF333333u;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override;
};
