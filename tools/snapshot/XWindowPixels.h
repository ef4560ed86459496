#pragma once

#include <cstdint>
#include <vector>

/** The X display as the snapshot tool needs it, through Xlib directly (kept out of the files
    that include JUCE, whose names the X headers' macros would clash with). */
namespace xwindow
{
/** Opens a connection to the display and creates the window-manager atoms that JUCE only looks
    up: on a bare virtual display without a window manager they do not exist, and JUCE would then
    set a property named by atom 0, an X error that ends the process. The connection stays open
    until the process ends, so the server keeps the atoms. False when there is no display. */
bool openDisplay();

/** The pixels of a mapped window and of the windows inside it (a plug-in draws into its own
    child window), read from the server as 0xAARRGGBB with alpha 0xFF, row by row. False when the
    window cannot be read (not mapped, or partly off the screen). */
bool readPixels (unsigned long window, int& width, int& height, std::vector<std::uint32_t>& argb);
} // namespace xwindow
