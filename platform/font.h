#pragma once

#include <array>
#include <cstdint>

namespace pd {

// The built-in 8 x 8 font. A glyph is eight rows, top row first; in each row
// bit 7 is the leftmost pixel. Characters outside 32..126 have a blank glyph.
using Glyph = std::array<std::uint8_t, 8>;

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 8;

const Glyph& glyph_for(unsigned char c);

}  // namespace pd
