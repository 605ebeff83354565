#pragma once

#include "real48/bits.h"
#include "real48/real48_bits.h"

#include <bit>
#include <cstdint>

namespace pd {

// The nearest integer, halves away from zero, or invalid set (and value 0)
// where it does not fit in 32 bits. Only the bit worth one half is looked at
// below the integer part.
PD_ALWAYS_INLINE constexpr Int32Outcome round_to_int32_outcome(Real48Bits x)
{
    const int e = x.exponent();
    if (e > 160)  // magnitude 2^32 or more
        return {0, true};
    if (e <= 127)  // below one half, zero included
        return {0, false};
    if (e == 128)  // from one half to below one
        return {x.is_negative() ? -1 : 1, false};
    const std::uint64_t m = x.significand();
    const int shift = 168 - e;  // 8..39
    const std::uint64_t n = (m >> shift) + ((m >> (shift - 1)) & 1);
    if (x.is_negative()) {
        if (n > std::uint64_t{1} << 31)
            return {0, true};
        return {static_cast<std::int32_t>(-static_cast<std::int64_t>(n)), false};
    }
    if (n > 0x7FFFFFFF)
        return {0, true};
    return {static_cast<std::int32_t>(n), false};
}

// The value equal to n, exactly: every 32-bit integer fits in the 40-bit
// significand.
PD_ALWAYS_INLINE constexpr Real48Bits from_int32(std::int32_t n)
{
    if (n == 0)
        return Real48Bits{};
    const bool negative = n < 0;
    const std::uint64_t magnitude = negative
        ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(n))
        : static_cast<std::uint64_t>(n);
    const auto width = static_cast<int>(std::bit_width(magnitude));  // 1..32
    // value = significand * 2^(e - 168) = magnitude, so e = 128 + width; the
    // top bit of the significand is the hidden one, where the sign goes.
    const std::uint64_t fraction = (magnitude << (40 - width)) & ((std::uint64_t{1} << 39) - 1);
    return Real48Bits::from_image(static_cast<std::uint64_t>(128 + width) | fraction << 8
                                  | (negative ? std::uint64_t{1} << 47 : 0));
}

}  // namespace pd
