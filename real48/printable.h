#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pd::detail {

// Appends at most `longest` bytes of `text`, then "..." if there is more.
// Bytes outside printable ASCII are written as \xNN, so that a message is
// always plain text, whatever the input held.
inline void append_printable(std::string& out, std::string_view text, std::size_t longest)
{
    constexpr char digits[] = "0123456789ABCDEF";
    for (const char c : text.substr(0, longest)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            const char escape[4] = {'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
            out.append(escape, 4);
        } else {
            out += c;
        }
    }
    if (text.size() > longest)
        out += "...";
}

}  // namespace pd::detail
