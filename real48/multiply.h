#pragma once

#include "real48/bits.h"
#include "real48/real48_bits.h"
#include "real48/working.h"

#include <cstdint>

namespace pd {

// The exact 80-bit product of the significands is cut to its top 48 bits in
// the working form and rounded once: the exact product rounded to nearest,
// halves away from zero, with underflow to zero.
PD_ALWAYS_INLINE constexpr Real48Outcome multiply_outcome(Real48Bits x, Real48Bits y)
{
    if (x.is_zero() || y.is_zero())
        return {};
    // The product has 79 or 80 bits, so 48 or 49 of them are left above
    // bit 31; keep 48 with bit 47 set.
    const std::uint64_t product = detail::product_shifted_31(x.significand(), y.significand());
    const bool top_bit_set = (product >> 48) != 0;
    const detail::Working w{(x.image() ^ y.image()) & detail::sign_bit,
                            x.exponent() + y.exponent() - (top_bit_set ? 128 : 129),
                            top_bit_set ? product >> 1 : product};
    return detail::round_and_pack(w);
}

}  // namespace pd
