/*
 * Turns a JSON value into text by one recursive walk that appends to a single string. Objects, and
 * arrays holding an object or array, open a new line per entry; arrays of scalars are filled along
 * the line and broken only when it is full. The walk hands down the indent for closing brackets
 * and the column where the value begins, which the filling needs.
 */
#include "tools/sweep-render/json_text.h"

#include <cstddef>

namespace pd {

namespace {

constexpr std::size_t line_width = 100;

bool is_container(const nlohmann::ordered_json& value) { return value.is_array() || value.is_object(); }

// A scalar's text; bytes that are not UTF-8 (a file name's) become U+FFFD.
std::string scalar_text(const nlohmann::ordered_json& value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void append(std::string& out, const nlohmann::ordered_json& value, std::size_t indent, std::size_t column)
{
    const std::string inner(indent + 2, ' ');
    if (value.is_object() && !value.empty()) {
        out += "{\n";
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first)
                out += ",\n";
            first = false;
            // The key goes through scalar_text too, so it is quoted and escaped like a value; its
            // size, in bytes, tells the item at which column it starts.
            const std::string name = scalar_text(nlohmann::ordered_json(key)) + ": ";
            out += inner + name;
            append(out, item, indent + 2, indent + 2 + name.size());
        }
        out.append(1, '\n').append(indent, ' ').append(1, '}');
        return;
    }
    if (value.is_array() && !value.empty()) {
        bool flat = true;
        // An empty {} or [] counts as a container here, so [1, []] is broken over lines.
        for (const auto& item : value)
            flat &= !is_container(item);
        if (!flat) {
            out += "[\n";
            for (std::size_t i = 0; i < value.size(); ++i) {
                out.append(i == 0 ? "" : ",\n").append(inner);
                append(out, value[i], indent + 2, indent + 2);
            }
            out.append(1, '\n').append(indent, ' ').append(1, ']');
            return;
        }
        // On the line it starts on; wrapped under its first element.
        out += '[';
        std::size_t at = column + 1;
        const std::size_t wrap_column = column + 1;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string item = scalar_text(value[i]) + (i + 1 < value.size() ? "," : "]");
            if (i > 0) {
                // The 1 is the space before the item, which carries its own comma. At 96 an item
                // "12," ends at 100 and stays, while "123," would end at 101 and wraps.
                if (at + 1 + item.size() > line_width) {
                    out.append(1, '\n').append(wrap_column, ' ');
                    at = wrap_column;
                } else {
                    out += ' ';
                    ++at;
                }
            }
            out += item;
            at += item.size();
        }
        return;
    }
    out += scalar_text(value);  // a number, string, true, false, null, {} or []
}

}  // namespace

std::string json_text(const nlohmann::ordered_json& value)
{
    std::string out;
    append(out, value, 0, 0);
    return out;
}

}  // namespace pd
