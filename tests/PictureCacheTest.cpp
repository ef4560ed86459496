// The window's pictures: decoded straight at the size they are drawn at, as sharp as the whole
// picture rescaled; the picture data a window holds over its life; a resize drag drawn stretched
// and made sharp on a worker once the size settles, that work abandoned when it is no longer wanted.

#include "TestHelpers.h"
#include "UiTestHelpers.h"

#include "UiData.h"
#include "params/ParameterIds.h"
#include "ui/AiGenPopup.h"
#include "ui/FxModulePopup.h"
#include "ui/PictureCache.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
using qvtest::setPlain;

const PictureCache::Png page1 { UiData::page1_png, UiData::page1_pngSize };
const PictureCache::Png page5 { UiData::page5_png, UiData::page5_pngSize };
const PictureCache::Png fxPopup { UiData::fx_popup_png, UiData::fx_popup_pngSize };

juce::Image decodedWhole (const PictureCache::Png& png)
{
    return juce::ImageFileFormat::loadFrom (png.data, (size_t) png.size);
}

/** What the framework's rescaled gives, drawn over a cleared picture (rescaled leaves an opaque
    one uncleared, and its resampler blends the last column and row over what was there). */
juce::Image rescaledWhole (const PictureCache::Png& png, int width, int height)
{
    const auto whole = decodedWhole (png);
    juce::Image result (whole.getFormat(), width, height, true);
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (whole, juce::AffineTransform::scale ((float) width / (float) whole.getWidth(),
                                                                 (float) height / (float) whole.getHeight()));
    return result;
}

/** The largest difference of any channel of any pixel. */
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (auto [u, v] : { std::pair { p.getAlpha(), q.getAlpha() }, { p.getRed(), q.getRed() },
                                 { p.getGreen(), q.getGreen() }, { p.getBlue(), q.getBlue() } })
                largest = std::max (largest, std::abs ((int) u - (int) v));
        }
    return largest;
}

/** The mean difference of the colour channels over the whole picture. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                   + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}

TEST (PictureCache, DecodesAtTheDrawnSizeAsTheWholePictureRescaled)
{
    // Downscaled to every window size's own factor, unscaled, and upscaled (a large window on a
    // high-density display), for an opaque page and a popup with alpha.
    for (const auto* png : { &page1, &fxPopup })
    {
        const auto format = decodedWhole (*png).getFormat();
        for (auto [w, h] : { std::pair { 400, 300 }, { 800, 600 }, { 1000, 750 }, { 1203, 901 }, { 1600, 1200 },
                             { 3200, 2400 }, { 4000, 3000 } })
        {
            SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
            const auto scaled = PictureCache::decodeScaled (*png, w, h);
            ASSERT_EQ (scaled.getWidth(), w);
            ASSERT_EQ (scaled.getHeight(), h);
            EXPECT_EQ (scaled.getFormat(), format);
            EXPECT_LE (largestDifference (scaled, rescaledWhole (*png, w, h)), 1);
        }
    }
}

TEST (PictureCache, AnUnreadablePictureDrawsNothing)
{
    const char notAPng[] = "not a picture";
    EXPECT_FALSE (PictureCache::decodeScaled ({ notAPng, (int) sizeof (notAPng) }, 800, 600).isValid());
    const auto truncated = PictureCache::decodeScaled ({ page1.data, page1.size / 2 }, 800, 600);
    EXPECT_FALSE (truncated.isValid());
}

// The popups' background: the picture fitted into the view and centred, keeping its aspect ratio.
TEST (PictureCache, AViewFitsItsPictureCentredKeepingTheAspectRatio)
{
    juce::Image picture (juce::Image::ARGB, 40, 20, true);
    picture.clear (picture.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));

    PictureCache::View view ({ png.getData(), (int) png.getDataSize() });
    view.setBounds (0, 0, 100, 100);
    const auto image = qvtest::snapshot (view);
    EXPECT_EQ (image.getPixelAt (50, 50), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (1, 30), juce::Colours::red);
    EXPECT_TRUE (qvtest::isTransparent (image.getPixelAt (50, 10))) << "a 2:1 picture in a square leaves bands above";
    EXPECT_TRUE (qvtest::isTransparent (image.getPixelAt (50, 90))) << "and below";
}

//==============================================================================
struct WindowRig
{
    qvtest::ProcessorRig rig;
    std::unique_ptr<HLQuaverraAudioProcessorEditor> editor;

    WindowRig (int width, int height)
    {
        editor.reset (dynamic_cast<HLQuaverraAudioProcessorEditor*> (rig.processor->createEditor()));
        editor->setSize (width, height);
        editor->setVisible (true);
    }

    juce::Image snapshot (float scale = 1.0f)
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    }

    template <typename T>
    T& child()
    {
        for (auto* c : editor->getChildren())
            if (auto* t = dynamic_cast<T*> (c))
                return *t;
        throw std::runtime_error ("no such child");
    }

    void turnPage() { dynamic_cast<juce::Button&> (*editor->findChildWithID ("pageButtons[1]")).onClick(); }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
};

/** Runs the message loop until done() holds or 20 s have passed; whether it holds. */
bool pumpUntil (const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        WindowRig::pump (2);
    return done();
}

struct HeldBytesCase
{
    int width, height;
    float scale;
};

class PictureBytes : public ::testing::TestWithParam<HeldBytesCase>
{
};

TEST_P (PictureBytes, AWindowHoldsItsPicturesAtTheirDrawnSizeOnlyWhileItIsOpen)
{
    const auto [width, height, scale] = GetParam();
    const size_t w = (size_t) juce::roundToInt ((float) width * scale), h = (size_t) juce::roundToInt ((float) height * scale);
    // Pages are RGB with lines padded to 4 bytes, popups ARGB.
    const size_t page = ((3 * w + 3) & ~(size_t) 3) * h, popup = 4 * w * h;
    ASSERT_EQ (PictureCache::getBytesHeldByAll(), 0u);
    {
        WindowRig window (width, height);
        EXPECT_EQ (PictureCache::getBytesHeldByAll(), 0u) << "nothing decoded before the first paint";
        window.snapshot (scale);
        EXPECT_EQ (PictureCache::getBytesHeldByAll(), page) << "opened";

        for (int i = 0; i < 8; ++i)
        {
            window.turnPage();
            window.snapshot (scale);
        }
        const size_t allPages = 8 * page;
        EXPECT_EQ (PictureCache::getBytesHeldByAll(), allPages) << "every page shown";

        window.editor->openFxModulePopup (0);
        window.snapshot (scale);
        window.child<FxModulePopup>().closePopup();
        window.editor->openGeneratorPopup();
        window.snapshot (scale);
        window.child<AiGenPopup>().closePopup();
        EXPECT_EQ (PictureCache::getBytesHeldByAll(), allPages + 2 * popup) << "both popups shown";
    }
    EXPECT_EQ (PictureCache::getBytesHeldByAll(), 0u) << "closed";
}

INSTANTIATE_TEST_SUITE_P (Window, PictureBytes,
                          ::testing::Values (HeldBytesCase { 800, 600, 1.0f }, HeldBytesCase { 1600, 1200, 1.0f },
                                             HeldBytesCase { 800, 600, 2.0f }, HeldBytesCase { 1600, 1200, 2.0f }));

//==============================================================================
TEST (PictureCache, ThePageIsDrawnPixelForPixelFromThePictureScaledToTheFrame)
{
    // At every size and desktop scale factor the window shows the page picture resampled once from
    // the full picture, as sharp as it can be at that size: no second resampling blurs its edges.
    for (auto [width, height, scale] : { std::tuple { 400, 300, 1.0f }, { 800, 600, 1.0f }, { 1600, 1200, 1.0f },
                                         { 1000, 600, 1.0f }, { 800, 600, 2.0f }, { 800, 600, 1.5f } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height) + " at " + juce::String (scale));
        WindowRig window (width, height);
        setPlain (*window.rig.processor, qv::ParamID::pageNum, 5.0f);
        for (auto* c : window.editor->getChildren())
            c->setVisible (false); // nothing over the picture: the probe sees the page alone
        const auto shown = window.snapshot (scale);

        const float s = std::min ((float) width / 800.0f, (float) height / 600.0f);
        const int fw = juce::roundToInt (800.0f * s * scale), fh = juce::roundToInt (600.0f * s * scale);
        const int ox = juce::roundToInt ((float) ((width - juce::roundToInt (800.0f * s)) / 2) * scale);
        const auto expected = rescaledWhole (page5, fw, fh);
        EXPECT_LE (largestDifference (shown.getClippedImage ({ ox, 0, fw, fh }), expected), 1);
    }
}

TEST (PictureCache, AResizeDragStretchesTheLastCopyAndSharpensOnceTheSizeSettles)
{
    WindowRig window (800, 600);
    window.snapshot();
    const size_t small = 2400u * 600u, large = 3000u * 750u;
    for (int step = 0; step < 5; ++step) // a drag: no pause long enough to settle
    {
        window.editor->setSize (800 + 50 * step, 600 + 37 * step);
        window.snapshot();
        WindowRig::pump (PictureCache::settleMs / 3);
    }
    window.editor->setSize (1000, 750);
    const auto stretched = window.snapshot();
    EXPECT_EQ (PictureCache::getBytesHeldByAll(), small) << "drawn stretched while the size moves";

    // Made again on a worker once the size settles, and drawn stretched until then, though the
    // window keeps repainting as its timer asks.
    ASSERT_TRUE (pumpUntil ([&]
    {
        window.snapshot();
        return PictureCache::getBytesHeldByAll() != small;
    }));
    EXPECT_EQ (PictureCache::getBytesHeldByAll(), large) << "made again at the size it settled at";
    const auto settled = window.snapshot();
    EXPECT_EQ (PictureCache::getBytesHeldByAll(), large);

    WindowRig fresh (1000, 750);
    EXPECT_EQ (largestDifference (settled, fresh.snapshot()), 0) << "as sharp as a window opened at that size";
    const double mean = meanDifference (stretched, settled);
    EXPECT_GT (mean, 0.0) << "stretched, not yet made again";
    EXPECT_LT (mean, 2.0) << "the same page";
}

} // namespace

TEST (PictureCache, CopiesBeyondTheBudgetGoLeastRecentlyDrawnFirst)
{
    juce::Component owner;
    const size_t copy = 3u * 400u * 300u; // RGB
    PictureCache cache (owner, { page1, page5, fxPopup }, 2 * copy + 4u * 400u * 300u - 1);
    juce::Image canvas (juce::Image::ARGB, 400, 300, true);
    juce::Graphics g (canvas);
    const juce::Rectangle<float> area (400.0f, 300.0f);

    cache.draw (g, 0, area);
    cache.draw (g, 1, area);
    EXPECT_EQ (cache.getBytesHeld(), 2 * copy);
    cache.draw (g, 0, area); // page 1 drawn again: page 5 is now the oldest
    cache.draw (g, 2, area);
    EXPECT_EQ (cache.getBytesHeld(), copy + 4u * 400u * 300u) << "page 5 dropped";
    cache.draw (g, 7, area); // out of range: the first picture, still held
    EXPECT_EQ (cache.getBytesHeld(), copy + 4u * 400u * 300u);
    EXPECT_EQ (canvas.getPixelAt (200, 150), PictureCache::decodeScaled (page1, 400, 300).getPixelAt (200, 150));
}

TEST (PictureCacheThreading, SharpeningOnTheWorkerGivesWayToWhatIsDrawnNow)
{
    // A copy is being made sharp at 800 x 600 on the worker when the window moves on: to a newer
    // size, back to the size it holds, to another picture, or closed. Only what is drawn now is
    // ever made and kept, and closing waits for the worker.
    struct Interruption
    {
        const char* what;
        int index, width, height; // what is drawn next; no size: the cache goes
        size_t bytesAfter;
    };
    const auto rgb = [] (size_t w, size_t h) { return ((3 * w + 3) & ~(size_t) 3) * h; };
    const Interruption cases[] = { { "a newer size", 0, 600, 450, rgb (600, 450) },
                                   { "the size it holds", 0, 400, 300, 2 * rgb (400, 300) },
                                   { "another picture", 1, 800, 600, rgb (800, 600) },
                                   { "closed", 0, 0, 0, 0 } };
    for (const auto& next : cases)
    {
        SCOPED_TRACE (next.what);
        juce::Component owner;
        auto cache = std::make_unique<PictureCache> (owner, std::vector { page1, page5 },
                                                     std::numeric_limits<size_t>::max());
        juce::Image canvas (juce::Image::RGB, 800, 600, true);
        const auto drawAt = [&] (int index, int width, int height)
        {
            juce::Graphics g (canvas);
            cache->draw (g, index, juce::Rectangle<float> ((float) width, (float) height));
        };
        drawAt (1, 400, 300);
        drawAt (0, 400, 300);
        drawAt (0, 800, 600);
        EXPECT_FALSE (cache->isSharpening()) << "stretched while the size may still move";
        ASSERT_TRUE (pumpUntil ([&] { return cache->isSharpening(); })) << "made sharp once the size settles";

        if (next.width == 0)
        {
            cache.reset();
            EXPECT_EQ (PictureCache::getBytesHeldByAll(), 0u);
            WindowRig::pump (50); // nothing of the abandoned work may reach the message loop
            continue;
        }
        drawAt (next.index, next.width, next.height);
        const bool sameSize = next.width == 800;
        EXPECT_EQ (cache->isSharpening(), sameSize) << "the work in hand abandoned, or replaced";
        ASSERT_TRUE (pumpUntil ([&] { return ! cache->isSharpening() && cache->getBytesHeld() == next.bytesAfter; }));
        WindowRig::pump (PictureCache::settleMs + 200); // time for anything abandoned to land
        EXPECT_EQ (cache->getBytesHeld(), next.bytesAfter);
        EXPECT_EQ (PictureCache::getBytesHeldByAll(), next.bytesAfter);

        canvas.clear (canvas.getBounds());
        drawAt (next.index, next.width, next.height);
        EXPECT_EQ (cache->getBytesHeld(), next.bytesAfter) << "drawn from the copy it holds";
        const auto expected = PictureCache::decodeScaled (next.index == 0 ? page1 : page5, next.width, next.height);
        EXPECT_EQ (largestDifference (canvas.getClippedImage ({ 0, 0, next.width, next.height }), expected), 0);
    }
}
