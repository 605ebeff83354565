#pragma once

#include "platform/platform.h"
#include "real48/lanes.h"
#include "sweep/checks.h"
#include "sweep/column_orbits.h"
#include "sweep/constants.h"
#include "sweep/label_text.h"
#include "sweep/orbit_map.h"
#include "sweep/variants.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <source_location>
#include <span>
#include <utility>
#include <vector>

namespace pd {

// The whole program for one variant, written once for any number type that
// offers the operations of Real48Arithmetic. It makes exactly the platform
// calls, in exactly the order, that the row-by-row reference makes
// (reference_sweep.cpp; the tests hold the two against each other), but it
// does not repeat work whose result it already has:
//
// - Every column walks the same start values, so a row's pixel row is mapped
//   once, the first time a column needs it, and reused; a column's pixel
//   column is mapped once per column.
// - An orbit element replaced by zero continues exactly as the orbit that
//   starts at zero with the same param does, element for element, so that
//   continuation is computed once per column and copied.
// - The sign of x_k - x_0 that a row computes is the sign its successor needs
//   for the same index of the previous orbit; it is kept, not recomputed.
// - Every column walks the same start values, so the first column records
//   them; from the second column on, the orbits of all of a column's rows,
//   their signs and their crossings are computed together before its row
//   loop (by the arithmetic's column batch: for Real48 in SIMD lanes), and
//   the row loop makes its platform calls from them. Computing ahead calls
//   no platform service, so it cannot be told apart, except where an
//   operation would fail: then the batch says so, and that column runs row
//   by row, which fails at the very row and call the definition fails at.
//   A key that stops the sweep mid-column leaves the rest unused.
//
// Each of these reuses a value computed from the same operands by the same
// operations, so the result is bit for bit the same.
//
// Precondition: iterations in 2..20, so that no orbit index can leave the
// orbit and no index or colour arithmetic can overflow; the range checks on
// pixel coordinates stay in force where the variant asks for checks.
//
// kernel: the lanes a Real48 column batch computes in (the CPU must support
// it); other arithmetics ignore it.
template <class Arithmetic>
[[noreturn]] void run_sweep_loop(Platform& platform, const SweepVariant& variant,
                                 const lanes::Kernel& kernel = lanes::best_kernel());

// A column of orbits computed at once by an arithmetic without a batch of
// its own: row by row, index by index, with the arithmetic's operations and
// results written in place (each through A::multiply_into and the like where
// the arithmetic has them), so that a compiler can vectorise the loops over
// the rows.
template <class A>
class GenericColumnBatch {
public:
    using N = typename A::Number;

    GenericColumnBatch(const SweepVariant& variant, const lanes::Kernel&);

    void set_starts(std::span<const N> starts);
    // Always succeeds: the arithmetic raises its errors itself.
    bool compute(const N& param);

    const N& element(int k, std::size_t row) const { return m_elements[at(k, row)]; }
    bool diverged(std::size_t row) const { return m_diverged[row] != 0; }
    int crossing(std::size_t row) const { return m_crossing[row]; }

private:
    std::size_t at(int k, std::size_t row) const { return static_cast<std::size_t>(k) * m_rows + row; }

    const SweepVariant& m_variant;
    const N m_one, m_limit;
    std::size_t m_rows = 0;
    std::vector<N> m_elements;  // by k, then row
    std::vector<std::uint8_t> m_diverged;
    std::vector<std::int8_t> m_signs;  // by k, then row
    std::vector<std::uint8_t> m_crossing;
};

// Implementation details follow.

namespace detail {

inline constexpr std::size_t cached_rows = 1024;      // rows per column whose pixel row is kept
inline constexpr std::size_t batched_rows = 1 << 16;  // the most rows a column batch is given

// The arithmetic's own column batch where it has one, else the generic one.
template <class A>
struct ColumnBatchOf {
    using type = GenericColumnBatch<A>;
};
template <class A>
requires requires { typename A::ColumnBatch; }
struct ColumnBatchOf<A> {
    using type = typename A::ColumnBatch;
};

// out := a op b, in place where the arithmetic can.
template <class A, class N>
PD_ALWAYS_INLINE void multiply_into(N& out, const N& a, const N& b)
{
    if constexpr (requires { A::multiply_into(out, a, b); })
        A::multiply_into(out, a, b);
    else
        out = A::multiply(a, b);
}
template <class A, class N>
PD_ALWAYS_INLINE void square_into(N& out, const N& a)
{
    if constexpr (requires { A::square_into(out, a); })
        A::square_into(out, a);
    else
        multiply_into<A>(out, a, a);
}
template <class A, class N>
PD_ALWAYS_INLINE void add_into(N& out, const N& a, const N& b)
{
    if constexpr (requires { A::add_into(out, a, b); })
        A::add_into(out, a, b);
    else
        out = A::add(a, b);
}
template <class A, class N>
PD_ALWAYS_INLINE void subtract_into(N& out, const N& a, const N& b)
{
    if constexpr (requires { A::subtract_into(out, a, b); })
        A::subtract_into(out, a, b);
    else
        out = A::subtract(a, b);
}

template <class A>
class SweepLoop {
public:
    using N = typename A::Number;

    SweepLoop(Platform& platform, const SweepVariant& v, const lanes::Kernel& kernel)
        : m_platform(platform),
          m_variant(v),
          m_iterations(v.iterations),
          m_param_step(A::from_real48(v.param_step)),
          m_param_end(A::from_real48(v.param_end)),
          m_start_first(A::from_real48(v.start_first)),
          m_start_step(A::from_real48(v.start_step)),
          m_start_end(A::from_real48(v.start_end)),
          m_column_origin(A::from_real48(v.column_origin)),
          m_column_scale(A::from_real48(v.column_scale)),
          m_row_origin(A::from_real48(v.row_origin)),
          m_row_scale(A::from_real48(v.row_scale)),
          m_row_base(A::from_real48(row_base)),
          m_map(v),
          m_orbits(v.iterations),
          m_batch(v, kernel)
    {
    }

    [[noreturn]] void run()
    {
        std::int16_t graph_driver = 0;
        std::int16_t graph_mode = 0;
        m_platform.start_graphics(graph_driver, graph_mode, driver_path);
        m_platform.set_fill_style(solid_fill, fill_colour);
        m_platform.set_colour(text_colour);

        N param = A::from_real48(m_variant.param_first);
        bool key_hit = false;
        do {
            sweep_column(param, key_hit);
            draw_label(param);
            param = A::add(param, m_param_step);
        } while (!A::passes(param, m_param_end, m_variant.param_end_test) && !key_hit);

        m_platform.read_key();
        m_platform.exit_process(0);
        std::abort();  // exit_process does not return
    }

private:
    // One column, kept a function of its own (never inlined into the loop
    // over the columns): an engine that compiles a hot function better while
    // it runs, as WebAssembly's do, runs the better code from the next
    // column on, and the web page runs it without the instrumentation that
    // lets the page's thread be handed back (the page takes its turns
    // between columns).
    [[gnu::noinline]] void sweep_column(N param, bool& key_hit)
    {
        m_column_known = false;
        if (m_starts_known && m_batch.compute(param))
            sweep_column_from_batch(param, key_hit);
        else
            sweep_column_by_rows(param, key_hit);
    }

    // Every row computed as it comes, as the definition does; the first
    // column records the start values.
    void sweep_column_by_rows(N param, bool& key_hit)
    {
        const bool record = !m_starts_known && m_starts.empty();
        m_map.continuation(param, m_continuation);
        N start = m_start_first;
        std::size_t row_index = 0;
        do {
            if (record && row_index < batched_rows)
                m_starts.push_back(start);
            const bool diverged = m_map.orbit(param, start, m_continuation, m_orbits.current());
            if (!m_variant.pixel_on_hit) {
                m_column_now = column(param);
                m_row_now = row(row_index, start);
                if (m_variant.divergence_test && diverged)
                    m_platform.put_pixel(m_column_now, m_row_now, m_variant.divergence_colour);
            }
            search_crossing(param, start, row_index);
            m_orbits.advance();  // the orbit just computed becomes the previous one
            start = A::add(start, m_start_step);
            ++row_index;
            key_hit = m_platform.key_pressed();
        } while (!A::passes(start, m_start_end, m_variant.start_end_test) && !key_hit);
        if (record && !key_hit && row_index <= batched_rows) {
            m_batch.set_starts(m_starts);
            m_starts_known = true;
        }
    }

    // The same calls from the column's batch. The first row is compared with
    // the orbit before it (the last row of the column before, which may have
    // been computed either way) as a row computed row by row is; every later
    // row has its crossing from the batch.
    void sweep_column_from_batch(N param, bool& key_hit)
    {
        const std::size_t rows = m_starts.size();
        std::size_t row_index = 0;
        for (;;) {
            const N& start = m_starts[row_index];
            if (!m_variant.pixel_on_hit) {
                m_column_now = column(param);
                m_row_now = row(row_index, start);
                if (m_variant.divergence_test && m_batch.diverged(row_index))
                    m_platform.put_pixel(m_column_now, m_row_now, m_variant.divergence_colour);
            }
            if (row_index == 0) {
                copy_orbit(0, m_orbits.current());
                search_crossing(param, start, 0);
                m_orbits.advance();
            } else if (A::is_positive(start)) {
                draw_crossing(param, start, row_index, m_batch.crossing(row_index));
            }
            key_hit = m_platform.key_pressed();
            if (key_hit || row_index + 1 == rows)
                break;
            ++row_index;
        }
        if (row_index > 0) {
            // The last row is the orbit the next column's first row compares with.
            copy_orbit(row_index, m_orbits.previous());
            m_orbits.forget_previous_signs();
        }
    }

    void copy_orbit(std::size_t row_index, typename OrbitMap<A>::Orbit& orbit) const
    {
        for (int k = 0; k <= m_iterations; ++k)
            orbit[static_cast<std::size_t>(k)] = m_batch.element(k, row_index);
    }

    // Draws the crossing of the row just computed, if it has one.
    PD_ALWAYS_INLINE void search_crossing(N param, N start, std::size_t row_index)
    {
        draw_crossing(param, start, row_index, m_orbits.crossing(start));
    }

    // The pixel of a crossing at index k (none for 0), in k's colour.
    PD_ALWAYS_INLINE void draw_crossing(N param, N start, std::size_t row_index, int k)
    {
        if (k == 0)
            return;
        if (m_variant.pixel_on_hit) {
            m_column_now = column(param);
            m_row_now = row(row_index, start);
        }
        m_platform.put_pixel(m_column_now, m_row_now, period_colour(k));
    }

    std::int16_t column(N param)
    {
        if (!m_column_known) {
            const N t = A::subtract(param, m_column_origin);
            const N u = A::multiply(t, m_column_scale);
            m_column = coordinate(A::round(u));
            m_column_known = true;
        }
        return m_column;
    }

    std::int16_t row(std::size_t row_index, N start)
    {
        if (row_index < cached_rows && m_row_known[row_index])
            return m_rows[row_index];
        const N v = A::subtract(start, m_row_origin);
        const N w = A::multiply(v, m_row_scale);
        const N y = A::subtract(m_row_base, w);
        const std::int16_t r = coordinate(A::round(y));
        if (row_index < cached_rows) {
            m_rows[row_index] = r;
            m_row_known[row_index] = true;
        }
        return r;
    }

    std::int16_t coordinate(std::int32_t value, std::source_location where = std::source_location::current()) const
    {
        return Checks(m_variant.arithmetic_checks).coordinate(value, where);
    }

    void draw_label(N param)
    {
        m_platform.fill_bar(label_left, label_top, label_right, label_bottom);
        const LabelText label = A::label(param, label_width);
        m_platform.draw_text(label_left, label_top, label.view());
    }

    Platform& m_platform;
    const SweepVariant& m_variant;
    const int m_iterations;
    const N m_param_step, m_param_end;
    const N m_start_first, m_start_step, m_start_end;
    const N m_column_origin, m_column_scale, m_row_origin, m_row_scale;
    const N m_row_base;
    const OrbitMap<A> m_map;

    OrbitPair<A> m_orbits;  // the current row's and the previous row's
    typename OrbitMap<A>::Orbit m_continuation;

    bool m_column_known = false;
    std::int16_t m_column = 0;
    std::array<std::int16_t, cached_rows> m_rows{};
    std::array<bool, cached_rows> m_row_known{};
    std::int16_t m_column_now = 0;
    std::int16_t m_row_now = 0;

    std::vector<N> m_starts;  // every column's start values, in row order
    bool m_starts_known = false;
    typename ColumnBatchOf<A>::type m_batch;
};

}  // namespace detail

template <class Arithmetic>
void run_sweep_loop(Platform& platform, const SweepVariant& variant, const lanes::Kernel& kernel)
{
    detail::SweepLoop<Arithmetic>(platform, variant, kernel).run();
}

template <class A>
GenericColumnBatch<A>::GenericColumnBatch(const SweepVariant& variant, const lanes::Kernel&)
    : m_variant(variant), m_one(A::from_real48(one)), m_limit(A::from_real48(divergence_limit))
{
}

template <class A>
void GenericColumnBatch<A>::set_starts(std::span<const N> starts)
{
    m_rows = starts.size();
    const std::size_t elements = static_cast<std::size_t>(m_variant.iterations + 1) * m_rows;
    m_elements.assign(elements, A::zero());
    m_signs.assign(elements, 0);
    m_diverged.assign(m_rows, 0);
    m_crossing.assign(m_rows, 0);
    for (std::size_t r = 0; r < m_rows; ++r)
        m_elements[r] = starts[r];
}

template <class A>
bool GenericColumnBatch<A>::compute(const N& param)
{
    const int iterations = m_variant.iterations;
    const std::size_t rows = m_rows;
    N* const x = m_elements.data();
    std::uint8_t* __restrict const diverged = m_diverged.data();
    // The map's intermediate values, written in place row after row.
    N t = A::zero();
    N u = A::zero();
    for (std::size_t r = 0; r < rows; ++r)
        diverged[r] = 0;
    for (int k = 1; k <= iterations; ++k) {
        const N* __restrict const from = x + static_cast<std::size_t>(k - 1) * rows;
        N* __restrict const to = x + static_cast<std::size_t>(k) * rows;
        if (m_variant.map_kind == MapKind::logistic) {
            for (std::size_t r = 0; r < rows; ++r) {
                detail::subtract_into<A>(t, m_one, from[r]);
                detail::multiply_into<A>(u, from[r], param);
                detail::multiply_into<A>(to[r], u, t);
            }
        } else {
            for (std::size_t r = 0; r < rows; ++r) {
                detail::square_into<A>(u, from[r]);
                detail::add_into<A>(to[r], u, param);
            }
        }
        if (m_variant.divergence_test) {
            for (std::size_t r = 0; r < rows; ++r) {
                const bool replaced = A::beyond(to[r], m_limit);
                to[r] = replaced ? A::zero() : to[r];
                diverged[r] = static_cast<std::uint8_t>(diverged[r] | (replaced ? 1 : 0));
            }
        }
    }
    std::int8_t* __restrict const signs = m_signs.data();
    for (int k = 1; k < iterations; ++k) {
        const N* __restrict const at_k = x + static_cast<std::size_t>(k) * rows;
        std::int8_t* __restrict const signs_k = signs + static_cast<std::size_t>(k) * rows;
        for (std::size_t r = 0; r < rows; ++r)
            signs_k[r] = static_cast<std::int8_t>(A::sign_of_difference(at_k[r], x[r]));
    }
    first_sign_changes(signs, rows, rows, iterations, m_crossing.data());
    return true;
}

}  // namespace pd
