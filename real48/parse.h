#pragma once

#include "real48/real48.h"

#include <string>
#include <string_view>

namespace pd {

// The outcome of reading a decimal text: the value, or one line that says
// what is wrong with the text.
struct ParsedReal48 {
    Real48 value;       // meaningful when error is empty
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

// Reads a decimal number into the Real48 nearest to its exact value, halves
// rounded away from zero. The text is an optional sign, digits with an
// optional decimal point (at least one digit in all), and an optional
// exponent: "-5", "7.8", ".25", "1e-3", "+2.5E+10". Nothing else is accepted:
// no blanks, no hexadecimal, no infinities.
//
// The range: a value that rounds to 2^127 or beyond is refused, as it would
// overflow any operation; a value below half the smallest positive Real48
// (2^-129) reads as zero, and one from there up to the smallest positive
// Real48 reads as that smallest value. "-0" reads as zero (all bits clear).
ParsedReal48 parse_real48(std::string_view text);

}  // namespace pd
