#pragma once

#include "real48/real48.h"

#include <cstdint>
#include <string_view>

namespace pd {

// The constants every program shares.

inline constexpr Real48 row_base = Real48::from_words(0x0089, 0x0000, 0x4800);          // 400.0
inline constexpr Real48 divergence_limit = Real48::from_words(0x008A, 0x0000, 0x7A00);  // 1000.0
inline constexpr Real48 sign_zero{};
inline constexpr Real48 sign_plus = Real48::from_words(0x0081, 0x0000, 0x0000);   // +1.0
inline constexpr Real48 sign_minus = Real48::from_words(0x0081, 0x0000, 0x8000);  // -1.0
inline constexpr Real48 one = sign_plus;

// The text handed to start_graphics as the driver path: one blank.
inline constexpr std::string_view driver_path = " ";

// Start-up: solid fill in colour 0, text in colour 15.
inline constexpr int solid_fill = 1;
inline constexpr std::uint16_t fill_colour = 0;
inline constexpr std::uint16_t text_colour = 15;

// The label strip at the bottom left, both corners included.
inline constexpr int label_left = 0;
inline constexpr int label_top = 470;
inline constexpr int label_right = 200;
inline constexpr int label_bottom = 479;
inline constexpr int label_width = 17;

// The colour of a pixel whose orbit first changes sign against its start at
// step k (1 or more): the colours 1 to 15 in turn, colour 0 (the background)
// never.
constexpr std::uint8_t period_colour(int k) { return static_cast<std::uint8_t>((k - 1) % 15 + 1); }

}  // namespace pd
