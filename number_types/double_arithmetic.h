#pragma once

#include "number_types/exact_parts.h"
#include "real48/bits.h"
#include "sweep/label_text.h"
#include "sweep/variants.h"

#include <cmath>
#include <cstdint>

namespace pd {

// The sweep loop's operations on the machine's binary64 double, rounded to
// nearest with ties to even by the hardware. The constants arrive exactly:
// every Real48 value is a 40-bit significand times a power of two.
struct DoubleArithmetic {
    using Number = double;

    static constexpr const char* name = "double";

    static Number from_real48(Real48 x)
    {
        const ExactParts p = exact_parts(x);
        const double magnitude = std::ldexp(static_cast<double>(p.significand), p.power);
        return p.negative ? -magnitude : magnitude;
    }
    static constexpr Number zero() { return 0.0; }

    PD_ALWAYS_INLINE static Number add(Number a, Number b) { return a + b; }
    PD_ALWAYS_INLINE static Number subtract(Number a, Number b) { return a - b; }
    PD_ALWAYS_INLINE static Number multiply(Number a, Number b) { return a * b; }
    // Nearest integer, halves away from zero, as std::round does.
    static std::int32_t round(Number x) { return static_cast<std::int32_t>(std::round(x)); }

    PD_ALWAYS_INLINE static bool is_positive(Number x) { return x > 0.0; }
    PD_ALWAYS_INLINE static bool passes(Number value, Number bound, EndTest test)
    {
        return pd::passes(value <=> bound, test);
    }
    PD_ALWAYS_INLINE static bool beyond(Number x, Number limit) { return std::fabs(x) > limit; }
    // With gradual underflow a - b is zero only when a equals b, and its sign
    // is the order of a and b, so the comparison gives the sign directly.
    PD_ALWAYS_INLINE static int sign_of_difference(Number a, Number b) { return (a > b) - (a < b); }

    static LabelText label(Number x, int width) { return label_from_double(x, width); }
};

}  // namespace pd
