#pragma once

#include "explorer/axes.h"
#include "explorer/region.h"
#include "platform/palette.h"
#include "real48/real48.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The status area under the diagram: a few lines of text in the built-in
// 8 x 8 font and a legend of the period colours, drawn at a whole scale.
namespace pd::explorer {

// The screen colours as 0xRRGGBB (platform/palette.h).
using pd::Rgb32;
using pd::rgb_of;

// The colour that marks the pixels where a peer number type differs; it is
// none of the sixteen screen colours.
inline constexpr Rgb32 highlight_colour = 0xFF8000;

// The status area's lines, each wrapped into the rows it has; the legend
// comes last. The area's height is fixed, whatever the lines say, so that a
// message never changes the diagram's size.
enum StatusLine : std::size_t {
    cursor_line,      // the pointer's param and start, and what its pixel shows
    param_line,       // the region's param range and iterations
    start_line,       // its start range and divergence test
    where_line,       // preset, size, depth, zoom, render progress
    comparison_line,  // the overlay's count
    message_line,     // a refusal or notice
    status_lines,
};
inline constexpr std::array<int, status_lines> status_line_rows{2, 1, 1, 2, 1, 3};
inline constexpr int legend_rows = 2;
inline constexpr int status_rows = 2 + 1 + 1 + 2 + 1 + 3 + legend_rows;
inline constexpr int status_line_pitch = 10;  // pixels per row at scale 1
inline constexpr int status_margin = 3;       // above the first and below the last row, at scale 1

// The status area's height at a scale.
constexpr int status_height(int scale) { return (status_rows * status_line_pitch + 2 * status_margin) * scale; }

// The scale of the status text for a window this wide: 2 from 1280 pixels
// on (the programs' screen at twice its size), else 1.
int status_scale(int window_width);

struct StatusText {
    std::string text;
    Rgb32 colour = 0;
    // A block of this colour in place of the character at swatch_at.
    std::optional<Rgb32> swatch;
    std::size_t swatch_at = 0;
};

// One entry of the legend: a block of the colour and what it means.
struct LegendEntry {
    int colour = 0;  // a colour index, or overflow_colour
    std::string text;
    friend bool operator==(const LegendEntry&, const LegendEntry&) = default;
};
struct Legend {
    std::vector<LegendEntry> entries;
    std::vector<std::string> notes;
    bool dimmed = false;  // shown dimmed, as the picture is under a comparison's marks
};

// A colour at half its brightness: the picture and its legend under a
// comparison's marks.
constexpr Rgb32 dimmed_rgb(Rgb32 rgb) { return (rgb >> 1) & 0x7F7F7Fu; }

// The colour a legend entry is shown in.
constexpr Rgb32 legend_rgb(const Legend& legend, const LegendEntry& entry)
{
    return legend.dimmed ? dimmed_rgb(rgb_of(entry.colour)) : rgb_of(entry.colour);
}

// The colours of a region's picture: the first sign change at each k from 1
// to iterations - 1 (colour (k - 1) mod 15 + 1, so that they repeat from
// k = 16 on), the divergence mark where the test is on, the overflow mark
// where orbits can overflow; and notes on the colours that mean two things.
Legend legend(int iterations, std::optional<std::uint8_t> divergence_colour, bool overflow_possible);

// What the status area shows, line by line.
struct StatusContent {
    std::array<StatusText, status_lines> lines;
    Legend legend;
};

// The numbers the lines are made of.
struct StatusFacts {
    Region region;
    Size size;
    std::string_view home_name;   // the preset, or the view file's name
    std::size_t depth = 0;        // moves Backspace can undo
    std::optional<Pixel> cursor;  // the pointer, when it is over the diagram
    // The grid point's own param and start under the pointer, and what its
    // pixel shows with its colour; without them the cursor line shows the
    // values the region's steps reach there.
    std::optional<Real48> cursor_param, cursor_start;
    std::string cursor_meaning;
    int cursor_colour = 0;
    std::string progress;    // "rendering 42%", "rendered in 38 ms on 15 threads", a failure
    std::string comparison;  // the overlay's count line, or empty
    std::string message;     // a refusal or notice, or empty
    std::optional<Real48> magnification;
    bool overflow_possible = false;  // the legend lists the overflow mark
};

StatusContent status_content(const StatusFacts& facts);

// The rows a text takes when wrapped at blanks into lines of at most
// `columns` characters (a word longer than that is broken): the offset of
// each row's first character. Never more than `rows` rows; the last one
// then ends the text, cut with "..." in its last three columns.
struct WrappedRow {
    std::size_t offset = 0;
    std::string text;
    friend bool operator==(const WrappedRow&, const WrappedRow&) = default;
};
std::vector<WrappedRow> wrapped(std::string_view text, std::size_t columns, std::size_t rows);

// "2,073,600".
std::string with_thousands(std::uint64_t n);

// Lines of text on a dark, slightly transparent panel, for drawing over the
// diagram: 0xAARRGGBB pixels, the text white at `scale` (the highlighted
// line in the highlight colour), a margin of one glyph around; lines longer
// than max_width pixels allow are cut.
struct TextPanel {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};
TextPanel text_panel(std::span<const std::string> lines, int scale, std::optional<std::size_t> highlighted,
                     int max_width);

// The axes' margins: ticks and labels of start in the left margin (left_size,
// its right edge beside the diagram's first column; rows as the diagram's)
// and of param in the strip below the diagram (strip_size, its columns the
// diagram's), in grey on black.
void paint_axes(std::span<Rgb32> left, Size left_size, std::span<Rgb32> strip, Size strip_size, int scale,
                const std::vector<Tick>& param, const std::vector<Tick>& start);

// Draws the content into an RGB picture of width x status_height(scale)
// pixels, black behind the text.
void paint_status(std::span<Rgb32> pixels, int width, int scale, const StatusContent& content);

}  // namespace pd::explorer
