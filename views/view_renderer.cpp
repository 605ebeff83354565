/*
 * Sets up a render job and runs it over groups of columns in parallel with TBB. run_render_job
 * hands half-open ranges of group numbers to a callback that may run on several threads at once,
 * so shared results such as the overflow count are atomics in the job, read back after the loop
 * has ended. The arena and the cancellation context come from the caller's RenderControl or are
 * made for the one run.
 */
#include "views/view_renderer.h"

#include "sweep/constants.h"
#include "sweep/format.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace pd {

namespace detail {

RenderJob::RenderJob(const View& v, const std::vector<std::int16_t>& columns, Canvas& c, const RenderControl& rc,
                     bool with_lanes)
    : view(v), canvas(c), control(rc), groups(column_groups(columns))
{
    if (with_lanes && rc.lanes)
        kernel = rc.kernel != nullptr ? rc.kernel : &lanes::best_kernel();
}

// Keeps the smallest key, column in the high half and row in the low, whatever order the threads
// arrive in. Column 1, row 900 gives 4294968196 and beats column 2, row 5 with 8589934597. A
// failed exchange reloads seen, so the loop ends once a key as small or smaller is held.
void RenderJob::record_failure(std::size_t column_index, std::size_t row_index)
{
    const std::uint64_t key = static_cast<std::uint64_t>(column_index) << 32 | static_cast<std::uint64_t>(row_index);
    std::uint64_t seen = first_failure.load(std::memory_order_relaxed);
    while (key < seen && !first_failure.compare_exchange_weak(seen, key, std::memory_order_relaxed)) { }
}

RenderOutcome run_render_job(RenderJob& job, std::size_t params, std::size_t starts,
                             const std::function<void(std::size_t, std::size_t)>& range)
{
    RenderOutcome outcome;
    outcome.columns = params;
    outcome.rows = starts;
    if (job.canvas.width() != job.view.width || job.canvas.height() != job.view.height) {
        outcome.status = RenderStatus::failed;
        outcome.error = "the canvas is " + std::to_string(job.canvas.width()) + "x"
            + std::to_string(job.canvas.height()) + ", the view " + std::to_string(job.view.width) + "x"
            + std::to_string(job.view.height);
        return outcome;
    }

    tbb::task_group_context own_context;
    job.context = job.control.context != nullptr ? job.control.context : &own_context;
    std::optional<tbb::task_arena> own_arena;
    tbb::task_arena* arena = job.control.arena;
    if (arena == nullptr) {
        // A thread count of zero or less leaves the number to TBB.
        own_arena.emplace(job.control.threads > 0 ? job.control.threads : int{tbb::task_arena::automatic});
        arena = &*own_arena;
    }
    outcome.threads = arena->max_concurrency();
    outcome.kernel = job.kernel != nullptr ? std::string(job.kernel->name) : "row by row";

    // groups holds one entry more than there are groups, so it must not be empty: 0 - 1 would wrap
    // to a huge count.
    const std::size_t group_count = job.groups.size() - 1;
    arena->execute([&] {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, group_count),
            [&](const tbb::blocked_range<std::size_t>& r) { range(r.begin(), r.end()); }, tbb::auto_partitioner(),
            *job.context);
    });
    outcome.overflowed_orbits = job.overflowed_orbits.load();
    if (job.cancelled())
        outcome.status = RenderStatus::cancelled;
    job.context = nullptr;  // own_context goes now
    return outcome;
}

}  // namespace detail

}  // namespace pd
