#pragma once

#include "real48/real48.h"

#include <string>

// A Real48 written in decimal without losing anything: its exact value
// (every Real48 is a finite binary fraction, so a finite decimal), and the
// shortest decimal that parse_real48 reads back into the same value.
namespace pd {

// Every digit of the value: "-5", "7.8000000000029103830456733703613281",
// "0"; no exponent, no trailing zeros after the point.
std::string exact_decimal(Real48 x);

// The fewest significant digits (1 to 14) whose decimal parse_real48 reads
// as x, rounded to nearest from the exact value: "7.8", "-5", "0.1",
// "1.5944578991e-11". Plain digits where the decimal exponent lies in
// -6..20, else one digit before the point and an exponent.
std::string shortest_decimal(Real48 x);

}  // namespace pd
