#pragma once

#include "number_types/exact_parts.h"
#include "real48/bits.h"
#include "sweep/label_text.h"
#include "sweep/variants.h"

#include <boost/multiprecision/cpp_bin_float.hpp>

#include <cstdint>

namespace pd {

// A 40-bit binary float of Boost.Multiprecision: fixed-size storage, no
// allocator, and no expression templates, since every step of the sweep is
// one operation whose result is stored at once.
using Boost40 = boost::multiprecision::number<
    boost::multiprecision::backends::cpp_bin_float<40, boost::multiprecision::backends::digit_base_2>,
    boost::multiprecision::et_off>;

// The sweep loop's operations on Boost40, every result rounded to nearest
// (ties to even).
struct Boost40Arithmetic {
    using Number = Boost40;

    static constexpr const char* name = "boost40";
    static inline const Number half{0.5};

    static Number from_real48(Real48 x)
    {
        const ExactParts p = exact_parts(x);
        const Number magnitude = ldexp(Number(p.significand), p.power);  // exact
        return p.negative ? Number(-magnitude) : magnitude;
    }
    static Number zero() { return Number{}; }

    PD_ALWAYS_INLINE static Number add(const Number& a, const Number& b) { return a + b; }
    PD_ALWAYS_INLINE static Number subtract(const Number& a, const Number& b) { return a - b; }
    PD_ALWAYS_INLINE static Number multiply(const Number& a, const Number& b) { return a * b; }
    // Nearest integer, halves away from zero. Not boost's round: it adds 0.5
    // and takes the floor, and that sum rounds up to 1.0 for the largest
    // 40-bit value below 0.5. Splitting off the fraction is exact instead.
    static std::int32_t round(const Number& x)
    {
        const Number whole = trunc(x);
        const Number fraction = x - whole;  // exact: no bit of x lies below it
        auto r = whole.convert_to<std::int32_t>();
        if (abs(fraction) >= half)
            r += x.sign() < 0 ? -1 : 1;
        return r;
    }

    PD_ALWAYS_INLINE static bool is_positive(const Number& x) { return x.sign() > 0; }
    PD_ALWAYS_INLINE static bool passes(const Number& value, const Number& bound, EndTest test)
    {
        return pd::passes(value.compare(bound) <=> 0, test);
    }
    PD_ALWAYS_INLINE static bool beyond(const Number& x, const Number& limit) { return abs(x) > limit; }
    // The exponent range is far beyond the sweep's values, so a - b is zero
    // only when a equals b and its sign is the order of a and b.
    PD_ALWAYS_INLINE static int sign_of_difference(const Number& a, const Number& b)
    {
        const int order = a.compare(b);
        return (order > 0) - (order < 0);
    }

    static LabelText label(const Number& x, int width) { return label_from_double(x.convert_to<double>(), width); }
};

}  // namespace pd
