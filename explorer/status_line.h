#pragma once

#include "explorer/region.h"
#include "platform/palette.h"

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

// 0xRRGGBB.
using Rgb32 = std::uint32_t;

// A screen colour (its low four bits) in the standard palette.
constexpr Rgb32 rgb_of(int colour)
{
    const Rgb c = standard_palette[static_cast<std::size_t>(colour & 0x0F)];
    return static_cast<Rgb32>(c.r) << 16 | static_cast<Rgb32>(c.g) << 8 | c.b;
}

// The colour that marks the pixels where a peer number type differs; it is
// none of the sixteen screen colours.
inline constexpr Rgb32 highlight_colour = 0xFF8000;

inline constexpr int status_text_lines = 6;  // five lines of text and the legend
inline constexpr int status_line_pitch = 10; // pixels per line at scale 1
inline constexpr int status_margin = 3;      // above the first and below the last line, at scale 1

// The status area's height at a scale.
constexpr int status_height(int scale)
{
    return (status_text_lines * status_line_pitch + 2 * status_margin) * scale;
}

// The scale of the status text for a window this wide: 2 from 1280 pixels
// on (the programs' screen at twice its size), else 1.
int status_scale(int window_width);

struct StatusText {
    std::string text;
    Rgb32 colour;
};

// What the status area shows, line by line.
struct StatusContent {
    std::array<StatusText, status_text_lines - 1> lines;  // the legend is the last line
};

// The numbers the lines are made of.
struct StatusFacts {
    Region region;
    Size size;
    std::string_view home_name;        // the preset, or the view file's name
    std::size_t depth = 0;             // moves Backspace can undo
    std::optional<Pixel> cursor;       // the pointer, when it is over the diagram
    std::string progress;              // "rendering 42%", "rendered in 38 ms on 15 threads", a failure
    std::string comparison;            // the overlay's count line, or empty
    std::string message;               // a refusal or notice, or empty
    std::optional<Real48> magnification;
};

StatusContent status_content(const StatusFacts& facts);

// "2,073,600".
std::string with_thousands(std::uint64_t n);

// Draws the content into an RGB picture of width x status_height(scale)
// pixels, black behind the text.
void paint_status(std::span<Rgb32> pixels, int width, int scale, const StatusContent& content);

}  // namespace pd::explorer
