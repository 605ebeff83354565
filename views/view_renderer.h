#pragma once

#include "platform/canvas.h"
#include "platform/palette.h"
#include "sweep/constants.h"
#include "sweep/checked_real48_arithmetic.h"
#include "views/column_sweeper.h"
#include "views/peer_grid.h"
#include "views/view.h"
#include "real48/lanes.h"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pd {

// How a render runs and reports, all optional.
struct RenderControl {
    // Worker threads: 0 for every core. Ignored when arena is given.
    int threads = 0;
    // Runs the render in this arena (its concurrency decides).
    tbb::task_arena* arena = nullptr;
    // cancel_group_execution() on it, from any thread, stops the render soon
    // after: no column is started afterwards.
    tbb::task_group_context* context = nullptr;
    // Raised by one for every param finished, of grid.params.size() in all.
    std::atomic<std::uint64_t>* columns_done = nullptr;
    // Real48 orbits are computed a column at a time in this kernel's SIMD
    // lanes (nullptr: the fastest this CPU has); with lanes false, row by
    // row. The picture is the same either way.
    const lanes::Kernel* kernel = nullptr;
    bool lanes = true;
    // What an orbit that leaves the range of Real48 does: stop the render
    // at the first such orbit in sweep order, as the programs stop, or mark
    // its pixel in overflow_colour and go on (only Real48 can overflow).
    OverflowHandling overflow = OverflowHandling::stop;
    // The picture's colours, or the k behind each pixel (PixelValues::k:
    // no colour folding, no label; colours_of_k makes the picture of it).
    PixelValues values = PixelValues::colours;
    // Called on a worker thread once the pixel column's pixels are all
    // written (columns outside the picture are not reported). Calls come
    // from several threads at once and in no particular order.
    std::function<void(int pixel_column)> on_column_done;
};

enum class RenderStatus : std::uint8_t {
    complete,   // every column drawn, and the label where the view has one
    cancelled,  // stopped through the context; the picture is partial
    failed,     // an invalid view (nothing drawn) or an orbit overflow (partial)
};

struct RenderOutcome {
    RenderStatus status = RenderStatus::complete;
    std::string error;                     // one line where failed
    std::optional<OrbitFailure> overflow;  // where an orbit overflowed, when it stopped the render
    std::uint64_t overflowed_orbits = 0;   // orbits marked in overflow_colour (OverflowHandling::mark)
    std::size_t columns = 0;               // params of the grid
    std::size_t rows = 0;                  // starts of the grid
    int threads = 0;                       // concurrency the render ran with
    std::string kernel;                    // "avx2", "scalar", ... or "row by row"

    bool ok() const { return status == RenderStatus::complete; }
};

// Draws the view into canvas (which must be view.width x view.height and is
// not cleared first), computing every orbit and crossing test in the number
// type of Arithmetic (CheckedReal48Arithmetic for the programs' exact
// arithmetic, any other policy of the sweep loop's kind for a comparison).
// The grid (params, starts and their pixels) is always the view's Real48
// grid, so renders in different number types compare pixel for pixel.
//
// Columns are computed in parallel over ranges of pixel columns; the picture
// does not depend on the number of threads or on how the work is split. An
// orbit overflow is reported at the first (param, start) in sweep order
// where it happens, whichever thread met it.
template <class Arithmetic = CheckedReal48Arithmetic>
RenderOutcome render_view(const View& view, Canvas& canvas, const RenderControl& control = {});

// The same with a grid from plan_view(view), so a caller that planned the
// view already does not plan it again.
template <class Arithmetic = CheckedReal48Arithmetic>
RenderOutcome render_view(const View& view, const ViewGrid& grid, Canvas& canvas, const RenderControl& control = {});

// The grid source of a view swept wholly in the number type of the
// arithmetic, as a program written with that type would sweep it (see
// peer_grid): param and start accumulated by its additions, each pixel
// mapped in it; no label is drawn. Where the Real48
// grid keeps the programs' params and starts and changes only the orbits,
// this is the whole loop in the other type, so its picture is the one that
// type's program would draw.
struct OwnLoop { };
inline constexpr OwnLoop own_loop{};

template <class Arithmetic>
RenderOutcome render_view(const View& view, OwnLoop, Canvas& canvas, const RenderControl& control = {});

// Implementation details follow: the parallel driver of render_view over
// the column sweeper.

namespace detail {

// What all workers of one render share.
struct RenderJob {
    const View& view;
    Canvas& canvas;
    const RenderControl& control;
    // Param index of each group's first param, and the number of params last.
    // A group is the params that fall into one pixel column, in order.
    std::vector<std::size_t> groups;
    // The first failure in sweep order, as column_index << 32 | row_index.
    std::atomic<std::uint64_t> first_failure{no_failure};
    // Orbits marked as overflowed, with OverflowHandling::mark.
    std::atomic<std::uint64_t> overflowed_orbits{0};
    tbb::task_group_context* context = nullptr;
    const lanes::Kernel* kernel = nullptr;  // null: every orbit row by row

    static constexpr std::uint64_t no_failure = ~std::uint64_t{0};

    // with_lanes: the orbits may be computed in SIMD lanes (control.lanes decides).
    RenderJob(const View& v, const std::vector<std::int16_t>& columns, Canvas& c, const RenderControl& rc,
              bool with_lanes);

    void record_failure(std::size_t column_index, std::size_t row_index);
    std::size_t failed_column() const
    {
        return static_cast<std::size_t>(first_failure.load(std::memory_order_relaxed) >> 32);
    }
    bool cancelled() const { return context->is_group_execution_cancelled(); }
};

// Checks the canvas, splits the work over ranges of groups and calls
// range(g0, g1) for each on the workers: an outcome that is complete,
// cancelled, or failed for a canvas of the wrong size; the caller adds an
// orbit's failure and the label.
RenderOutcome run_render_job(RenderJob& job, std::size_t params, std::size_t starts,
                             const std::function<void(std::size_t, std::size_t)>& range);

// x as a Real48, for the number types that hold one (a type that cannot
// overflow gives zero: it never reports where an orbit overflowed).
template <class N>
Real48 real48_of(const N& x)
{
    if constexpr (requires { x.to_real48(); })
        return x.to_real48();
    else
        return Real48{};
}

// The one driver: runs the columns of a grid on the workers. rows_and_starts
// holds the pixel rows, and the starts as Real48 for the lanes where
// with_lanes; failure_at(column, row) gives the values an orbit overflowed
// at; label() the text of the last param, or nothing where none is drawn.
template <class A, class FailureAt, class Label>
RenderOutcome render_grid(const View& view, const std::vector<typename A::Number>& params,
                          const std::vector<std::int16_t>& columns, const std::vector<typename A::Number>& starts,
                          const ViewGrid& rows_and_starts, bool with_lanes, Canvas& canvas,
                          const RenderControl& control, const FailureAt& failure_at, const Label& label)
{
    RenderJob job(view, columns, canvas, control, ColumnSweeper<A>::has_lanes && with_lanes);
    const auto range = [&](std::size_t first_group, std::size_t end_group) {
        ColumnSweeper<A> sweeper(view, rows_and_starts, starts, canvas, job.kernel, control.overflow, control.values);
        struct CountOnExit {
            const ColumnSweeper<A>& sweeper;
            std::atomic<std::uint64_t>& total;
            ~CountOnExit() { total.fetch_add(sweeper.overflowed_orbits(), std::memory_order_relaxed); }
        } count_on_exit{sweeper, job.overflowed_orbits};
        const std::optional<std::size_t> failed = sweep_groups(
            sweeper, params, columns, job.groups, first_group, end_group, 0,
            [&](std::size_t g) {
                // an earlier column failed: nothing later counts
                return !job.cancelled() && job.groups[g] <= job.failed_column();
            },
            [&](std::size_t g) {
                if (control.columns_done != nullptr)
                    control.columns_done->fetch_add(job.groups[g + 1] - job.groups[g], std::memory_order_relaxed);
                const int pixel_column = columns[job.groups[g]];
                if (control.on_column_done && pixel_column >= 0 && pixel_column < canvas.width())
                    control.on_column_done(pixel_column);
            });
        if (failed)
            job.record_failure(*failed, sweeper.row_index());
    };
    RenderOutcome outcome = run_render_job(job, params.size(), starts.size(), range);
    if (const std::uint64_t key = job.first_failure.load(); key != RenderJob::no_failure) {
        const auto column = static_cast<std::size_t>(key >> 32);
        const auto row = static_cast<std::size_t>(key & 0xFFFFFFFF);
        outcome.overflow = failure_at(column, row);
    }
    if (outcome.status != RenderStatus::complete)
        return outcome;
    if (outcome.overflow) {
        outcome.status = RenderStatus::failed;
        outcome.error = orbit_overflow_line(*outcome.overflow);
        return outcome;
    }
    if (view.label && control.values == PixelValues::colours) {
        if (const std::optional<LabelText> text = label())
            draw_label(view, *text, canvas);
    }
    return outcome;
}

// The view's Real48 grid, each value converted into A's numbers.
template <class A>
RenderOutcome render_real48_grid(const View& view, const ViewGrid& grid, Canvas& canvas, const RenderControl& control)
{
    return render_grid<A>(
        view, numbers_of<A>(grid.params), grid.columns, numbers_of<A>(grid.starts), grid, true, canvas, control,
        [&](std::size_t c, std::size_t r) {
            return OrbitFailure{c, r, grid.params[c], grid.starts[r]};
        },
        [&] { return std::optional<LabelText>(format_real48(grid.params.back(), label_width)); });
}

// The whole loop in A (peer_grid), with no label: the strip keeps what the orbits drew.
template <class A>
RenderOutcome render_own_grid(const View& view, Canvas& canvas, const RenderControl& control)
{
    const auto peer = peer_grid<A>(view);
    if (!peer) {
        RenderOutcome outcome;
        outcome.status = RenderStatus::failed;
        outcome.error = std::string("the ") + A::name + " loops do not end within the picture";
        return outcome;
    }
    return render_grid<A>(
        view, peer->params, peer->columns, peer->starts, peer->grid, false, canvas, control,
        [&](std::size_t c, std::size_t r) {
            return OrbitFailure{c, r, real48_of(peer->params[c]), real48_of(peer->starts[r])};
        },
        [] { return std::optional<LabelText>(); });
}

}  // namespace detail

template <class Arithmetic>
RenderOutcome render_view(const View& view, const ViewGrid& grid, Canvas& canvas, const RenderControl& control)
{
    return detail::render_real48_grid<Arithmetic>(view, grid, canvas, control);
}

template <class Arithmetic>
RenderOutcome render_view(const View& view, OwnLoop, Canvas& canvas, const RenderControl& control)
{
    return detail::render_own_grid<Arithmetic>(view, canvas, control);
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
    return detail::render_real48_grid<Arithmetic>(view, *grid.value, canvas, control);
}

}  // namespace pd
