#pragma once

// What a new window leaves on the desktop for the window manager's
// decorations, in pixels, when it sizes itself to fit the usable area: the
// borders left and right, and the title bar with the borders above and below.
namespace pd {

inline constexpr int decoration_width = 16;
inline constexpr int decoration_height = 64;

}  // namespace pd
