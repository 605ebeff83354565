#pragma once

#include "number_types/exact_parts.h"
#include "real48/bits.h"
#include "sweep/label_text.h"
#include "sweep/variants.h"

#include <mpfr.h>

#include <cstdint>

namespace pd {

// An MPFR number of Bits bits' precision (at most one limb's 64) whose limb
// lives inside the object, through MPFR's custom-allocation interface:
// nothing is allocated, and a copy is a copy of the struct followed by
// pointing it at its own limb.
template <mpfr_prec_t Bits>
class MpfrNumber {
public:
    static constexpr mpfr_prec_t precision = Bits;
    static_assert(mpfr_custom_get_size(precision) == sizeof(mp_limb_t), "the precision fits one limb");

    MpfrNumber()
    {
        mpfr_custom_init(&m_limb, precision);
        mpfr_custom_init_set(m_value, MPFR_ZERO_KIND, 0, precision, &m_limb);
    }
    MpfrNumber(const MpfrNumber& other) : m_limb(other.m_limb)
    {
        mpfr_custom_init_set(m_value, mpfr_custom_get_kind(other.m_value), mpfr_custom_get_exp(other.m_value),
                             precision, &m_limb);
    }
    MpfrNumber& operator=(const MpfrNumber& other)
    {
        m_limb = other.m_limb;
        mpfr_custom_init_set(m_value, mpfr_custom_get_kind(other.m_value), mpfr_custom_get_exp(other.m_value),
                             precision, &m_limb);
        return *this;
    }
    ~MpfrNumber() = default;  // the limb goes with the object; no mpfr_clear

    mpfr_ptr get() { return m_value; }
    mpfr_srcptr get() const { return m_value; }

private:
    mp_limb_t m_limb;
    mpfr_t m_value;
};

// The sweep loop's operations in MPFR at Bits bits, every result rounded to
// nearest (ties to even), with MPFR's default, practically unbounded,
// exponent range. At 40 bits it has Real48's precision; at 53, double's.
template <mpfr_prec_t Bits>
struct MpfrArithmetic {
    using Number = MpfrNumber<Bits>;

    static constexpr const char* name = Bits == 40 ? "mpfr40" : Bits == 53 ? "mpfr53" : "mpfr";

    static Number from_real48(Real48 x)
    {
        const ExactParts p = exact_parts(x);
        Number r;
        mpfr_set_ui_2exp(r.get(), static_cast<unsigned long>(p.significand), p.power, MPFR_RNDN);  // exact
        if (p.negative)
            mpfr_neg(r.get(), r.get(), MPFR_RNDN);
        return r;
    }
    static Number zero() { return Number{}; }

    PD_ALWAYS_INLINE static Number add(const Number& a, const Number& b)
    {
        Number r;
        mpfr_add(r.get(), a.get(), b.get(), MPFR_RNDN);
        return r;
    }
    PD_ALWAYS_INLINE static Number subtract(const Number& a, const Number& b)
    {
        Number r;
        mpfr_sub(r.get(), a.get(), b.get(), MPFR_RNDN);
        return r;
    }
    PD_ALWAYS_INLINE static Number multiply(const Number& a, const Number& b)
    {
        Number r;
        mpfr_mul(r.get(), a.get(), b.get(), MPFR_RNDN);
        return r;
    }

    // The same operations written into a preallocated value, which the
    // column batch of the sweep loop uses; x * x as MPFR's own square, which
    // rounds once as the multiplication does.
    PD_ALWAYS_INLINE static void add_into(Number& r, const Number& a, const Number& b)
    {
        mpfr_add(r.get(), a.get(), b.get(), MPFR_RNDN);
    }
    PD_ALWAYS_INLINE static void subtract_into(Number& r, const Number& a, const Number& b)
    {
        mpfr_sub(r.get(), a.get(), b.get(), MPFR_RNDN);
    }
    PD_ALWAYS_INLINE static void multiply_into(Number& r, const Number& a, const Number& b)
    {
        mpfr_mul(r.get(), a.get(), b.get(), MPFR_RNDN);
    }
    PD_ALWAYS_INLINE static void square_into(Number& r, const Number& a) { mpfr_sqr(r.get(), a.get(), MPFR_RNDN); }
    // Nearest integer, halves away from zero: mpfr_round rounds that way, and
    // 40 bits or more hold every integer of the 32-bit range exactly.
    static std::int32_t round(const Number& x)
    {
        Number r;
        mpfr_round(r.get(), x.get());
        return static_cast<std::int32_t>(mpfr_get_si(r.get(), MPFR_RNDN));
    }

    PD_ALWAYS_INLINE static bool is_positive(const Number& x) { return mpfr_sgn(x.get()) > 0; }
    PD_ALWAYS_INLINE static bool passes(const Number& value, const Number& bound, EndTest test)
    {
        return pd::passes(mpfr_cmp(value.get(), bound.get()) <=> 0, test);
    }
    PD_ALWAYS_INLINE static bool beyond(const Number& x, const Number& limit)
    {
        return mpfr_cmpabs(x.get(), limit.get()) > 0;
    }
    // With no underflow in reach, a - b is zero only when a equals b, and its
    // sign is the order of a and b.
    PD_ALWAYS_INLINE static int sign_of_difference(const Number& a, const Number& b)
    {
        const int order = mpfr_cmp(a.get(), b.get());
        return (order > 0) - (order < 0);
    }

    static LabelText label(const Number& x, int width)
    {
        return label_from_double(mpfr_get_d(x.get(), MPFR_RNDN), width);
    }
};

using Mpfr40 = MpfrNumber<40>;
using Mpfr40Arithmetic = MpfrArithmetic<40>;
using Mpfr53Arithmetic = MpfrArithmetic<53>;

}  // namespace pd
