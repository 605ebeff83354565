#include "platform/framebuffer.h"

#include <algorithm>
#include <cstdint>

#include "platform/font.h"

namespace pd {

namespace {

constexpr std::uint8_t screen_colour(std::uint16_t colour)
{
    return static_cast<std::uint8_t>(colour & 0x0F);
}

}  // namespace

void Framebuffer::clear(std::uint8_t colour)
{
    m_pixels.fill(screen_colour(colour));
    ++m_generation;
}

void Framebuffer::put_pixel(int x, int y, std::uint16_t colour)
{
    if (x < 0 || x >= width || y < 0 || y >= height)
        return;
    std::uint8_t& pixel = m_pixels[index(x, y)];
    const std::uint8_t value = screen_colour(colour);
    if (pixel != value) {
        pixel = value;
        ++m_generation;
    }
}

void Framebuffer::fill_bar(int x1, int y1, int x2, int y2, std::uint16_t colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const int left = std::max(x1, 0);
    const int right = std::min(x2, width - 1);
    const int top = std::max(y1, 0);
    const int bottom = std::min(y2, height - 1);
    if (left > right || top > bottom)
        return;

    const std::uint8_t value = screen_colour(colour);
    bool changed = false;
    for (int y = top; y <= bottom; ++y) {
        const auto row = m_pixels.begin() + static_cast<std::ptrdiff_t>(index(left, y));
        const auto end = row + (right - left + 1);
        if (!changed)
            changed = std::any_of(row, end, [value](std::uint8_t p) { return p != value; });
        std::fill(row, end, value);
    }
    if (changed)
        ++m_generation;
}

void Framebuffer::draw_text(int x, int y, std::string_view text, std::uint16_t colour)
{
    // Cell positions are computed in 64 bits, so a long text that starts far
    // off-screen cannot wrap around onto the screen.
    const std::int64_t top = y;
    if (top + glyph_height <= 0 || top >= height)
        return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::int64_t left = std::int64_t { x } + std::int64_t { glyph_width } * static_cast<std::int64_t>(i);
        if (left >= width)
            break;  // this cell and all after it lie right of the screen
        if (left + glyph_width <= 0)
            continue;
        const Glyph& glyph = glyph_for(static_cast<unsigned char>(text[i]));
        for (int row = 0; row < glyph_height; ++row) {
            const std::uint8_t bits = glyph[static_cast<std::size_t>(row)];
            for (int column = 0; column < glyph_width; ++column) {
                if ((bits & (0x80u >> column)) != 0)
                    put_pixel(static_cast<int>(left + column), static_cast<int>(top + row), colour);
            }
        }
    }
}

}  // namespace pd
