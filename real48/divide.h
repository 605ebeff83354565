#pragma once

#include "real48/real48_bits.h"
#include "real48/working.h"

#include <cstdint>

namespace pd {

namespace detail {

// floor(a * 2^41 / b) for 40-bit significands a and b, in two 64-bit long
// division steps (23 quotient bits, then 18). The remainder is dropped.
PD_ALWAYS_INLINE constexpr std::uint64_t quotient_42(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t high_numerator = a << 23;
    const std::uint64_t high = high_numerator / b;
    const std::uint64_t low = ((high_numerator % b) << 18) / b;
    return high << 18 | low;
}

}  // namespace detail

// The exact quotient rounded to nearest, halves away from zero; a quotient
// below 2^41 is doubled first so that its top bit is bit 41. Precondition:
// y is not zero (the verbs raise run-time error 200 for it).
PD_ALWAYS_INLINE constexpr Real48Outcome divide_outcome(Real48Bits x, Real48Bits y)
{
    if (x.is_zero())
        return {};
    std::uint64_t quotient = detail::quotient_42(x.significand(), y.significand());
    int exponent = x.exponent() - y.exponent() + 129;
    if (quotient < std::uint64_t{1} << 41) {
        quotient <<= 1;
        --exponent;
    }
    // Bits 41..2 are the significand and bit 1 rounds: in the working form
    // those are bits 47..8 and bit 7.
    return detail::round_and_pack({(x.image() ^ y.image()) & detail::sign_bit, exponent, quotient << 6});
}

}  // namespace pd
