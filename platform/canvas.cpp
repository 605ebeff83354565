#include "platform/canvas.h"

#include "platform/font.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pd {

namespace {

int checked_side(int side, const char* name)
{
    if (side < 1 || side > Canvas::max_side)
        throw std::invalid_argument(std::string("canvas ") + name + " " + std::to_string(side) + " is outside 1.." +
                                    std::to_string(Canvas::max_side));
    return side;
}

}  // namespace

Canvas::Canvas(int width, int height)
    : m_width(checked_side(width, "width")),
      m_height(checked_side(height, "height")),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0)
{
}

void Canvas::clear(std::uint8_t colour) { std::fill(m_pixels.begin(), m_pixels.end(), static_cast<std::uint8_t>(colour & 0x0F)); }

void Canvas::fill_bar(int x1, int y1, int x2, int y2, std::uint16_t colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const int left = std::max(x1, 0);
    const int right = std::min(x2, m_width - 1);
    const int top = std::max(y1, 0);
    const int bottom = std::min(y2, m_height - 1);
    for (int y = top; y <= bottom && left <= right; ++y)
        std::fill_n(pixel_row(y) + left, right - left + 1, static_cast<std::uint8_t>(colour & 0x0F));
}

void Canvas::draw_text(int x, int y, std::string_view text, std::uint16_t colour)
{
    if (std::int64_t {y} + glyph_height <= 0 || y >= m_height)
        return;
    // Cell positions in 64 bits, so a long text far off the picture cannot wrap onto it.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::int64_t left = std::int64_t {x} + std::int64_t {glyph_width} * static_cast<std::int64_t>(i);
        if (left >= m_width)
            break;
        if (left + glyph_width <= 0)
            continue;
        const Glyph& glyph = glyph_for(static_cast<unsigned char>(text[i]));
        for (int row = 0; row < glyph_height; ++row)
            for (int column = 0; column < glyph_width; ++column)
                if ((glyph[static_cast<std::size_t>(row)] & (0x80u >> column)) != 0)
                    put_pixel(static_cast<int>(left + column), y + row, colour);
    }
}

}  // namespace pd
