#pragma once

#include "real48/bits.h"
#include "sweep/constants.h"
#include "sweep/variants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <source_location>

namespace pd {

namespace detail {

// A's operation, reporting a run-time error at `where` where A reports them
// (Real48Arithmetic does); other arithmetics take no location. The
// operations are called on an object of A: those of an arithmetic that
// keeps state (CheckedReal48Arithmetic's overflow flag) are its members,
// the others static.
template <class A, class N>
PD_ALWAYS_INLINE N add_at(A& arithmetic, const N& a, const N& b, const std::source_location& where)
{
    if constexpr (requires { arithmetic.add(a, b, where); })
        return arithmetic.add(a, b, where);
    else
        return arithmetic.add(a, b);
}
template <class A, class N>
PD_ALWAYS_INLINE N subtract_at(A& arithmetic, const N& a, const N& b, const std::source_location& where)
{
    if constexpr (requires { arithmetic.subtract(a, b, where); })
        return arithmetic.subtract(a, b, where);
    else
        return arithmetic.subtract(a, b);
}
template <class A, class N>
PD_ALWAYS_INLINE N multiply_at(A& arithmetic, const N& a, const N& b, const std::source_location& where)
{
    if constexpr (requires { arithmetic.multiply(a, b, where); })
        return arithmetic.multiply(a, b, where);
    else
        return arithmetic.multiply(a, b);
}
template <class A, class N>
PD_ALWAYS_INLINE int sign_of_difference_at(A& arithmetic, const N& a, const N& b, const std::source_location& where)
{
    if constexpr (requires { arithmetic.sign_of_difference(a, b, where); })
        return arithmetic.sign_of_difference(a, b, where);
    else
        return arithmetic.sign_of_difference(a, b);
}

}  // namespace detail

// Whether an operation of the arithmetic a overflowed since the last call,
// clearing its flag; an arithmetic without the flag never overflows.
template <class A>
PD_ALWAYS_INLINE bool take_overflow(A& a)
{
    if constexpr (requires { a.take_overflow(); })
        return a.take_overflow();
    else
        return false;
}

// A variant's map, one orbit at a time, in an arithmetic A: one step, the
// orbit of a start value, and the orbit an orbit continues as once one of
// its elements was replaced by zero. The programs' loop and the views'
// column sweeper both compute their row-by-row orbits here, and search them
// for crossings in an OrbitPair (below).
//
// An operation that fails reports its run-time error at `where`, which is
// by default the line that calls in: for the programs, a line of their loop.
// With an arithmetic that goes on past an overflow instead, the map keeps
// its flag: take_overflow() says whether an operation overflowed since the
// last call.
template <class A>
class OrbitMap {
public:
    using N = typename A::Number;
    using Orbit = std::array<N, 21>;  // x_0 to x_20, for up to 20 iterations

    explicit OrbitMap(const SweepVariant& variant)
        : m_variant(variant),
          m_iterations(variant.iterations),
          m_one(A::from_real48(one)),
          m_limit(A::from_real48(divergence_limit))
    {
    }

    // x (1 - x) param as (x param) (1 - x), or x x + param, each operation
    // one of A in this order.
    PD_ALWAYS_INLINE N step(N x, N param, const std::source_location& where = std::source_location::current()) const
    {
        if (m_variant.map_kind == MapKind::logistic) {
            const N t = detail::subtract_at(m_arithmetic, m_one, x, where);
            const N u = detail::multiply_at(m_arithmetic, x, param, where);
            return detail::multiply_at(m_arithmetic, u, t, where);
        }
        const N u = detail::multiply_at(m_arithmetic, x, x, where);
        return detail::add_at(m_arithmetic, u, param, where);
    }

    // The orbit that starts at 0.0, with its replacements: an orbit whose
    // element k was replaced continues as this one from index 0. Nothing to
    // do without the divergence test. It cannot overflow: a logistic one
    // stays 0.0, and a quadratic one squares only elements of magnitude 1000
    // or less before adding param.
    void continuation(N param, Orbit& out, const std::source_location& where = std::source_location::current()) const
    {
        if (!m_variant.divergence_test)
            return;
        out[0] = A::zero();
        for (int k = 1; k <= m_iterations; ++k) {
            N next = step(out[static_cast<std::size_t>(k - 1)], param, where);
            if (A::beyond(next, m_limit))
                next = A::zero();
            out[static_cast<std::size_t>(k)] = next;
        }
    }

    // Fills out with the orbit of start, continued from `continuation` (of
    // the same param) at a replaced element; returns whether an element was
    // replaced.
    PD_ALWAYS_INLINE bool orbit(N param, N start, const Orbit& continuation, Orbit& out,
                                const std::source_location& where = std::source_location::current()) const
    {
        out[0] = start;
        for (int k = 1; k <= m_iterations; ++k) {
            const N next = step(out[static_cast<std::size_t>(k - 1)], param, where);
            if (m_variant.divergence_test && A::beyond(next, m_limit)) {
                // From a replaced element on, the orbit is the continuation.
                for (int j = k; j <= m_iterations; ++j)
                    out[static_cast<std::size_t>(j)] = continuation[static_cast<std::size_t>(j - k)];
                return true;
            }
            out[static_cast<std::size_t>(k)] = next;
        }
        return false;
    }

    bool take_overflow() const { return pd::take_overflow(m_arithmetic); }

private:
    const SweepVariant& m_variant;
    const int m_iterations;
    const N m_one, m_limit;
    mutable A m_arithmetic;  // the flag its operations raise is the map's state, not its value
};

// The orbit of the row being computed and the previous row's, by turns, each
// with the signs of x_k - x_0 computed for it so far: a row's search needs
// the previous row's signs at the same indices, and they are kept rather
// than computed again.
template <class A>
class OrbitPair {
public:
    using N = typename A::Number;
    using Orbit = typename OrbitMap<A>::Orbit;

    explicit OrbitPair(int iterations) : m_iterations(iterations)
    {
        for (auto& o : m_orbits)
            o.fill(A::zero());
    }

    Orbit& current() { return m_orbits[m_current]; }
    Orbit& previous() { return m_orbits[m_current ^ 1]; }

    // The current orbit becomes the previous one.
    void advance() { m_current ^= 1; }
    // For an orbit filled from elsewhere: none of its signs is known.
    void forget_current_signs() { m_signs_known[m_current] = 0; }
    void forget_previous_signs() { m_signs_known[m_current ^ 1] = 0; }

    // The first index k from 1 to iterations - 1 at which x_k of the current
    // orbit lies on another side of its x_0 than in the previous orbit, or 0
    // (always for a start that is not positive, which is not searched).
    // Signs are computed only as far as the search goes, as the programs
    // compute them, and kept for the next row; take_overflow() says, as the
    // map's, whether a subtraction they needed overflowed.
    PD_ALWAYS_INLINE int crossing(N start, const std::source_location& where = std::source_location::current())
    {
        const Orbit& orbit = m_orbits[m_current];
        const Orbit& previous = m_orbits[m_current ^ 1];
        auto& signs = m_signs[m_current];
        const auto& previous_signs = m_signs[m_current ^ 1];
        const int previous_known = m_signs_known[m_current ^ 1];
        int known = 0;
        int found = 0;
        if (A::is_positive(start)) {
            for (int k = 1; k < m_iterations; ++k) {
                const auto i = static_cast<std::size_t>(k);
                const int s_prev = k <= previous_known
                    ? previous_signs[i]
                    : detail::sign_of_difference_at(m_arithmetic, previous[i], previous[0], where);
                const int s_cur = detail::sign_of_difference_at(m_arithmetic, orbit[i], orbit[0], where);
                signs[i] = static_cast<std::int8_t>(s_cur);
                known = k;
                if (s_cur != s_prev) {
                    found = k;
                    break;
                }
            }
        }
        m_signs_known[m_current] = known;
        return found;
    }

    bool take_overflow() { return pd::take_overflow(m_arithmetic); }

private:
    const int m_iterations;
    A m_arithmetic;
    std::array<Orbit, 2> m_orbits;
    std::array<std::array<std::int8_t, 21>, 2> m_signs{};
    std::array<int, 2> m_signs_known{};  // signs[1..known] were computed
    std::size_t m_current = 0;
};

}  // namespace pd
