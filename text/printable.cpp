/*
 * Turns arbitrary bytes into bounded printable text: append_printable does the escaping and
 * cutting, and the other two functions wrap it, one for a new string and one for a whole message
 * line.
 */
#include "text/printable.h"

#include <algorithm>

namespace pd {

void append_printable(std::string& out, std::string_view text, std::size_t longest)
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool plain = byte >= 0x20 && byte < 0x7F;
        const std::size_t width = plain ? 1 : 4;
        // The width is tested before anything is written, so an escape goes in whole or not at
        // all: with longest 5, two bytes 0x01 give \x01 and then the dots.
        if (shown + width > longest) {
            out += "...";
            return;
        }
        if (plain) {
            out += text[i];
        } else {
            const char escape[4] = {'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
            out.append(escape, 4);
        }
        shown += width;
    }
}

std::string printable_excerpt(std::string_view text, std::size_t longest)
{
    std::string shown;
    shown.reserve(std::min(text.size(), longest) + 3);
    append_printable(shown, text, longest);
    return shown;
}

std::string message_line(std::string_view tool, std::string_view message)
{
    std::string line(tool);
    line += ": ";
    append_printable(line, message, line_excerpt);
    line += '\n';
    return line;
}

}  // namespace pd
