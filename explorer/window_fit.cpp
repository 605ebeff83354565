#include "explorer/window_fit.h"

#include "explorer/status_line.h"

#include <algorithm>
#include <cstdint>

namespace pd::explorer {

bool fits(Size diagram, Size usable)
{
    return diagram.width <= usable.width - decoration_width &&
           diagram.height + status_height(status_scale(diagram.width)) <= usable.height - decoration_height;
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
        int scale = 1;
        while (fits({preset_width * (scale + 1), preset_height * (scale + 1)}, usable))
            ++scale;
        return {{preset_width * scale, preset_height * scale}, false};
    }
    const int w = std::max(1, usable.width - decoration_width);
    const int h = std::max(1, usable.height - decoration_height - status_height(status_scale(w)));
    return {{w, h}, false};
}

std::string shrunk_line(const std::string& what, Size requested, Size usable, Size diagram)
{
    const auto text = [](Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); };
    return what + " " + text(requested) + " does not fit the desktop's " + text(usable) +
           " with the status area: the diagram is " + text(diagram);
}

}  // namespace pd::explorer
