#pragma once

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

// Implementation details follow.

namespace detail {

// The values a loop takes in A, or nothing when it runs on past limit.
template <class A>
std::optional<std::vector<typename A::Number>> walk_in(Real48 first, Real48 step, Real48 end, EndTest test,
                                                       std::size_t limit)
{
    using N = typename A::Number;
    std::vector<N> values;
    N x = A::from_real48(first);
    const N s = A::from_real48(step);
    const N e = A::from_real48(end);
    do {
        values.push_back(x);
        x = A::add(x, s);
    } while (!A::passes(x, e, test) && values.size() <= limit);
    if (values.size() > limit)
        return std::nullopt;
    return values;
}

// round(base - (value - origin) * scale), or without base round((value -
// origin) * scale), in A; anything outside 0..size - 1 becomes -1 below and
// size above, which the sweeper does not draw.
template <class A>
std::int16_t pixel_in(const typename A::Number& value, const typename A::Number& origin,
                      const typename A::Number& scale, const typename A::Number* base, int size)
{
    const auto u = A::multiply(A::subtract(value, origin), scale);
    const std::int32_t p = A::round(base != nullptr ? A::subtract(*base, u) : u);
    return static_cast<std::int16_t>(p < 0 ? -1 : p >= size ? size : p);
}

}  // namespace detail

template <class A>
RenderOutcome render_view_in(const View& view, Canvas& canvas, const RenderControl& control)
{
    using N = typename A::Number;
    const SweepVariant& v = view.variant;
    RenderOutcome outcome;
    // The Real48 loops end within width + 2 and height + 2 steps; a type
    // with more precision comes as close to the bound or closer.
    const auto params = detail::walk_in<A>(v.param_first, v.param_step, v.param_end, v.param_end_test,
                                           2 * static_cast<std::size_t>(view.width) + 16);
    const auto starts = detail::walk_in<A>(v.start_first, v.start_step, v.start_end, v.start_end_test,
                                           2 * static_cast<std::size_t>(view.height) + 16);
    if (!params || !starts || canvas.width() != view.width || canvas.height() != view.height) {
        outcome.status = RenderStatus::failed;
        outcome.error = std::string("the ") + A::name + " loops do not end within the picture";
        return outcome;
    }
    outcome.columns = params->size();
    outcome.rows = starts->size();

    const N column_origin = A::from_real48(v.column_origin);
    const N column_scale = A::from_real48(v.column_scale);
    const N row_origin = A::from_real48(v.row_origin);
    const N row_scale = A::from_real48(v.row_scale);
    const N row_base = A::from_real48(view.row_base);
    std::vector<std::int16_t> columns;
    for (const N& p : *params)
        columns.push_back(detail::pixel_in<A>(p, column_origin, column_scale, nullptr, view.width));
    ViewGrid grid;  // the sweeper reads the rows only
    for (const N& s : *starts)
        grid.rows.push_back(detail::pixel_in<A>(s, row_origin, row_scale, &row_base, view.height));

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
                pd::detail::ColumnSweeper<A> sweeper(view, grid, *starts, canvas);
                std::size_t i = groups[r.begin()];
                if (i > 0)
                    sweeper.seed((*params)[i - 1]);
                for (std::size_t g = r.begin(); g < r.end(); ++g) {
                    if (context.is_group_execution_cancelled())
                        return;
                    for (; i < groups[g + 1]; ++i)
                        sweeper.sweep((*params)[i], columns[i]);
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
