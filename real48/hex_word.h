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

}  // namespace pd::detail
