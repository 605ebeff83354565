#pragma once

#include <cstdint>
#include <string>

namespace pd::detail {

// Appends value as four upper-case hex digits, high digit first: "0A3D".
inline void append_hex_word(std::string& out, std::uint16_t value)
{
    for (int shift = 12; shift >= 0; shift -= 4)
        out += "0123456789ABCDEF"[value >> shift & 0xF];
}

// The value of one hex digit, either case; -1 for any other character.
constexpr int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace pd::detail
