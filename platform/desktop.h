#pragma once

#include <algorithm>

#include "platform/framebuffer.h"

// What a new window leaves on the desktop for the window manager's
// decorations, in pixels, when it sizes itself to fit the usable area: the
// borders left and right, and the title bar with the borders above and below.
namespace pd {

inline constexpr int decoration_width = 16;
inline constexpr int decoration_height = 64;

// The largest whole factor at which the programs' 640 x 480 screen still fits
// in width x height pixels; at least 1, however small (or negative) the room.
constexpr int whole_scale(int width, int height)
{
    return std::max(1, std::min(width / Framebuffer::width, height / Framebuffer::height));
}

}  // namespace pd
