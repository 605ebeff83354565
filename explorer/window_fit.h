#pragma once

#include "explorer/region.h"
#include "platform/desktop.h"

#include <optional>
#include <string>

// How large a new window's diagram is: the arithmetic of fitting it, with
// the status area below it and the window's decorations around, into the
// desktop's usable area. No window system here, so it is tested as it is.
namespace pd::explorer {

inline constexpr int preset_width = Framebuffer::width;
inline constexpr int preset_height = Framebuffer::height;

// Where the parts of the window lie at a scale: the start axis's margin to
// the left of the diagram, the param axis's strip below it, the status area
// below that.
struct WindowLayout {
    int scale = 1;
    int left = 0;    // the diagram's first column in the window
    int strip = 0;   // the param axis's strip under the diagram
    int status = 0;  // the status area's height
};
// The layout of a window this many pixels wide (the scale is the status area's).
WindowLayout layout_of_window(int window_width);
// The window a diagram of this size takes, and its layout.
Size window_for(Size diagram);
WindowLayout layout_for(Size diagram);

// Whether a diagram of this size fits the usable area with its margins and
// status area.
bool fits(Size diagram, Size usable);

struct DiagramFit {
    Size diagram;
    bool shrunk = false;  // the size asked for did not fit
};

// The diagram for a usable area of the desktop: the size asked for where it
// fits, else that size shrunk, its sides in proportion, until it does; with
// nothing asked for, the largest that fits (a whole multiple of 640 x 480
// with whole_multiple, for a preset's own picture, which is only exact at a
// whole scale). Never below 1 x 1 (or 1x for whole multiples).
DiagramFit fit_diagram(Size usable, std::optional<Size> requested, bool whole_multiple);

// "--size 1920x1080 does not fit the desktop's 1920x1080 with the status
// area: the diagram is 1500x844".
std::string shrunk_line(const std::string& what, Size requested, Size usable, Size diagram);

}  // namespace pd::explorer
