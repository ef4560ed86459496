#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Embedded PNG pictures, each held only as a copy scaled to the size it is drawn at, in
    physical pixels. A picture is decoded a band of rows at a time straight into that copy, so
    the full-size picture (3200 x 2400) never stands in memory. While the drawn size keeps
    changing (a host's resize drag) the last copy is drawn stretched; once the size has stood
    still for settleMs the copy is made again at the new size on a worker thread, drawn
    stretched until it is ready and then swapped in on the message thread. */
class PictureCache : private juce::Timer
{
public:
    /** The bytes of an embedded PNG. */
    struct Png
    {
        const void* data;
        int size;
    };

    static constexpr int settleMs = 150;

    /** owner is repainted when a stretched picture has been made sharp again. Copies of pictures
        not drawn last are dropped, oldest first, while the copies hold more than maxBytes. */
    PictureCache (juce::Component& owner, std::vector<Png> pictures, size_t maxBytes);
    ~PictureCache() override;

    /** Draws picture index (0 for any index out of range) over area: its copy pixel for pixel,
        stretched while the size moves, made first when there is none. */
    void draw (juce::Graphics& g, int index, juce::Rectangle<float> area);

    /** Width and height of picture index as stored in its PNG. */
    juce::Point<int> getSourceSize (int index) const;

    /** Bytes of pixel data of the copies this cache holds. A copy being made sharp on the worker
        counts from the moment it is swapped in, not before; one given up (the size moved on, the
        cache went) is freed unseen. */
    size_t getBytesHeld() const noexcept;

    /** Bytes of pixel data held by every cache alive. */
    static size_t getBytesHeldByAll() noexcept;

    /** Whether a copy drawn stretched is being made sharp on the worker. */
    bool isSharpening() const noexcept;

    /** The PNG decoded and scaled to width x height with the framework's high-quality resampling:
        within one level per channel of decoding it whole and calling rescaled. */
    static juce::Image decodeScaled (const Png& png, int width, int height);

    /** A child that draws one picture fitted into its bounds and centred, as an image component
        would, from its own cache. */
    class View;

private:
    struct Copy
    {
        juce::Image image;
        juce::uint32 lastDrawn = 0;
    };

    class ScaledDecode;
    class Sharpener;

    void timerCallback() override;
    size_t indexFor (int index) const noexcept;
    void want (juce::Point<int> size);
    void startSharpening (size_t index);
    void stopSharpening();
    void sharpCopyMade (size_t index, juce::Image image);
    /** image, made at pendingSize, becomes picture index's copy; copies of other sizes go. */
    void keepOnly (size_t index, juce::Image image);
    void dropCopiesBeyondBudget (size_t keep);
    void setCopy (size_t index, juce::Image image);

    juce::Component& owner;
    std::vector<Png> pictures;
    std::vector<Copy> copies;
    size_t maxBytes;
    size_t bytesHeld = 0;
    juce::uint32 drawCount = 0;
    juce::Point<int> pendingSize;
    bool settled = true;
    size_t lastIndex = 0;
    size_t sharpening; // the copy being made sharp, copies.size() for none
    std::unique_ptr<Sharpener> sharpener; // started at the first settle that needs it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PictureCache)
};

class PictureCache::View : public juce::Component
{
public:
    explicit View (Png png);
    void paint (juce::Graphics& g) override;

private:
    PictureCache cache;
};
