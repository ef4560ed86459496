#pragma once

#include <juce_graphics/juce_graphics.h>

/** The time read-outs' typeface (DejaVu Sans Condensed Bold, embedded), created on first use
    and kept for the life of the module. */
juce::Typeface::Ptr getDisplayTypeface();
