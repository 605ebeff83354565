#pragma once

#include "real48/storage.h"

#include <compare>
#include <cstdint>
#include <source_location>
#include <string>

namespace pd {

// The Real48 type itself, its layout and its words, is in storage.h.

// Each call is one operation, rounded once. Longer expressions are written
// out step by step so the order of the roundings is the order on the page.
//
// An operation that fails (overflow 205, division by zero 200, integer out of
// range 207) ends the program through run_time_error(); `where` names the
// call site and defaults to the caller's own position.
constexpr Real48 add(Real48 x, Real48 y, std::source_location where = std::source_location::current());
constexpr Real48 subtract(Real48 x, Real48 y, std::source_location where = std::source_location::current());
constexpr Real48 multiply(Real48 x, Real48 y, std::source_location where = std::source_location::current());
constexpr Real48 divide(Real48 x, Real48 y, std::source_location where = std::source_location::current());
// Numeric order for every value the operations produce; all zeros are equal.
constexpr std::weak_ordering compare(Real48 x, Real48 y);
// Nearest integer, halves away from zero.
constexpr std::int32_t round_to_int32(Real48 x, std::source_location where = std::source_location::current());
// The Real48 equal to n, exactly (every 32-bit integer fits in 40 bits).
constexpr Real48 real48_from_int(std::int32_t n);

// "0083 0000 A000"
std::string to_words_string(Real48 x);
// The words and an approximate decimal reading: "0083 0000 A000 (-5)".
std::string to_string(Real48 x);
// An approximate decimal reading with 17 significant digits at most, computed
// exactly from the bits and rounded for display: "-4.980000000003201".
std::string to_decimal_string(Real48 x);

}  // namespace pd

// Implementation details follow: each operation runs on the widened form.
#include "real48/real48_bits.h"

namespace pd {

PD_ALWAYS_INLINE constexpr Real48 add(Real48 x, Real48 y, std::source_location where)
{
    return add(Real48Bits(x), Real48Bits(y), where).to_real48();
}

PD_ALWAYS_INLINE constexpr Real48 subtract(Real48 x, Real48 y, std::source_location where)
{
    return subtract(Real48Bits(x), Real48Bits(y), where).to_real48();
}

PD_ALWAYS_INLINE constexpr Real48 multiply(Real48 x, Real48 y, std::source_location where)
{
    return multiply(Real48Bits(x), Real48Bits(y), where).to_real48();
}

PD_ALWAYS_INLINE constexpr Real48 divide(Real48 x, Real48 y, std::source_location where)
{
    return divide(Real48Bits(x), Real48Bits(y), where).to_real48();
}

PD_ALWAYS_INLINE constexpr std::weak_ordering compare(Real48 x, Real48 y)
{
    return compare(Real48Bits(x), Real48Bits(y));
}

PD_ALWAYS_INLINE constexpr std::int32_t round_to_int32(Real48 x, std::source_location where)
{
    return round_to_int32(Real48Bits(x), where);
}

PD_ALWAYS_INLINE constexpr Real48 real48_from_int(std::int32_t n)
{
    return from_int32(n).to_real48();
}

}  // namespace pd
