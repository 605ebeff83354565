// JSON as sweep-render prints its figures: indented like dump(2), but an
// array of numbers, strings and the like on one line, wrapped at about 100
// columns, so that 641 rows per column take a few lines instead of 641.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace pd {

// The value as such text, without a final line feed; it parses back to the
// value. Bytes of its strings that are not UTF-8 become U+FFFD.
std::string json_text(const nlohmann::ordered_json& value);

}  // namespace pd
