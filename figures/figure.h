#pragma once

#include "platform/canvas.h"
#include "views/view.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A diagram as a figure for a paper or a lesson: the picture with its axes
// (round-number ticks of param and start, as views/axes.h places them),
// a title, and a legend of the colours that appear in it; with a comparison,
// the pixels where the other number type draws otherwise marked over it,
// and their count.
namespace pd {

// The ticks' spacing (param_ticks and start_ticks of views/axes.h) and the
// largest scale of a PNG figure.
inline constexpr int figure_param_spacing = 80;
inline constexpr int figure_label_cell = 8;
inline constexpr int figure_start_spacing = 40;
inline constexpr int max_figure_scale = 8;

enum class FigureFormat : std::uint8_t { svg, png };

// By the file name's extension (.svg or .png, in any case); nothing for
// any other.
std::optional<FigureFormat> figure_format_of(std::string_view file_name);

// The pixels where a comparison's picture differs from the diagram.
struct FigureComparison {
    std::string name;                       // "double"
    std::span<const std::uint8_t> differs;  // one per pixel, rows top to bottom; nonzero where it differs
    std::uint64_t count = 0;                // how many do
};

struct Figure {
    const View* view = nullptr;
    const Canvas* picture = nullptr;  // the diagram's colour indices, view->width x view->height
    std::string title;
    std::optional<FigureComparison> comparison;
};

// The title a figure has unless it is given one: the map, the region (as
// its texts read, or the view's first and end values) and the iterations,
// after the name of a preset:
// "logistic map, param 3.4 to 4, start 0 to 1, 8 iterations".
std::string default_title(const View& view, std::string_view param_low, std::string_view param_high,
                          std::string_view start_low, std::string_view start_high, std::string_view preset = {});

// The legend's entries for a picture: each colour index that appears, in
// order, with what it means in this view ("k = 3", "k = 1, 16",
// "no change", "diverged", "overflowed"; a divergence colour that is also
// a k colour names both).
struct LegendEntry {
    int colour = 0;
    std::string text;
};
std::vector<LegendEntry> legend_entries(const View& view, const Canvas& picture);

// The line of a comparison's count: "double differs in 12 of 307,200 pixels".
std::string comparison_text(const FigureComparison& comparison, std::size_t pixels);

struct FigureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The figure as an SVG document: the axes, ticks and texts as vector
// elements (the texts as <text>, so they stay text), the diagram as an
// embedded PNG image at its own pixel size.
std::string figure_svg(const Figure& figure);

// The same figure drawn into a PNG file's bytes, every length times scale
// (1 to 8); the diagram's pixels are scale x scale squares.
std::vector<std::uint8_t> figure_png(const Figure& figure, int scale = 1);

// The diagram's top-left corner in the figure at scale 1 (in a PNG at a
// scale, times the scale): where its pixels are, for whoever checks them.
struct FigurePlace {
    int x = 0;
    int y = 0;
    int width = 0;  // of the whole figure
    int height = 0;
};
FigurePlace figure_place(const Figure& figure);

}  // namespace pd
