/*
 * Draws into the fixed-size screen and keeps the generation count in step with it. Pixels and bars
 * raise the count only when a stored byte takes a new value, so repeating a drawing triggers no
 * redraw. Text goes through put_pixel and raises it once per changed pixel.
 */
#include "platform/framebuffer.h"

#include <algorithm>
#include <cstdint>

#include "platform/drawing.h"

namespace pd {

namespace {

constexpr std::uint8_t screen_colour(std::uint16_t colour)
{
    return static_cast<std::uint8_t>(colour & 0x0F);
}

}  // namespace

// Counts as a change even when the screen already holds this colour.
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
    const auto bar = clip_bar(x1, y1, x2, y2, width, height);
    if (!bar)
        return;

    const std::uint8_t value = screen_colour(colour);
    bool changed = false;
    for (int y = bar->top; y <= bar->bottom; ++y) {
        const auto row = m_pixels.begin() + static_cast<std::ptrdiff_t>(index(bar->left, y));
        const auto end = row + (bar->right - bar->left + 1);
        // Has to look before the fill overwrites the row; after the first difference, later rows
        // skip the scan.
        if (!changed)
            changed = std::any_of(row, end, [value](std::uint8_t p) { return p != value; });
        std::fill(row, end, value);
    }
    if (changed)
        ++m_generation;
}

void Framebuffer::draw_text(int x, int y, std::string_view text, std::uint16_t colour)
{
    for_each_text_pixel(x, y, text, width, height, [&](int px, int py) { put_pixel(px, py, colour); });
}

}  // namespace pd
