#pragma once

#include "real48/real48_bits.h"
#include "sweep/real48_arithmetic.h"

#include <cstdint>
#include <optional>

namespace pd {

// Real48 operations that report a failure instead of ending the program: the
// result, or nothing where the operation would raise a run-time error
// (overflow, division by zero, an integer out of range). Each is the
// operation's own computation with the flag of its outcome read.
namespace checked {

PD_ALWAYS_INLINE constexpr std::optional<Real48Bits> value_of(Real48Outcome r)
{
    if (r.overflow)
        return std::nullopt;
    return r.value;
}

PD_ALWAYS_INLINE constexpr std::optional<Real48Bits> add(Real48Bits x, Real48Bits y)
{
    return value_of(add_outcome(x, y));
}

PD_ALWAYS_INLINE constexpr std::optional<Real48Bits> subtract(Real48Bits x, Real48Bits y)
{
    return value_of(subtract_outcome(x, y));
}

PD_ALWAYS_INLINE constexpr std::optional<Real48Bits> multiply(Real48Bits x, Real48Bits y)
{
    return value_of(multiply_outcome(x, y));
}

PD_ALWAYS_INLINE constexpr std::optional<Real48Bits> divide(Real48Bits x, Real48Bits y)
{
    if (y.is_zero())
        return std::nullopt;
    return value_of(divide_outcome(x, y));
}

PD_ALWAYS_INLINE constexpr std::optional<std::int32_t> round_to_int32(Real48Bits x)
{
    const Int32Outcome r = round_to_int32_outcome(x);
    if (r.invalid)
        return std::nullopt;
    return r.value;
}

// The sign of a - b as Real48Arithmetic::sign_of_difference gives it, or
// nothing where the subtraction it needs overflows.
PD_ALWAYS_INLINE constexpr std::optional<int> sign_of_difference(Real48Bits a, Real48Bits b)
{
    return Real48Arithmetic::sign_of_difference_or(a, b, [](Real48Bits x, Real48Bits y) -> std::optional<int> {
        const Real48Outcome d = subtract_outcome(x, y);
        if (d.overflow)
            return std::nullopt;
        return Real48Arithmetic::order_sign(compare(d.value, Real48Bits {}));
    });
}

}  // namespace checked

// An orbit left the range of Real48 during a view's render.
struct OrbitOverflow { };

// The sweep's operations on Real48, as Real48Arithmetic has them, except that
// an overflow does not end the program: the operation gives zero, as its
// outcome has it, and raises a flag of the calling thread, which
// take_overflow() reads and clears. The renderer looks at it after each
// row's orbit and search, so a view whose orbits run away without the
// divergence test stops cleanly and says where, or marks the pixel.
struct CheckedReal48Arithmetic : Real48Arithmetic {
    PD_ALWAYS_INLINE static Number add(Number a, Number b) { return flagged(add_outcome(a, b)); }
    PD_ALWAYS_INLINE static Number subtract(Number a, Number b) { return flagged(subtract_outcome(a, b)); }
    PD_ALWAYS_INLINE static Number multiply(Number a, Number b) { return flagged(multiply_outcome(a, b)); }

    // As Real48Arithmetic's; where the subtraction it needs overflows, 0
    // with the flag raised.
    PD_ALWAYS_INLINE static int sign_of_difference(Number a, Number b)
    {
        return sign_of_difference_or(a, b, [](Number x, Number y) {
            return order_sign(compare(flagged(subtract_outcome(x, y)), Real48Bits {}));
        });
    }

    // Whether an operation of this thread overflowed since the last call.
    static bool take_overflow()
    {
        const bool o = overflowed;
        overflowed = false;
        return o;
    }

private:
    PD_ALWAYS_INLINE static Number flagged(Real48Outcome r)
    {
        if (r.overflow) [[unlikely]]
            overflowed = true;
        return r.value;
    }

    static inline thread_local bool overflowed = false;
};

}  // namespace pd
