#pragma once

#include "real48/real48_bits.h"
#include "sweep/real48_arithmetic.h"

#include <cstdint>

namespace pd {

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
