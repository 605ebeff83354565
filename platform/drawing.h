#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/font.h"

// The clipping of bars and the walk over the built-in font's glyphs, for
// everything that draws text or bars into a picture of its own (Framebuffer,
// Canvas, the explorer's status area): each keeps only what it does with the
// pixels.
namespace pd {

struct ClippedBar {
    int left, top, right, bottom;  // inclusive, inside the picture
};

// The rectangle with corners (x1, y1) and (x2, y2), both included, clipped to
// a width x height picture; nothing when none of it lies on the picture.
inline std::optional<ClippedBar> clip_bar(int x1, int y1, int x2, int y2, int width, int height)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const ClippedBar bar{std::max(x1, 0), std::max(y1, 0), std::min(x2, width - 1), std::min(y2, height - 1)};
    if (bar.left > bar.right || bar.top > bar.bottom)
        return std::nullopt;
    return bar;
}

// Calls plot(x, y) for every set pixel of text in the built-in font, top-left
// corner at (x, y), each font pixel a scale x scale block (scale at least 1)
// whose top-left corner is (x, y), each character advancing glyph_width *
// scale pixels, skipping the cells that lie wholly off a width x height
// picture. A block of a cell that lies partly off is still passed on: plot
// clips. Cell positions are computed in 64 bits, so a long text that starts
// far off the picture cannot wrap around onto it.
template <class Plot>
void for_each_text_block(int x, int y, int scale, std::string_view text, int width, int height, Plot&& plot)
{
    const std::int64_t top = y;
    const std::int64_t cell_width = std::int64_t{glyph_width} * scale;
    if (top + std::int64_t{glyph_height} * scale <= 0 || top >= height)
        return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::int64_t left = std::int64_t{x} + cell_width * static_cast<std::int64_t>(i);
        if (left >= width)
            break;  // this cell and all after it lie right of the picture
        if (left + cell_width <= 0)
            continue;
        const Glyph& glyph = glyph_for(static_cast<unsigned char>(text[i]));
        for (int row = 0; row < glyph_height; ++row) {
            const std::uint8_t bits = glyph[static_cast<std::size_t>(row)];
            for (int column = 0; column < glyph_width; ++column)
                if ((bits & (0x80u >> column)) != 0)
                    plot(static_cast<int>(left + std::int64_t{column} * scale),
                         static_cast<int>(top + std::int64_t{row} * scale));
        }
    }
}

// The same at scale 1: plot(x, y) for every set pixel.
template <class Plot>
void for_each_text_pixel(int x, int y, std::string_view text, int width, int height, Plot&& plot)
{
    for_each_text_block(x, y, 1, text, width, height, plot);
}

}  // namespace pd
