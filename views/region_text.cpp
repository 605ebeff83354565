/*
 * Cuts a range or a size text into its two halves by searching for the separator, and answers with
 * nothing instead of an error message when the shape is wrong.
 */
#include "views/region_text.h"

namespace pd {

std::optional<std::pair<std::string_view, std::string_view>> split_range_text(std::string_view text)
{
    // Searching from index 1 also covers an empty text: find then reports npos.
    const auto colon = text.find(':', 1);
    if (colon == std::string_view::npos || colon + 1 == text.size())
        return std::nullopt;
    return std::pair{text.substr(0, colon), text.substr(colon + 1)};
}

std::optional<std::pair<int, int>> read_size_text(std::string_view text)
{
    const auto side = [](std::string_view digits) -> std::optional<int> {
        // Six digits stop at 999999, so value cannot overflow int.
        if (digits.empty() || digits.size() > 6)
            return std::nullopt;
        int value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const auto x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto width = side(text.substr(0, x));
    const auto height = side(text.substr(x + 1));
    if (!width || !height)
        return std::nullopt;
    return std::pair{*width, *height};
}

}  // namespace pd
