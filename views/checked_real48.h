#pragma once

#include "real48/real48.h"
#include "real48/real48_bits.h"
#include "sweep/real48_arithmetic.h"

#include <cstdint>
#include <optional>

namespace pd {

// Real48 operations that report an overflow instead of ending the program:
// the result, or nothing where the operation would raise a run-time error
// (overflow, division by zero, an integer out of range).
//
// An overflow needs a large result exponent, which the operands' exponents
// bound from above; below those bounds the operation itself runs. Above them
// the operation is first run on operands scaled by powers of two, which
// changes nothing but the result's exponent (alignment, product, quotient
// and rounding only look at exponent differences), and that exponent tells
// whether the full-size result fits. The scales keep every scaled operand
// and result inside the range.
namespace checked {

namespace detail {

// x * 2^-k (k > 0) or x * 2^k (k < 0) for a non-zero x whose exponent stays in 1..255.
PD_ALWAYS_INLINE constexpr Real48Bits scaled(Real48Bits x, int down)
{
    return Real48Bits::from_image(x.image() - static_cast<std::uint64_t>(static_cast<std::int64_t>(down)));
}

PD_ALWAYS_INLINE constexpr bool fits_when_scaled_back(Real48Bits scaled_result, int scale)
{
    return scaled_result.is_zero() || scaled_result.exponent() + scale <= 255;
}

}  // namespace detail

PD_ALWAYS_INLINE constexpr std::optional<Real48Bits> add(Real48Bits x, Real48Bits y)
{
    // The sum's exponent is at most one above the larger operand's.
    const int larger = x.exponent() > y.exponent() ? x.exponent() : y.exponent();
    if (larger < 255) [[likely]]
        return pd::add(x, y);
    const int smaller = x.exponent() < y.exponent() ? x.exponent() : y.exponent();
    if (larger - smaller > 64)
        return pd::add(x, y);  // the smaller vanishes: the result is the larger, unchanged
    // Both exponents are above 190: scaled by 2^-64 they stay above 126.
    const Real48Bits s = pd::add(detail::scaled(x, 64), detail::scaled(y, 64));
    if (!detail::fits_when_scaled_back(s, 64))
        return std::nullopt;
    return pd::add(x, y);
}

PD_ALWAYS_INLINE constexpr std::optional<Real48Bits> subtract(Real48Bits x, Real48Bits y)
{
    return checked::add(x, y.negated());
}

PD_ALWAYS_INLINE constexpr std::optional<Real48Bits> multiply(Real48Bits x, Real48Bits y)
{
    // The product's exponent is at most e_x + e_y - 127.
    if (x.exponent() + y.exponent() <= 382) [[likely]]
        return pd::multiply(x, y);
    // Both exponents are above 127; each scaled by 2^-64, the product's
    // exponent lies in 126..255.
    const Real48Bits p = pd::multiply(detail::scaled(x, 64), detail::scaled(y, 64));
    if (!detail::fits_when_scaled_back(p, 128))
        return std::nullopt;
    return pd::multiply(x, y);
}

PD_ALWAYS_INLINE constexpr std::optional<Real48Bits> divide(Real48Bits x, Real48Bits y)
{
    if (y.is_zero())
        return std::nullopt;
    if (x.is_zero())
        return Real48Bits {};
    // The quotient's exponent is at most e_x - e_y + 130.
    if (x.exponent() - y.exponent() <= 125) [[likely]]
        return pd::divide(x, y);
    // e_x is above 126 and e_y below 130 here: x scaled by 2^-64 and y by
    // 2^66 stay in range, and so does their quotient (exponent 124..254).
    const Real48Bits q = pd::divide(detail::scaled(x, 64), detail::scaled(y, -66));
    if (!detail::fits_when_scaled_back(q, 130))
        return std::nullopt;
    return pd::divide(x, y);
}

// round_to_int32 where the nearest integer fits in 32 bits.
constexpr std::optional<std::int32_t> round_to_int32(Real48Bits x)
{
    const int e = x.exponent();
    if (e > 160)
        return std::nullopt;
    if (e <= 128)
        return pd::round_to_int32(x);
    const std::uint64_t m = x.significand();
    const int shift = 168 - e;
    const std::uint64_t n = (m >> shift) + ((m >> (shift - 1)) & 1);
    if (n > (x.is_negative() ? std::uint64_t {1} << 31 : std::uint64_t {0x7FFFFFFF}))
        return std::nullopt;
    return pd::round_to_int32(x);
}

}  // namespace checked

// An orbit left the range of Real48 during a view's render.
struct OrbitOverflow { };

// The sweep's operations on Real48, as Real48Arithmetic has them, except that
// an overflow does not end the program: the operation gives zero and raises
// a flag of the calling thread, which take_overflow() reads and clears. The
// renderer looks at it after each row's orbit and search, so a view whose
// orbits run away without the divergence test stops cleanly and says where.
//
// The operations run unchanged wherever the operands' exponents rule out an
// overflow, which costs one integer comparison; only the rare operands with
// huge exponents take the checked path.
struct CheckedReal48Arithmetic : Real48Arithmetic {
    PD_ALWAYS_INLINE static Number add(Number a, Number b)
    {
        if ((a.exponent() | b.exponent()) == 255) [[unlikely]]
            return slow_add(a, b);
        return pd::add(a, b);
    }
    PD_ALWAYS_INLINE static Number subtract(Number a, Number b) { return add(a, b.negated()); }
    PD_ALWAYS_INLINE static Number multiply(Number a, Number b)
    {
        if (a.exponent() + b.exponent() > 382) [[unlikely]]
            return slow_multiply(a, b);
        return pd::multiply(a, b);
    }

    // As Real48Arithmetic's, which subtracts only where the exponents are
    // extreme; a subtraction can overflow only with an exponent of 255.
    PD_ALWAYS_INLINE static int sign_of_difference(Number a, Number b)
    {
        if ((a.exponent() | b.exponent()) == 255) [[unlikely]]
            return slow_sign_of_difference(a, b);
        return Real48Arithmetic::sign_of_difference(a, b);
    }

    // Whether an operation of this thread overflowed since the last call.
    static bool take_overflow()
    {
        const bool o = overflowed;
        overflowed = false;
        return o;
    }

private:
    // An exponent of 255 has every bit set, so (e_a | e_b) == 255 whenever
    // either is 255 (and sometimes otherwise, which only costs the slow path).
    [[gnu::noinline, gnu::cold]] static Number slow_add(Number a, Number b) { return value(checked::add(a, b)); }
    [[gnu::noinline, gnu::cold]] static Number slow_multiply(Number a, Number b) { return value(checked::multiply(a, b)); }
    [[gnu::noinline, gnu::cold]] static int slow_sign_of_difference(Number a, Number b)
    {
        const Number d = value(checked::subtract(a, b));
        return d.is_zero() ? 0 : d.is_negative() ? -1 : 1;
    }
    static Number value(std::optional<Number> r)
    {
        if (!r) {
            overflowed = true;
            return Number {};
        }
        return *r;
    }

    static inline thread_local bool overflowed = false;
};

}  // namespace pd
