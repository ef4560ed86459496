/*
 * The function-local static builds the typeface from the embedded font data once, and later calls
 * share it.
 */
#include "DisplayTypeface.h"

#include "UiData.h"

juce::Typeface::Ptr getDisplayTypeface()
{
    static const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (
        UiData::DejaVuSansCondensedBold_ttf, (size_t) UiData::DejaVuSansCondensedBold_ttfSize);
    return typeface;
}
