#pragma once

#include "real48/real48_bits.h"
#include "sweep/real48_arithmetic.h"

#include <cstdint>

namespace pd {

// The sweep's operations on Real48, as Real48Arithmetic has them, except that
// an overflow does not end the program: the operation gives zero, as its
// outcome has it, and raises the flag of this object, which take_overflow()
// reads and clears. The operations are members, so the flag is the state of
// whoever computes (an orbit map, a crossing search, a loop's walk) and goes
// with it; the renderer looks at it after each row's orbit and search, so a
// view whose orbits run away without the divergence test stops cleanly and
// says where, or marks the pixel.
struct CheckedReal48Arithmetic : Real48Arithmetic {
    PD_ALWAYS_INLINE Number add(Number a, Number b) { return flagged(add_outcome(a, b)); }
    PD_ALWAYS_INLINE Number subtract(Number a, Number b) { return flagged(subtract_outcome(a, b)); }
    PD_ALWAYS_INLINE Number multiply(Number a, Number b) { return flagged(multiply_outcome(a, b)); }

    // As Real48Arithmetic's; where the subtraction it needs overflows, 0
    // with the flag raised.
    PD_ALWAYS_INLINE int sign_of_difference(Number a, Number b)
    {
        const SignOutcome s = sign_of_difference_outcome(a, b);
        if (s.overflow) [[unlikely]]
            m_overflowed = true;
        return s.sign;
    }

    // Whether an operation overflowed since the last call.
    bool take_overflow()
    {
        const bool o = m_overflowed;
        m_overflowed = false;
        return o;
    }

private:
    PD_ALWAYS_INLINE Number flagged(Real48Outcome r)
    {
        if (r.overflow) [[unlikely]]
            m_overflowed = true;
        return r.value;
    }

    bool m_overflowed = false;
};

}  // namespace pd
