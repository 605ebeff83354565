#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pd {

// A picture of any size as one byte per pixel, each a colour index 0..15
// (or overflow_colour, which only a view's renderer writes), row-major with
// the top row first. Drawing clips quietly, as on the screen.
//
// The drawing verbs count the changes they make (generation()), so that a
// display knows when a redraw is due. Renderers that fill disjoint columns
// from several threads write through pixel_row(), which hands out a row's
// bytes without any bookkeeping; two threads never touch the same byte as
// long as their columns differ.
class Canvas {
public:
    static constexpr int max_side = 16384;

    // A cleared picture of width x height; each side 1..max_side.
    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }

    void clear(std::uint8_t colour = 0);
    // Only the low four bits of a colour are kept (16 colours).
    void put_pixel(int x, int y, std::uint16_t colour)
    {
        if (x < 0 || x >= m_width || y < 0 || y >= m_height)
            return;
        std::uint8_t& pixel = m_pixels[index(x, y)];
        const auto value = static_cast<std::uint8_t>(colour & 0x0F);
        if (pixel != value) {
            pixel = value;
            ++m_generation;
        }
    }
    // Both corners included, clipped.
    void fill_bar(int x1, int y1, int x2, int y2, std::uint16_t colour);
    // The built-in 8 x 8 font, top-left corner at (x, y), set pixels only.
    void draw_text(int x, int y, std::string_view text, std::uint16_t colour);

    std::uint8_t at(int x, int y) const { return m_pixels[index(x, y)]; }
    std::uint8_t* pixel_row(int y) { return m_pixels.data() + index(0, y); }
    const std::uint8_t* pixel_row(int y) const { return m_pixels.data() + index(0, y); }
    std::span<const std::uint8_t> pixels() const { return m_pixels; }  // row-major, top row first

    // Counts the changes the drawing verbs made (clear counts always).
    std::uint64_t generation() const { return m_generation; }

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
    std::uint64_t m_generation = 0;
};

}  // namespace pd
