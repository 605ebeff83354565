/*
 * Checks a picture's size before allocating it, then clears it and draws bars and text. Bars are
 * clipped once and filled row by row, while text goes through put_pixel, which clips and counts
 * pixel by pixel.
 */
#include "platform/canvas.h"

#include "platform/drawing.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pd {

namespace {

int checked_side(int side, const char* name)
{
    if (side < 1 || side > Canvas::max_side)
        throw std::invalid_argument(std::string("canvas ") + name + " " + std::to_string(side) + " is outside 1.."
                                    + std::to_string(Canvas::max_side));
    return side;
}

}  // namespace

// The sides are checked before their product sizes the vector, so a negative side never becomes a
// huge size_t; m_pixels must stay declared after both.
Canvas::Canvas(int width, int height)
    : m_width(checked_side(width, "width")),
      m_height(checked_side(height, "height")),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0)
{
}

void Canvas::clear(std::uint8_t colour)
{
    std::fill(m_pixels.begin(), m_pixels.end(), static_cast<std::uint8_t>(colour & 0x0F));
    ++m_generation;
}

void Canvas::fill_bar(int x1, int y1, int x2, int y2, std::uint16_t colour)
{
    const auto bar = clip_bar(x1, y1, x2, y2, m_width, m_height);
    if (!bar)
        return;
    const auto value = static_cast<std::uint8_t>(colour & 0x0F);
    bool changed = false;
    for (int y = bar->top; y <= bar->bottom; ++y) {
        std::uint8_t* const row = pixel_row(y) + bar->left;
        std::uint8_t* const end = row + (bar->right - bar->left + 1);
        // Must look before the fill overwrites the row; once one row has differed, later rows are
        // not compared.
        if (!changed)
            changed = std::any_of(row, end, [value](std::uint8_t p) { return p != value; });
        std::fill(row, end, value);
    }
    // One bar adds at most 1, however many pixels change.
    if (changed)
        ++m_generation;
}

void Canvas::draw_text(int x, int y, std::string_view text, std::uint16_t colour)
{
    for_each_text_pixel(x, y, text, m_width, m_height, [&](int px, int py) { put_pixel(px, py, colour); });
}

}  // namespace pd
