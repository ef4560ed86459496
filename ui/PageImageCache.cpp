/*
 * Looks up a page picture by number, decoding its embedded PNG on first request and keeping it in
 * the instance's array for later calls.
 */
#include "PageImageCache.h"

#include "UiData.h"

juce::Image PageImageCache::getPage (int k)
{
    static const std::array<std::pair<const char*, int>, 8> sources { {
        { UiData::page1_png, UiData::page1_pngSize }, { UiData::page2_png, UiData::page2_pngSize },
        { UiData::page3_png, UiData::page3_pngSize }, { UiData::page4_png, UiData::page4_pngSize },
        { UiData::page5_png, UiData::page5_pngSize }, { UiData::page6_png, UiData::page6_pngSize },
        { UiData::page7_png, UiData::page7_pngSize }, { UiData::page8_png, UiData::page8_pngSize },
    } };

    // Any k outside 1..8 falls back to index 0, page 1; for example, k = 9 gives index 0.
    const size_t index = (k >= 1 && k <= 8) ? (size_t) (k - 1) : 0;
    auto& page = pages[index];
    // An invalid image means the page is not decoded yet, so a failed decode is tried again on the
    // next call.
    if (! page.isValid())
        page = juce::ImageFileFormat::loadFrom (sources[index].first, (size_t) sources[index].second);
    return page;
}
