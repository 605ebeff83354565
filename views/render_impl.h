#pragma once

// The parallel driver of render_view over the column sweeper.
// Included by views/render.h only.

#include "views/column_sweeper.h"

#include <cstdint>
#include <vector>

namespace pd {

namespace detail {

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
