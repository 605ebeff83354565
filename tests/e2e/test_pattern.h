#pragma once

#include <cstdint>

// A picture that shows every colour of the palette, single pixels on the
// screen's edges and a line of text, drawn through anything with put_pixel,
// fill_bar and draw_text in the Platform's shape. The key echo program draws
// it on the window; the test draws it into a Framebuffer to know what the
// window must show.
namespace pd::e2e {

inline constexpr const char* pattern_text = "Key echo: 0123456789 ABC xyz";
inline constexpr std::uint16_t pattern_fill_colour = 4;
inline constexpr std::uint16_t pattern_text_colour = 14;

template <typename Draw>
void draw_test_pattern(Draw& draw)
{
    // Sixteen bands of 40 columns, colour 0 to 15, leaving the bottom rows free.
    for (int colour = 0; colour < 16; ++colour)
        for (int y = 100; y < 300; ++y)
            for (int x = colour * 40; x < colour * 40 + 40; ++x)
                draw.put_pixel(x, y, static_cast<std::uint16_t>(colour));
    // The four corners and a diagonal: scaling or an offset moves them.
    draw.put_pixel(0, 0, 15);
    draw.put_pixel(639, 0, 12);
    draw.put_pixel(0, 479, 10);
    draw.put_pixel(639, 479, 9);
    for (int i = 0; i < 80; ++i)
        draw.put_pixel(300 + i, 320 + i, static_cast<std::uint16_t>(1 + i % 15));
    draw.fill_bar(20, 420, 260, 440);
    draw.draw_text(24, 426, pattern_text);
}

}  // namespace pd::e2e
