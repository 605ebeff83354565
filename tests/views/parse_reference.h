#pragma once

#include "real48/parse.h"

#include <string_view>

namespace pd::reference {

// The Real48 nearest to the text, computed from all of its digits; the same
// contract and messages as parse_real48.
ParsedReal48 parse_real48_every_digit(std::string_view text);

}  // namespace pd::reference
