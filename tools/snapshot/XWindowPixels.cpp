/*
 * Reads a mapped X window's pixels as opaque 32-bit ARGB values. openDisplay must succeed first:
 * it opens one shared connection, interns a set of window-manager atoms and syncs. readPixels then
 * uses that connection to fetch the window as a ZPixmap image and convert each pixel through the
 * image's colour masks.
 */
#include "XWindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xwindow
{
namespace
{
Display* display = nullptr;

/** Scales the colour bits under mask in pixel to 0..255. */
std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    // For example, a mask of 0xF800 gives a shift of 11 and a maximum of 31, so a field value of
    // 16 scales to 131 and 31 scales to 255.
    const int shift = __builtin_ctzl (mask);
    const unsigned long maximum = mask >> shift;
    return (std::uint32_t) (((pixel & mask) >> shift) * 255 / maximum);
}
} // namespace

bool openDisplay()
{
    if (display == nullptr)
        display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS" })
        XInternAtom (display, name, False);
    XSync (display, False);
    return true;
}

bool readPixels (unsigned long window, int& width, int& height, std::vector<std::uint32_t>& argb)
{
    XWindowAttributes attributes;
    // An unmapped or hidden window fails here before any image is requested.
    if (display == nullptr || XGetWindowAttributes (display, window, &attributes) == 0
        || attributes.map_state != IsViewable)
        return false;

    XImage* image = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height,
                               AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;

    width = image->width;
    height = image->height;
    argb.resize ((size_t) width * (size_t) height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            // Alpha is forced to 0xFF, and the three scaled channels are packed as red, green,
            // blue.
            argb[(size_t) y * (size_t) width + (size_t) x] = 0xFF000000u | channel (pixel, image->red_mask) << 16
                                                           | channel (pixel, image->green_mask) << 8
                                                           | channel (pixel, image->blue_mask);
        }
    XDestroyImage (image);
    return true;
}
} // namespace xwindow
