#pragma once

#include "views/peer_grid.h"
#include "views/render.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace pd::explorer {

// A view swept wholly in the number type of A, as a program written with
// that type would sweep it: param and start accumulated by A's additions from
// the view's constants (which every type holds exactly), each pixel mapped in
// A, the orbits and the crossing search in A. Where render_view keeps the
// Real48 grid and changes only the orbits, this is the whole loop in the
// other type, so its picture is the one that type's program would draw.
//
// The columns run in parallel over pixel columns as in render_view (a worker
// first computes the last orbit of the column before its first); the picture
// does not depend on the number of threads. A policy that cannot overflow
// (double, MPFR) is assumed; control's context cancels and on_column_done
// reports as for render_view.
template <class A>
RenderOutcome render_view_in(const View& view, Canvas& canvas, const RenderControl& control);

template <class A>
RenderOutcome render_view_in(const View& view, Canvas& canvas, const RenderControl& control)
{
    RenderOutcome outcome;
    const auto peer = peer_grid<A>(view);
    if (!peer || canvas.width() != view.width || canvas.height() != view.height) {
        outcome.status = RenderStatus::failed;
        outcome.error = std::string("the ") + A::name + " loops do not end within the picture";
        return outcome;
    }
    const auto& params = peer->params;
    const auto& columns = peer->columns;
    outcome.columns = params.size();
    outcome.rows = peer->starts.size();

    // Runs of params in one pixel column, split as render_view splits them.
    const std::vector<std::size_t> groups = pd::detail::column_groups(columns);

    tbb::task_group_context own_context;
    tbb::task_group_context& context = control.context != nullptr ? *control.context : own_context;
    tbb::task_arena arena(control.threads > 0 ? control.threads : int {tbb::task_arena::automatic});
    outcome.threads = arena.max_concurrency();
    arena.execute([&] {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, groups.size() - 1),
            [&](const tbb::blocked_range<std::size_t>& r) {
                pd::detail::ColumnSweeper<A> sweeper(view, peer->grid, peer->starts, canvas);
                std::size_t i = groups[r.begin()];
                if (i > 0)
                    sweeper.seed(params[i - 1]);
                for (std::size_t g = r.begin(); g < r.end(); ++g) {
                    if (context.is_group_execution_cancelled())
                        return;
                    for (; i < groups[g + 1]; ++i)
                        sweeper.sweep(params[i], columns[i]);
                    const int pixel_column = columns[groups[g]];
                    if (control.on_column_done && pixel_column >= 0 && pixel_column < view.width)
                        control.on_column_done(pixel_column);
                }
            },
            tbb::auto_partitioner(), context);
    });
    if (context.is_group_execution_cancelled())
        outcome.status = RenderStatus::cancelled;
    return outcome;
}

}  // namespace pd::explorer
