#include "explorer/engine.h"

#include "bench/sweep/double_arithmetic.h"
#include "explorer/peer_sweep.h"
#include "views/render.h"

#ifdef PD_EXPLORER_MPFR
#include "bench/sweep/mpfr40_arithmetic.h"
#endif

#include <chrono>

namespace pd::explorer {
namespace {

// Renders the region view of the picture's region and size: exactly, in
// Real48, or wholly in a peer number type A, on `threads` workers (0: every
// core), reporting every finished pixel column; a cancelled render is left
// unfinished.
template <class A, bool exact>
void render_with(Rendering& rendering, int threads)
{
    const auto began = std::chrono::steady_clock::now();
    const Checked<View> view = view_of(rendering.region(), rendering.size());
    if (!view.ok()) {
        rendering.finish(view.error, {}, 0);
        return;
    }
    RenderControl control;
    control.threads = threads;
    control.context = &rendering.context();
    control.on_column_done = [&rendering](int x) { rendering.mark_ready(x); };
    RenderOutcome outcome;
    if constexpr (exact)
        outcome = render_view<A>(*view.value, rendering.canvas(), control);
    else
        outcome = render_view_in<A>(*view.value, rendering.canvas(), control);
    if (outcome.status == RenderStatus::cancelled || rendering.cancelled())
        return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    rendering.finish(outcome.ok() ? std::string() : outcome.error, elapsed, outcome.threads);
}

}  // namespace

Engine make_engine(int threads)
{
    Engine engine;
    engine.render = [threads](Rendering& rendering) {
        switch (rendering.type()) {
        case NumberType::real48:
            render_with<CheckedReal48Arithmetic, true>(rendering, threads);
            break;
        case NumberType::binary64:
            render_with<bench::DoubleArithmetic, false>(rendering, threads);
            break;
        case NumberType::mpfr53:
#ifdef PD_EXPLORER_MPFR
            render_with<bench::Mpfr53Arithmetic, false>(rendering, threads);
#else
            rendering.finish("this build has no MPFR", {}, 0);
#endif
            break;
        }
    };
    engine.save = save_picture_and_view;
    return engine;
}

}  // namespace pd::explorer
