#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pd {

struct Rgb {
    std::uint8_t r, g, b;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The standard 16-colour palette of the EGA/VGA graphics screen, by colour index.
inline constexpr std::array<Rgb, 16> standard_palette{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The colour index, beyond the sixteen, of a view's pixel whose orbit left the
// range of Real48 (with the overflow marked), and the colour it is shown in:
// an olive that is none of the sixteen.
inline constexpr std::uint8_t overflow_colour = 16;
inline constexpr Rgb overflow_rgb{0x80, 0x80, 0x00};

// A colour as 0xRRGGBB.
using Rgb32 = std::uint32_t;

// A colour index in the standard palette (its low four bits), or the
// overflow mark's colour (overflow_colour), as 0xRRGGBB.
constexpr Rgb32 rgb_of(int colour)
{
    const Rgb c = colour == overflow_colour ? overflow_rgb : standard_palette[static_cast<std::size_t>(colour & 0x0F)];
    return static_cast<Rgb32>(c.r) << 16 | static_cast<Rgb32>(c.g) << 8 | c.b;
}

}  // namespace pd
