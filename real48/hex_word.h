#pragma once

// Real48 values written as their three 16-bit words in hexadecimal, as view
// files and real48-calc hold them: "0083 0000 A000" is -5.0, low word first.

#include "real48/real48.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pd {

// Appends value as four upper-case hex digits, high digit first: "0A3D".
inline void append_hex_word(std::string& out, std::uint16_t value)
{
    for (int shift = 12; shift >= 0; shift -= 4)
        out += "0123456789ABCDEF"[value >> shift & 0xF];
}

// The word written as one to four hex digits of either case ("a", "0A3D"),
// or nothing for any other text.
constexpr std::optional<std::uint16_t> read_hex_word(std::string_view text)
{
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return static_cast<std::uint16_t>(value);
}

// The value written as to_words_string writes it: three groups of exactly
// four hex digits, one blank apart ("0083 0000 A000"); nothing otherwise.
constexpr std::optional<Real48> read_words_string(std::string_view text)
{
    if (text.size() != 14 || text[4] != ' ' || text[9] != ' ')
        return std::nullopt;
    const auto w0 = read_hex_word(text.substr(0, 4));
    const auto w1 = read_hex_word(text.substr(5, 4));
    const auto w2 = read_hex_word(text.substr(10, 4));
    if (!w0 || !w1 || !w2)
        return std::nullopt;
    return Real48::from_words(*w0, *w1, *w2);
}

}  // namespace pd
