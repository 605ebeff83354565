#pragma once

#include "platform/canvas.h"
#include "platform/palette.h"
#include "sweep/constants.h"
#include "sweep/checked_real48_arithmetic.h"
#include "views/column_sweeper.h"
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
struct OwnLoop {};
inline constexpr OwnLoop own_loop {};

template <class Arithmetic>
RenderOutcome render_view(const View& view, OwnLoop, Canvas& canvas, const RenderControl& control = {});

}  // namespace pd

// Implementation details follow.
#include "views/view_renderer_impl.h"
