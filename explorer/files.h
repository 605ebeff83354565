#pragma once

#include "explorer/picture.h"
#include "explorer/save_names.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The explorer's files: pictures saved with their views, view files read.
namespace pd::explorer {

// Writes a finished Real48 picture as a PNG file and its view as a view
// file into the claimed names, and its annotated figure as an SVG file
// beside them (figure_name); a failure line, or nothing.
std::optional<std::string> save_picture_and_view(const Picture& picture, const SaveNames& names);
// The figure's file: the PNG's name ending in .svg.
std::filesystem::path figure_name(const SaveNames& names);

// The session's save into a folder: claims the next pair of names, writes
// both files (removing them again on a failure), prints their paths on
// standard output or the failure on standard error, and returns the
// notice for the status line.
std::function<std::string(const Picture&)> saver_into(std::filesystem::path folder);

// The session's bookmark into a folder: the view of a region at a size as
// a view file alone, under the next name a save would take (printed on
// standard output); returns the notice for the status line.
std::function<std::string(const Region&, Size)> bookmarker_into(std::filesystem::path folder);

struct ViewRegion {
    Region region;
    Size size;
    bool exact = false;  // the file is that region's view (a preset's view is not: it has its label and row 400)
};

// The region and size of a view file ("-": standard input) (its first and end values, iterations
// and divergence test); nothing, with one line in *problem, when the file
// cannot be read or holds no view that can be drawn.
std::optional<ViewRegion> read_view_region(const std::string& path, std::string* problem);

}  // namespace pd::explorer
