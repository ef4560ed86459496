#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The eight page pictures, each decoded from the embedded PNG the first time it is asked for
    and kept while any window is open (shared through a SharedResourcePointer). The framework's
    own image cache would drop a page after a few seconds and decode it again inside paint. */
class PageImageCache
{
public:
    /** Page k (1..8); any other k gives page 1. */
    juce::Image getPage (int k);

private:
    std::array<juce::Image, 8> pages;
};
