#pragma once

#include "real48/bits.h"
#include "real48/image.h"
#include "real48/real48_bits.h"

#include <cstdint>

namespace pd::detail {

// The working form of a magnitude: the 40-bit significand followed by an
// 8-bit guard byte, 48 bits in all; a normalised value has bit 47 set.
inline constexpr int working_width = 48;
inline constexpr std::uint64_t working_top = std::uint64_t{1} << 47;    // the leading 1
inline constexpr std::uint64_t working_carry = std::uint64_t{1} << 48;  // one past the field
inline constexpr std::uint64_t working_half_unit = 0x80;                // top bit of the guard byte
inline constexpr int max_exponent = 255;

struct Working {
    std::uint64_t sign;  // the sign bit in place: 0 or sign_bit
    int exponent;        // biased, may leave 1..255 before round_and_pack
    std::uint64_t bits;  // magnitude in the working form
};

// An operand enters the working form as m * 2^8. Precondition: !x.is_zero().
PD_ALWAYS_INLINE constexpr Working unpack(Real48Bits x)
{
    const std::uint64_t image = x.image();
    return {image & sign_bit, static_cast<int>(image & 0xFF),
            (image & ~std::uint64_t{0xFF} & low_bits(47)) | working_top};
}

// Packs the sign bit (in place), the biased exponent (1..255) and the 40-bit
// significand m, leading 1 included.
PD_ALWAYS_INLINE constexpr Real48Bits pack(std::uint64_t sign, int exponent, std::uint64_t significand)
{
    return Real48Bits::from_image(static_cast<std::uint64_t>(exponent) | (significand & low_bits(39)) << 8 | sign);
}

// The one place where results are rounded and packed. w.bits is a 48-bit
// working value with bit 47 set. Half a unit of the 40-bit significand is
// added at the top of the guard byte; a carry out of the field moves the
// value up one place. Only the guard's top bit decides; the lower guard bits
// are never looked at. An exponent of 0 or less gives zero, with no error;
// 256 or more is an overflow: the value zero with the flag set.
PD_ALWAYS_INLINE constexpr Real48Outcome round_and_pack(Working w)
{
    std::uint64_t bits = w.bits + working_half_unit;
    int exponent = w.exponent;
    if (bits >= working_carry) {
        bits = working_top;
        ++exponent;
    }
    if (exponent <= 0)
        return {};
    if (exponent > max_exponent)
        return {Real48Bits{}, true};
    return {pack(w.sign, exponent, bits >> 8), false};
}

}  // namespace pd::detail
