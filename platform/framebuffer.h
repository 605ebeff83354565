#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pd {

// The 640 x 480 screen as one byte per pixel, each a colour index 0..15.
// Drawing clips quietly: whatever falls outside the screen is dropped.
// Every backend draws through one of these, so their pixels agree by
// construction.
class Framebuffer {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;

    void clear(std::uint8_t colour = 0);

    // Only the low four bits of a colour reach the screen (16 colours).
    void put_pixel(int x, int y, std::uint16_t colour);
    // Fills the rectangle with both corners included, clipped to the screen.
    void fill_bar(int x1, int y1, int x2, int y2, std::uint16_t colour);
    // Draws text in the built-in 8 x 8 font with its top-left corner at (x, y);
    // only the glyphs' set pixels are drawn, each character advances 8 pixels.
    void draw_text(int x, int y, std::string_view text, std::uint16_t colour);

    std::uint8_t at(int x, int y) const { return m_pixels[index(x, y)]; }
    std::span<const std::uint8_t> pixels() const { return m_pixels; }  // row-major, top row first

    // Counts changes, so a display knows when a redraw is due.
    std::uint64_t generation() const { return m_generation; }

private:
    static constexpr std::size_t index(int x, int y)
    {
        return static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
    }

    std::array<std::uint8_t, static_cast<std::size_t>(width) * height> m_pixels {};
    std::uint64_t m_generation = 0;
};

}  // namespace pd
