#include "explorer/window_fit.h"

#include "explorer/axes.h"
#include "explorer/status_line.h"

#include <algorithm>
#include <cstdint>

namespace pd::explorer {

WindowLayout layout_of_window(int window_width)
{
    const int scale = status_scale(window_width);
    return {scale, axis_left_margin(scale), axis_bottom_strip(scale), status_height(scale)};
}

WindowLayout layout_for(Size diagram)
{
    // The scale is 2 where the window with the wider margin reaches 1280
    // pixels; then it does, and with scale 1 it stays below.
    return layout_of_window(diagram.width + axis_left_margin(status_scale(diagram.width + axis_left_margin(2))));
}

Size window_for(Size diagram)
{
    const WindowLayout l = layout_for(diagram);
    return {diagram.width + l.left, diagram.height + l.strip + l.status};
}

bool fits(Size diagram, Size usable)
{
    const Size window = window_for(diagram);
    return window.width <= usable.width - decoration_width && window.height <= usable.height - decoration_height;
}

DiagramFit fit_diagram(Size usable, std::optional<Size> requested, bool whole_multiple)
{
    if (requested) {
        if (fits(*requested, usable))
            return {*requested, false};
        // The widest size in proportion that fits.
        for (int w = std::min(requested->width, usable.width - decoration_width); w > 1; --w) {
            const int h = static_cast<int>(static_cast<std::int64_t>(requested->height) * w / requested->width);
            if (h >= 1 && fits({w, h}, usable))
                return {{w, h}, true};
        }
        return {{1, 1}, true};
    }
    if (whole_multiple) {
        // Every multiple from 2 on makes a window at least 1280 wide, so all
        // of them share that window's margins and status area; the largest
        // that fits the room they leave, or 1 where not even 2 fits.
        const WindowLayout l = layout_for({preset_width * 2, preset_height * 2});
        const int scale = whole_scale(usable.width - decoration_width - l.left,
                                      usable.height - decoration_height - l.strip - l.status);
        return {{preset_width * scale, preset_height * scale}, false};
    }
    const WindowLayout l = layout_of_window(usable.width - decoration_width);
    const int w = std::max(1, usable.width - decoration_width - l.left);
    const int h = std::max(1, usable.height - decoration_height - l.strip - l.status);
    return {{w, h}, false};
}

std::string shrunk_line(const std::string& what, Size requested, Size usable, Size diagram)
{
    const auto text = [](Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); };
    return what + " " + text(requested) + " does not fit the desktop's " + text(usable)
        + " with its axes and status area: the diagram is " + text(diagram);
}

}  // namespace pd::explorer
