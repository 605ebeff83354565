#pragma once

// The texts a region is given as on a command line: a range "A:B" and a
// size "WxH". Only the shape is read here; the numbers are read by
// parse_real48 and the sizes checked by the view (views/view.h).

#include <optional>
#include <string_view>
#include <utility>

namespace pd {

// "A:B" split at the first ':' that is not the first character, so that
// either bound may start with a minus sign ("-5:7.8"); nothing when there is
// no such ':' or nothing follows it.
std::optional<std::pair<std::string_view, std::string_view>> split_range_text(std::string_view text);

// "WxH" with each side one to six decimal digits ("1920x1080"); nothing for
// any other text (no signs, blanks or capital X).
std::optional<std::pair<int, int>> read_size_text(std::string_view text);

}  // namespace pd
