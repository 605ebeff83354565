#pragma once

#include "explorer/explorer_window.h"
#include "explorer/region.h"

#include <optional>
#include <string>

namespace pd::explorer {

inline constexpr int max_diagram_side = max_view_side;

// The renderer, the number types and the files, as the window uses them.
// threads 0 means all cores.
Engine make_engine(int threads);

// Writes a finished Real48 picture as a PNG file and its view as a view
// file into the claimed names; a failure line, or nothing.
std::optional<std::string> save_picture_and_view(const Rendering& rendering, const SaveNames& names);

struct ViewRegion {
    Region region;
    Size size;
    bool exact = false;  // the file is that region's view (a preset's view is not: it has its label and row 400)
};

// The region and size of a view file (its first and end values, iterations
// and divergence test); nothing, with one line in *problem, when the file
// cannot be read or holds no view that can be drawn.
std::optional<ViewRegion> read_view_region(const std::string& path, std::string* problem);

}  // namespace pd::explorer
