#pragma once

#include "real48/lanes.h"
#include "real48/real48.h"
#include "real48/real48_bits.h"
#include "sweep/column_orbits.h"
#include "sweep/format.h"
#include "sweep/variants.h"

#include <cstdint>
#include <source_location>
#include <span>
#include <vector>

namespace pd {

// A column's orbits for the sweep loop, in the lanes of a kernel. The loop
// holds its values widened (Real48Bits); the column keeps six-byte values.
class Real48ColumnBatch {
public:
    Real48ColumnBatch(const SweepVariant& variant, const lanes::Kernel& kernel) : m_variant(variant), m_kernel(kernel)
    {
    }

    void set_starts(std::span<const Real48Bits> starts)
    {
        m_starts.clear();
        for (const Real48Bits s : starts)
            m_starts.push_back(s.to_real48());
    }
    // False when an operation would overflow: the column is then run row by
    // row. Always false for a kernel that computes one row at a time (the
    // row loop itself does that faster: it stops each row's search at its
    // crossing and reuses what the rows before computed).
    bool compute(Real48Bits param)
    {
#if PD_COLUMN_LANES
        if (!computes_rows_side_by_side(m_kernel))
            return false;
        return compute_column_orbits(m_kernel, m_variant, param.to_real48(), m_starts, m_orbits);
#else
        (void)param;
        return false;
#endif
    }

    Real48Bits element(int k, std::size_t row) const { return Real48Bits(m_orbits.element(k, row)); }
    bool diverged(std::size_t row) const { return m_orbits.diverged(row); }
    int crossing(std::size_t row) const { return m_orbits.crossing(row); }

private:
    [[maybe_unused]] const SweepVariant& m_variant;  // unused where the build has no lanes
    [[maybe_unused]] const lanes::Kernel& m_kernel;
    std::vector<Real48> m_starts;
    ColumnOrbits m_orbits;
};

// The operations the sweep loop needs, on Real48. The loop is written once
// against this interface, so that other number types can run through exactly
// the same loop for comparison; for Real48 every function is one operation
// of the type, or a cheaper computation that gives bit for bit the same
// answer (each says why).
struct Real48Arithmetic {
    // Values travel through the loop widened to 64 bits, which compilers keep
    // in registers; the bits are those of the Real48 they stand for.
    using Number = Real48Bits;
    using ColumnBatch = Real48ColumnBatch;

    static constexpr const char* name = "real48";

    static constexpr Number from_real48(Real48 x) { return Real48Bits(x); }
    static constexpr Number zero() { return Real48Bits{}; }

    PD_ALWAYS_INLINE static Number add(Number a, Number b, std::source_location where = std::source_location::current())
    {
        return value_or_run_time_error(add_outcome(a, b), where);
    }
    PD_ALWAYS_INLINE static Number subtract(Number a, Number b,
                                            std::source_location where = std::source_location::current())
    {
        return value_or_run_time_error(subtract_outcome(a, b), where);
    }
    PD_ALWAYS_INLINE static Number multiply(Number a, Number b,
                                            std::source_location where = std::source_location::current())
    {
        return value_or_run_time_error(multiply_outcome(a, b), where);
    }
    PD_ALWAYS_INLINE static std::int32_t round(Number x, std::source_location where = std::source_location::current())
    {
        return value_or_run_time_error(round_to_int32_outcome(x), where);
    }

    PD_ALWAYS_INLINE static bool is_positive(Number x) { return compare(x, Real48Bits{}) > 0; }
    PD_ALWAYS_INLINE static bool passes(Number value, Number bound, EndTest test)
    {
        return pd::passes(compare(value, bound), test);
    }
    // |x| > limit, the magnitude being x with its sign bit cleared, for a
    // positive limit. Both then have the sign bit clear, so compare orders
    // them by their magnitude keys alone (a zero of any bytes included).
    PD_ALWAYS_INLINE static bool beyond(Number x, Number limit)
    {
        return detail::magnitude_key(x.magnitude()) > detail::magnitude_key(limit);
    }

    // The sign (-1, 0 or +1) of subtract(a, b), as sign_of would give it.
    //
    // Where neither can happen that the subtraction underflows to zero or
    // overflows, its sign is the numeric order of a and b, and compare gives
    // that order directly: a difference is zero only for equal operands (the
    // alignment never shifts the larger one, so it cannot cancel a smaller
    // one that is not equal), and its sign is that of the larger magnitude.
    // Underflow needs the larger exponent below 48 (normalising shifts by at
    // most 47 places); overflow needs it above 253. Elsewhere the full
    // subtraction decides.
    PD_ALWAYS_INLINE static int sign_of_difference(Number a, Number b,
                                                   std::source_location where = std::source_location::current())
    {
        return sign_of_difference_or(a, b, [where](Number x, Number y) {
            return order_sign(compare(value_or_run_time_error(subtract_outcome(x, y), where), Real48Bits{}));
        });
    }

    // The same for code that must go on past an overflow: the sign, or the
    // overflow flag set (and sign 0) where the subtraction it needs overflows.
    struct SignOutcome {
        int sign = 0;
        bool overflow = false;
    };
    PD_ALWAYS_INLINE static constexpr SignOutcome sign_of_difference_outcome(Number a, Number b)
    {
        return sign_of_difference_or(a, b, [](Number x, Number y) -> SignOutcome {
            const Real48Outcome d = subtract_outcome(x, y);
            if (d.overflow)
                return {0, true};
            return {order_sign(compare(d.value, Real48Bits{})), false};
        });
    }

    // The same, with `subtract(a, b)` giving the sign (or whatever stands for
    // it) where only the full subtraction decides.
    template <class Subtract>
    PD_ALWAYS_INLINE static constexpr auto sign_of_difference_or(Number a, Number b, Subtract subtract)
        -> decltype(subtract(a, b))
    {
        if (b.is_zero())
            return {order_sign(compare(a, Real48Bits{}))};  // a - 0 is a, all bytes unchanged
        if (a.is_zero())
            return {order_sign(compare(b.negated(), Real48Bits{}))};  // 0 - b is b with its sign inverted
        const int larger = a.exponent() > b.exponent() ? a.exponent() : b.exponent();
        if (larger >= 49 && larger <= 253) [[likely]]
            return {order_sign(compare(a, b))};
        return subtract(a, b);
    }

    PD_ALWAYS_INLINE static constexpr int order_sign(std::weak_ordering order)
    {
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }

    static LabelText label(Number x, int width) { return format_real48(x.to_real48(), width); }
};

}  // namespace pd
