#pragma once

#include "real48/bits.h"
#include "real48/real48_bits.h"

#include <compare>
#include <cstdint>

namespace pd {

namespace detail {

// The magnitude as one unsigned key ordered like the tuple
// (exponent byte, w2, w1, high byte of w0). Same-sign operands only.
PD_ALWAYS_INLINE constexpr std::uint64_t magnitude_key(Real48Bits x)
{
    const std::uint64_t image = x.image();  // bytes 5..1 above, byte 0 the exponent
    return (image & 0xFF) << 40 | image >> 8;
}

}  // namespace detail

// Sign bits decide first, whatever the rest holds; two operands with exponent
// byte 0 and the same sign bit are equal; otherwise the magnitudes are
// ordered bytewise, and the order is reversed for two negative operands.
PD_ALWAYS_INLINE constexpr std::weak_ordering compare(Real48Bits x, Real48Bits y)
{
    if (x.is_negative() != y.is_negative())
        return x.is_negative() ? std::weak_ordering::less : std::weak_ordering::greater;
    if (x.is_zero() && y.is_zero())
        return std::weak_ordering::equivalent;
    const std::uint64_t kx = detail::magnitude_key(x);
    const std::uint64_t ky = detail::magnitude_key(y);
    return x.is_negative() ? ky <=> kx : kx <=> ky;
}

}  // namespace pd
