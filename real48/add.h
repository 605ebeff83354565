#pragma once

#include "real48/bits.h"
#include "real48/real48_bits.h"
#include "real48/working.h"

#include <cstdint>

namespace pd {

namespace detail {

// An addend shifted this many places or more below the other leaves no trace.
inline constexpr int add_vanishing_shift = 41;

// Adds two magnitudes of the same sign. l carries the larger exponent; s has
// already been shifted down to it, with the bits that fell off discarded.
PD_ALWAYS_INLINE constexpr Real48Outcome add_same_sign(Working l, std::uint64_t s_bits)
{
    Working sum{l.sign, l.exponent, l.bits + s_bits};
    if (sum.bits >= working_carry) {  // carried out of the top: move up one place
        sum.bits >>= 1;               // the bit shifted out is dropped
        ++sum.exponent;               // may reach 256; round_and_pack reports it
    }
    return round_and_pack(sum);
}

// Adds two operands of different signs: the smaller magnitude is subtracted
// from the larger after its alignment, so bits it lost in the shift are not
// borrowed from. The result is normalised by shifting zeros in at the bottom.
PD_ALWAYS_INLINE constexpr Real48Outcome add_different_signs(Working l, Working s, std::uint64_t s_bits)
{
    std::uint64_t sign = s.sign;
    std::uint64_t difference = s_bits - l.bits;
    if (s_bits < l.bits) {
        difference = l.bits - s_bits;
        sign = l.sign;
    }
    if (difference == 0)
        return {};
    const int shift = leading_zeros_in(difference, working_width);
    const int exponent = l.exponent - shift;
    if (exponent <= 0)
        return {};  // underflow while normalising: zero, no error
    return round_and_pack({sign, exponent, difference << shift});
}

}  // namespace detail

PD_ALWAYS_INLINE constexpr Real48Outcome add_outcome(Real48Bits x, Real48Bits y)
{
    if (y.is_zero())
        return {x};
    if (x.is_zero())
        return {y};
    // With equal exponents the right operand counts as the larger one.
    const bool x_larger = x.exponent() > y.exponent();
    const detail::Working l = detail::unpack(x_larger ? x : y);
    const detail::Working s = detail::unpack(x_larger ? y : x);
    const int shift = l.exponent - s.exponent;
    if (shift >= detail::add_vanishing_shift)
        return {x_larger ? x : y};  // all six bytes unchanged
    const std::uint64_t s_bits = detail::shift_right_discarding(s.bits, shift);
    if (l.sign == s.sign)
        return detail::add_same_sign(l, s_bits);
    return detail::add_different_signs(l, s, s_bits);
}

PD_ALWAYS_INLINE constexpr Real48Outcome subtract_outcome(Real48Bits x, Real48Bits y)
{
    return add_outcome(x, y.negated());
}

}  // namespace pd
