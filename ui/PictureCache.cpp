#include "PictureCache.h"

#include <png.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

namespace
{
std::atomic<size_t> bytesHeldByAll { 0 };

size_t bytesOf (const juce::Image& image)
{
    if (! image.isValid())
        return 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return (size_t) pixels.lineStride * (size_t) pixels.height;
}

juce::Point<int> sizeOf (const juce::Image& image)
{
    return { image.getWidth(), image.getHeight() };
}

/** A PNG read from memory row by row. libpng reports errors by a long jump, so every call into it
    sits in a function of its own that sets the jump target and holds no objects with destructors. */
struct PngRows
{
    const juce::uint8* data;
    size_t size, position = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;

    PngRows (const void* bytes, size_t numBytes)
        : data (static_cast<const juce::uint8*> (bytes)), size (numBytes)
    {
        png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png != nullptr)
            info = png_create_info_struct (png);
    }

    ~PngRows() { png_destroy_read_struct (&png, &info, nullptr); }

    /** Reads the header and asks for 8-bit RGBA rows; false for a PNG this reader cannot stream. */
    bool start()
    {
        if (info == nullptr || setjmp (png_jmpbuf (png)) != 0)
            return false;
        png_set_read_fn (png, this, readBytes);
        png_read_info (png, info);
        int bitDepth = 0, colourType = 0, interlace = 0;
        png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
        if (interlace != PNG_INTERLACE_NONE)
            return false;
        if (bitDepth == 16)
            png_set_strip_16 (png);
        if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
            png_set_expand (png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb (png);
        hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0;
        if (png_get_valid (png, info, PNG_INFO_tRNS) != 0)
        {
            png_set_expand (png);
            hasAlpha = true;
        }
        png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
        png_read_update_info (png, info);
        return png_get_rowbytes (png, info) == (size_t) width * 4;
    }

    bool readRow (juce::uint8* row)
    {
        if (setjmp (png_jmpbuf (png)) != 0)
            return false;
        png_read_row (png, row, nullptr);
        return true;
    }

    static void readBytes (png_structp png, png_bytep out, png_size_t n)
    {
        auto& self = *static_cast<PngRows*> (png_get_io_ptr (png));
        if (n > self.size - self.position)
            png_error (png, "truncated");
        std::memcpy (out, self.data + self.position, n);
        self.position += n;
    }

    static void onError (png_structp png, png_const_charp) { png_longjmp (png, 1); }
    static void onWarning (png_structp, png_const_charp) {}
};

/** One RGBA row into a line of the band, converted as the framework's own PNG reader does. */
void storeRow (const juce::uint8* rgba, juce::uint8* line, int width, bool hasAlpha)
{
    if (hasAlpha)
    {
        auto* out = reinterpret_cast<juce::PixelARGB*> (line);
        for (int x = 0; x < width; ++x, rgba += 4)
        {
            out[x].setARGB (rgba[3], rgba[0], rgba[1], rgba[2]);
            out[x].premultiply();
        }
    }
    else
    {
        auto* out = reinterpret_cast<juce::PixelRGB*> (line);
        for (int x = 0; x < width; ++x, rgba += 4)
            out[x].setARGB (0, rgba[0], rgba[1], rgba[2]);
    }
}
} // namespace

//==============================================================================
/** One picture decoded and scaled in two steps: the header read and the memory taken where it is
    made, then the rows read and drawn by run, on any thread. A decode on a worker thus draws into
    memory of the making thread's heap: a block freed in a worker's own glibc heap would stay
    resident after the window closes, out of reach of the trim. */
class PictureCache::ScaledDecode
{
public:
    ScaledDecode (const Png& s, int w, int h)
        : source (s), width (w), height (h), png (s.data, (size_t) s.size)
    {
        if (width <= 0 || height <= 0 || ! png.start())
            return;
        streamable = true;
        sourceWidth = (int) png.width;
        sourceHeight = (int) png.height;
        sx = (float) width / (float) sourceWidth;
        sy = (float) height / (float) sourceHeight;
        targetRowsPerBand = std::max (1, (int) (64.0f * sy));
        int bandHeight = 1;
        for (int y0 = 0; y0 < height; y0 += targetRowsPerBand)
            bandHeight = std::max (bandHeight, sourceRowsFor (y0).getLength());

        const auto format = png.hasAlpha ? juce::Image::ARGB : juce::Image::RGB;
        result = juce::Image (format, width, height, false); // cleared by run, away from here
        band = juce::Image (format, sourceWidth, bandHeight, false);
        rgba.malloc ((size_t) sourceWidth * 4);
    }

    /** The picture, or none once keepGoing (asked between bands of rows) answers false. Once. */
    juce::Image run (const std::function<bool()>& keepGoing = nullptr)
    {
        if (width <= 0 || height <= 0)
            return {};
        if (! streamable)
        {
            // Not one to read row by row (interlaced, or not a PNG): the framework's reader, whole.
            return juce::ImageFileFormat::loadFrom (source.data, (size_t) source.size)
                .rescaled (width, height, juce::Graphics::highResamplingQuality);
        }

        // Cleared: the resampler blends the last column and row over what is there.
        {
            const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);
            std::memset (pixels.data, 0, (size_t) pixels.lineStride * (size_t) height);
        }
        const juce::Image::BitmapData bandPixels (band, juce::Image::BitmapData::readWrite);
        juce::Range<int> inBand; // the source rows standing in the band, from its top line
        for (int y0 = 0; y0 < height; y0 += targetRowsPerBand)
        {
            if (keepGoing != nullptr && ! keepGoing())
                return {};
            const auto rows = sourceRowsFor (y0);
            // Keep the rows the last band shares with this one, then read on.
            const auto shared = inBand.getIntersectionWith (rows);
            if (! shared.isEmpty() && shared.getStart() > inBand.getStart())
                std::memmove (bandPixels.getLinePointer (0),
                              bandPixels.getLinePointer (shared.getStart() - inBand.getStart()),
                              (size_t) shared.getLength() * (size_t) bandPixels.lineStride);
            for (int row = std::max (inBand.getEnd(), 0); row < rows.getEnd(); ++row)
            {
                if (! png.readRow (rgba))
                    return {};
                if (row >= rows.getStart())
                    storeRow (rgba, bandPixels.getLinePointer (row - rows.getStart()), sourceWidth, png.hasAlpha);
            }
            inBand = rows;

            const int y1 = std::min (height, y0 + targetRowsPerBand);
            juce::Graphics g (result);
            g.reduceClipRegion (0, y0, width, y1 - y0);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            const auto placement = juce::AffineTransform::translation (0.0f, (float) rows.getStart()).scaled (sx, sy);
            g.drawImageTransformed (band.getClippedImage ({ 0, 0, sourceWidth, rows.getLength() }), placement, false);
        }
        return result;
    }

private:
    /** As rescaled draws the whole picture: the same transform, drawn a band of target rows at a
        time from a band of source rows that reaches past every row those targets sample or cover. */
    juce::Range<int> sourceRowsFor (int y0) const
    {
        const int y1 = std::min (height, y0 + targetRowsPerBand);
        const auto sampled = [this] (int y) { return (int) std::floor (((float) y + 0.5f) / sy - 0.5f); };
        const int first = std::min (sampled (y0), (int) std::floor ((float) y0 / sy)) - 1;
        const int end = std::max (sampled (y1 - 1) + 3, (int) std::ceil ((float) y1 / sy) + 2);
        return { std::max (0, first), std::min (sourceHeight, end) };
    }

    Png source;
    int width, height;
    PngRows png;
    bool streamable = false;
    int sourceWidth = 0, sourceHeight = 0, targetRowsPerBand = 1;
    float sx = 1.0f, sy = 1.0f;
    juce::Image result, band;
    juce::HeapBlock<juce::uint8> rgba;

    JUCE_DECLARE_NON_COPYABLE (ScaledDecode) // the reader holds its own address
};

juce::Image PictureCache::decodeScaled (const Png& png, int width, int height)
{
    return ScaledDecode (png, width, height).run();
}

//==============================================================================
/** Makes a stretched copy sharp again away from the message thread: one decode at a time, a newer
    request abandoning the one before at its next band, the result handed over on the message
    thread. Its destructor abandons the decode in hand and waits for the thread to end. */
class PictureCache::Sharpener : private juce::Thread, private juce::AsyncUpdater
{
public:
    explicit Sharpener (PictureCache& c) : juce::Thread ("Picture sharpener"), cache (c)
    {
        startThread (juce::Thread::Priority::low);
    }

    ~Sharpener() override
    {
        stopThread (-1);
        cancelPendingUpdate();
    }

    void request (size_t index, std::unique_ptr<ScaledDecode> decode)
    {
        const juce::ScopedLock sl (lock);
        wanted = Job { index, std::move (decode), ++latest };
        made.reset();
        notify();
    }

    void cancel()
    {
        const juce::ScopedLock sl (lock);
        ++latest;
        wanted.reset();
        made.reset();
    }

private:
    struct Job
    {
        size_t index;
        std::unique_ptr<ScaledDecode> decode;
        juce::uint32 id;
    };

    struct Made
    {
        size_t index;
        juce::Image image;
    };

    void run() override
    {
        while (! threadShouldExit())
        {
            std::optional<Job> job;
            {
                const juce::ScopedLock sl (lock);
                std::swap (job, wanted);
            }
            if (! job.has_value())
            {
                wait (-1);
                continue;
            }
            const auto current = [this, id = job->id] { return ! threadShouldExit() && latest.load() == id; };
            auto image = job->decode->run (current);
            if (! image.isValid())
                continue;
            {
                const juce::ScopedLock sl (lock);
                if (latest.load() != job->id)
                    continue;
                made = Made { job->index, std::move (image) };
            }
            triggerAsyncUpdate();
        }
    }

    void handleAsyncUpdate() override
    {
        std::optional<Made> result;
        {
            const juce::ScopedLock sl (lock);
            std::swap (result, made);
        }
        if (result.has_value())
            cache.sharpCopyMade (result->index, std::move (result->image));
    }

    PictureCache& cache;
    juce::CriticalSection lock;
    std::atomic<juce::uint32> latest { 0 }; // the job wanted now: any other is abandoned
    std::optional<Job> wanted;
    std::optional<Made> made;
};

//==============================================================================
PictureCache::PictureCache (juce::Component& o, std::vector<Png> p, size_t budget)
    : owner (o), pictures (std::move (p)), copies (pictures.size()), maxBytes (budget), sharpening (copies.size())
{
}

PictureCache::~PictureCache()
{
    sharpener.reset();
    bytesHeldByAll -= bytesHeld;
#if defined(__GLIBC__)
    // The copies are a few MB each and glibc keeps freed blocks of that size in its heap, where
    // one small block above them holds them all. Once the window around this cache has gone too
    // (the next turn of the message loop), give the freed pages back.
    static std::atomic<bool> trimPosted { false };
    if (bytesHeld > 0 && ! trimPosted.exchange (true))
        juce::MessageManager::callAsync ([]
        {
            trimPosted = false;
            malloc_trim (0);
        });
#endif
}

size_t PictureCache::indexFor (int index) const noexcept
{
    return index >= 0 && (size_t) index < pictures.size() ? (size_t) index : 0;
}

juce::Point<int> PictureCache::getSourceSize (int index) const
{
    // The PNG header: signature, then the IHDR chunk whose data starts with width and height.
    const auto& png = pictures[indexFor (index)];
    if (png.size < 24)
        return {};
    const auto* b = static_cast<const juce::uint8*> (png.data);
    const auto word = [b] (int at) { return (int) juce::ByteOrder::bigEndianInt (b + at); };
    return { word (16), word (20) };
}

size_t PictureCache::getBytesHeld() const noexcept
{
    return bytesHeld;
}

size_t PictureCache::getBytesHeldByAll() noexcept
{
    return bytesHeldByAll.load();
}

void PictureCache::setCopy (size_t index, juce::Image image)
{
    const size_t before = bytesOf (copies[index].image), after = bytesOf (image);
    copies[index].image = std::move (image);
    bytesHeld = bytesHeld - before + after;
    bytesHeldByAll += after;
    bytesHeldByAll -= before;
}

void PictureCache::dropCopiesBeyondBudget (size_t keep)
{
    while (bytesHeld > maxBytes)
    {
        size_t oldest = copies.size();
        for (size_t i = 0; i < copies.size(); ++i)
            if (i != keep && copies[i].image.isValid()
                && (oldest == copies.size() || copies[i].lastDrawn < copies[oldest].lastDrawn))
                oldest = i;
        if (oldest == copies.size())
            return;
        setCopy (oldest, {});
    }
}

bool PictureCache::isSharpening() const noexcept
{
    return sharpening < copies.size();
}

void PictureCache::keepOnly (size_t index, juce::Image image)
{
    setCopy (index, std::move (image));
    // Copies made for another size would only be drawn stretched: make them again when shown.
    for (size_t other = 0; other < copies.size(); ++other)
        if (other != index && copies[other].image.isValid() && sizeOf (copies[other].image) != pendingSize)
            setCopy (other, {});
    dropCopiesBeyondBudget (index);
}

void PictureCache::want (juce::Point<int> size)
{
    if (size == pendingSize)
        return;
    pendingSize = size;
    stopSharpening();
}

void PictureCache::stopSharpening()
{
    sharpening = copies.size();
    if (sharpener != nullptr)
        sharpener->cancel();
}

void PictureCache::startSharpening (size_t index)
{
    if (sharpener == nullptr)
        sharpener = std::make_unique<Sharpener> (*this);
    sharpening = index;
    sharpener->request (index, std::make_unique<ScaledDecode> (pictures[index], pendingSize.x, pendingSize.y));
}

void PictureCache::sharpCopyMade (size_t index, juce::Image image)
{
    if (index != sharpening || sizeOf (image) != pendingSize)
        return; // made for a size or a picture no longer drawn
    sharpening = copies.size();
    keepOnly (index, std::move (image));
    owner.repaint();
}

void PictureCache::draw (juce::Graphics& g, int index, juce::Rectangle<float> area)
{
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Point<int> size (juce::roundToInt (area.getWidth() * pixelScale),
                                 juce::roundToInt (area.getHeight() * pixelScale));
    if (size.x <= 0 || size.y <= 0)
        return;

    const size_t i = indexFor (index);
    auto& copy = copies[i];
    copy.lastDrawn = ++drawCount;
    lastIndex = i;
    if (! copy.image.isValid())
    {
        // Nothing to stretch: made here, at once.
        want (size);
        if (sharpening == i)
            stopSharpening();
        keepOnly (i, decodeScaled (pictures[i], size.x, size.y));
    }
    else if (sizeOf (copy.image) != size)
    {
        // The size is moving: stretch what there is, and make it sharp once the size stands still
        // (timed from the last change, not the last paint: the window repaints all the time).
        if (size != pendingSize)
        {
            want (size);
            settled = false;
            startTimer (settleMs);
        }
        else if (settled && sharpening != i)
        {
            startSharpening (i);
        }
    }
    else
    {
        want (size);
    }

    if (copy.image.isValid())
        g.drawImage (copy.image, area, juce::RectanglePlacement::stretchToFit);
}

void PictureCache::timerCallback()
{
    stopTimer();
    settled = true;
    const auto& copy = copies[lastIndex].image;
    if (copy.isValid() && sizeOf (copy) != pendingSize && sharpening != lastIndex)
        startSharpening (lastIndex);
}

//==============================================================================
PictureCache::View::View (Png png)
    : cache (*this, { png }, std::numeric_limits<size_t>::max())
{
}

void PictureCache::View::paint (juce::Graphics& g)
{
    const auto source = cache.getSourceSize (0).toFloat();
    if (source.x <= 0.0f || source.y <= 0.0f)
        return;
    const auto area = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                          .appliedTo (juce::Rectangle<float> (source.x, source.y), getLocalBounds().toFloat());
    cache.draw (g, 0, area);
}
