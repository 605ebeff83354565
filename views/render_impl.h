#pragma once

// The column kernel of render_view and the parallel driver it runs in.
// Included by views/render.h only.

#include "sweep/column_orbits.h"
#include "sweep/orbit_map.h"

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace pd {

namespace detail {

// Whether the policy's last operations on this thread overflowed (clearing
// the flag); a policy without the flag never overflows.
template <class A>
PD_ALWAYS_INLINE bool overflowed()
{
    if constexpr (requires { A::take_overflow(); })
        return A::take_overflow();
    else
        return false;
}

[[noreturn, gnu::cold, gnu::noinline]] inline void raise_orbit_overflow() { throw OrbitOverflow {}; }

// Splits the params into runs that fall into one pixel column, given each
// param's column: the index of each run's first param, and columns.size()
// last. The columns of consecutive params move one way only (the params grow
// and the mapping keeps their order), so each pixel column is one run. Should
// a view break that, the whole sweep becomes one run, which one worker draws
// in order.
std::vector<std::size_t> column_groups(const std::vector<std::int16_t>& columns);

// What all workers of one render share.
struct RenderJob {
    const View& view;
    const ViewGrid& grid;
    Canvas& canvas;
    const RenderControl& control;
    // Param index of each group's first param, and grid.params.size() last.
    // A group is the params that fall into one pixel column, in order.
    std::vector<std::size_t> groups;
    // The first failure in sweep order, as column_index << 32 | row_index.
    std::atomic<std::uint64_t> first_failure {no_failure};
    // Orbits marked as overflowed, with OverflowHandling::mark.
    std::atomic<std::uint64_t> overflowed_orbits {0};
    tbb::task_group_context* context = nullptr;
    const lanes::Kernel* kernel = nullptr;  // null: every orbit row by row

    static constexpr std::uint64_t no_failure = ~std::uint64_t {0};

    RenderJob(const View& v, const ViewGrid& g, Canvas& c, const RenderControl& rc);

    void record_failure(std::size_t column_index, std::size_t row_index);
    std::size_t failed_column() const { return static_cast<std::size_t>(first_failure.load(std::memory_order_relaxed) >> 32); }
    bool cancelled() const { return context->is_group_execution_cancelled(); }
};

// Checks the canvas, splits the work over ranges of groups, calls range(g0,
// g1) for each on the workers, and draws the label of a complete render.
RenderOutcome run_render_job(RenderJob& job, const std::function<void(std::size_t, std::size_t)>& range);

// The rows of consecutive columns for one worker: the orbit, the divergence
// mark and the crossing search of every row, in the order the sweep runs
// them, with the reuse of the programs' loop (the continuation of a replaced
// element, the previous row's signs).
template <class A>
class ColumnSweeper {
public:
    using N = typename A::Number;

    // With Real48 and a kernel, whole columns are computed in the kernel's
    // SIMD lanes; a column whose lanes overflow anywhere is computed again
    // row by row, which stops exactly where the programs would.
    static constexpr bool has_lanes = std::is_same_v<A, CheckedReal48Arithmetic>;

    ColumnSweeper(const View& view, const ViewGrid& grid, const std::vector<N>& starts, Canvas& canvas,
                  const lanes::Kernel* kernel = nullptr, OverflowHandling overflow = OverflowHandling::stop)
        : m_variant(view.variant),
          m_mark_overflow(overflow == OverflowHandling::mark),
          m_kernel(has_lanes ? kernel : nullptr),
          m_starts48(grid.starts),
          m_iterations(view.variant.iterations),
          m_starts(starts),
          m_rows(grid.rows),
          m_map(view.variant),
          m_pixels(canvas.pixel_row(0)),
          m_width(canvas.width()),
          m_height(canvas.height()),
          m_orbits(view.variant.iterations)
    {
        m_continuation.fill(A::zero());
    }

    std::size_t row_index() const { return m_row; }
    // Rows swept so far whose orbit overflowed, with OverflowHandling::mark.
    std::uint64_t overflowed_orbits() const { return m_overflowed_orbits; }

    // Makes the last row of param's column the previous orbit, as it is
    // when that column has just been swept.
    void seed(N param)
    {
        m_map.continuation(param, m_continuation);
        m_row = m_starts.size() - 1;
        (void)overflowed<A>();  // no flag of earlier work counts
        m_map.orbit(param, m_starts.back(), m_continuation, m_orbits.current());
        if (overflowed<A>() && !m_mark_overflow) [[unlikely]]
            raise_orbit_overflow();  // marked, the row counts in the column it belongs to
        m_orbits.forget_current_signs();
        m_orbits.advance();
    }

    // Every row of one column; pixel_column outside the picture draws nothing.
    void sweep(N param, int pixel_column)
    {
        if constexpr (has_lanes) {
            if (m_kernel != nullptr && sweep_in_lanes(param, pixel_column))
                return;
        }
        m_previous_signs_known = false;
        sweep_row_by_row(param, pixel_column);
    }

private:
    void sweep_row_by_row(N param, int pixel_column)
    {
        const bool visible_column = pixel_column >= 0 && pixel_column < m_width;
        std::uint8_t* const column = m_pixels + (visible_column ? pixel_column : 0);
        const auto stride = static_cast<std::size_t>(m_width);
        const auto mark = static_cast<std::uint8_t>(m_variant.divergence_colour & 0x0F);
        m_map.continuation(param, m_continuation);
        (void)overflowed<A>();  // no flag of earlier work counts
        for (m_row = 0; m_row < m_starts.size(); ++m_row) {
            const N start = m_starts[m_row];
            const bool diverged = m_map.orbit(param, start, m_continuation, m_orbits.current());
            const bool orbit_overflowed = overflowed<A>();
            if (orbit_overflowed && !m_mark_overflow) [[unlikely]]
                raise_orbit_overflow();
            const int y = m_rows[m_row];
            const bool visible = visible_column && y >= 0 && y < m_height;
            std::uint8_t* const pixel = column + static_cast<std::size_t>(visible ? y : 0) * stride;
            if (m_variant.divergence_test && diverged && visible)
                *pixel = mark;
            const int k = m_orbits.crossing(start);
            // Marked, only the orbit's own steps count: a sign that
            // overflows is 0 and the search goes on, so that what a row
            // shows never depends on which worker computed the row before.
            if (overflowed<A>() && !m_mark_overflow) [[unlikely]]
                raise_orbit_overflow();
            if (k != 0 && visible)
                *pixel = static_cast<std::uint8_t>((k - 1) % 15 + 1);
            if (orbit_overflowed) [[unlikely]] {
                ++m_overflowed_orbits;
                if (visible)
                    *pixel = overflow_colour;
            }
            m_orbits.advance();  // the orbit just computed becomes the previous one
        }
    }

    // The column in lanes; false (nothing drawn) where a lane overflowed or
    // the previous row's signs cannot be had without an overflow.
    bool sweep_in_lanes(N param, int pixel_column)
    {
        if (!compute_column_orbits(*m_kernel, m_variant, param.to_real48(), m_starts48, m_lanes))
            return false;
        ColumnOrbits::Signs previous {};
        if (m_previous_signs_known) {
            previous = m_previous_signs;
        } else {
            const auto& orbit = m_orbits.previous();
            (void)overflowed<A>();
            for (int k = 1; k < m_iterations; ++k)
                previous[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(
                    A::sign_of_difference(orbit[static_cast<std::size_t>(k)], orbit[0]));
            if (overflowed<A>())
                return false;
        }

        const bool visible_column = pixel_column >= 0 && pixel_column < m_width;
        std::uint8_t* const column = m_pixels + (visible_column ? pixel_column : 0);
        const auto stride = static_cast<std::size_t>(m_width);
        const auto mark = static_cast<std::uint8_t>(m_variant.divergence_colour & 0x0F);
        for (std::size_t r = 0; r < m_starts.size(); ++r) {
            const int y = m_rows[r];
            if (!visible_column || y < 0 || y >= m_height)
                continue;
            std::uint8_t* const pixel = column + static_cast<std::size_t>(y) * stride;
            if (m_variant.divergence_test && m_lanes.diverged(r))
                *pixel = mark;
            if (A::is_positive(m_starts[r])) {
                const int k = r == 0 ? m_lanes.crossing_against(previous, 0) : m_lanes.crossing(r);
                if (k != 0)
                    *pixel = static_cast<std::uint8_t>((k - 1) % 15 + 1);
            }
        }

        // The last row, as the next column needs it either way.
        const std::size_t last = m_starts.size() - 1;
        m_previous_signs = m_lanes.signs_of(last);
        m_previous_signs_known = true;
        auto& orbit = m_orbits.previous();
        for (int k = 0; k <= m_iterations; ++k)
            orbit[static_cast<std::size_t>(k)] = A::from_real48(m_lanes.element(k, last));
        m_orbits.forget_previous_signs();
        return true;
    }

    const SweepVariant& m_variant;
    const bool m_mark_overflow;
    std::uint64_t m_overflowed_orbits = 0;
    const lanes::Kernel* const m_kernel;
    const std::vector<Real48>& m_starts48;
    ColumnOrbits m_lanes;
    ColumnOrbits::Signs m_previous_signs {};
    bool m_previous_signs_known = false;
    const int m_iterations;
    const std::vector<N>& m_starts;
    const std::vector<std::int16_t>& m_rows;
    const OrbitMap<A> m_map;
    std::uint8_t* const m_pixels;
    const int m_width, m_height;

    OrbitPair<A> m_orbits;
    typename OrbitMap<A>::Orbit m_continuation;
    std::size_t m_row = 0;
};

}  // namespace detail

template <class Arithmetic>
RenderOutcome render_view(const View& view, const ViewGrid& grid, Canvas& canvas, const RenderControl& control)
{
    using N = typename Arithmetic::Number;
    detail::RenderJob job(view, grid, canvas, control);
    if constexpr (!detail::ColumnSweeper<Arithmetic>::has_lanes)
        job.kernel = nullptr;
    std::vector<N> starts;
    starts.reserve(grid.starts.size());
    for (const Real48 s : grid.starts)
        starts.push_back(Arithmetic::from_real48(s));

    const auto range = [&](std::size_t first_group, std::size_t end_group) {
        detail::ColumnSweeper<Arithmetic> sweeper(view, grid, starts, canvas, job.kernel, control.overflow);
        struct CountOnExit {
            const detail::ColumnSweeper<Arithmetic>& sweeper;
            std::atomic<std::uint64_t>& total;
            ~CountOnExit() { total.fetch_add(sweeper.overflowed_orbits(), std::memory_order_relaxed); }
        } count_on_exit {sweeper, job.overflowed_orbits};
        std::size_t i = job.groups[first_group];
        if (i > 0) {
            try {
                sweeper.seed(Arithmetic::from_real48(grid.params[i - 1]));
            } catch (const OrbitOverflow&) {
                job.record_failure(i - 1, sweeper.row_index());
                return;
            }
        }
        for (std::size_t g = first_group; g < end_group; ++g) {
            if (job.cancelled())
                return;
            for (; i < job.groups[g + 1]; ++i) {
                if (i > job.failed_column())
                    return;  // an earlier column failed: nothing later counts
                try {
                    sweeper.sweep(Arithmetic::from_real48(grid.params[i]), grid.columns[i]);
                } catch (const OrbitOverflow&) {
                    job.record_failure(i, sweeper.row_index());
                    return;
                }
                if (control.columns_done != nullptr)
                    control.columns_done->fetch_add(1, std::memory_order_relaxed);
            }
            const int pixel_column = grid.columns[job.groups[g]];
            if (control.on_column_done && pixel_column >= 0 && pixel_column < canvas.width())
                control.on_column_done(pixel_column);
        }
    };
    return detail::run_render_job(job, range);
}

template <class Arithmetic>
RenderOutcome render_view(const View& view, Canvas& canvas, const RenderControl& control)
{
    const auto grid = plan_view(view);
    if (!grid.ok()) {
        RenderOutcome outcome;
        outcome.status = RenderStatus::failed;
        outcome.error = grid.error;
        return outcome;
    }
    return render_view<Arithmetic>(view, *grid.value, canvas, control);
}

}  // namespace pd
