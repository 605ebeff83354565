// Views at large sizes on 1 to all cores, and the ways to write their PNG.
// The Time column is wall time; the main thread works in the arena too, so
// its CPU time, which sets the iteration count, follows the wall time.
//
//   BM_View/logwide_region/<W>x<H>/threads:<n>   render_view in Real48
//   BM_ViewPng/<filter>/level:<l>/<strategy>/threads:<n>   encode_png of the
//                                                 7680 x 4320 picture

#include "platform/png_encode.h"
#include "views/view_renderer.h"

#include <benchmark/benchmark.h>
#include <tbb/info.h>

#include <memory>
#include <string>

namespace pd::bench {
namespace {

// logwide's data region at any size.
View logwide_region(int width, int height)
{
    // The value is taken without asking ok(), so the texts here must stay ones that region_view
    // accepts: an empty optional must not be dereferenced.
    return *region_view(RegionText{MapKind::logistic, "-5", "7.8", "-1", "2", 8, 14}, {width, height}).value;
}

void bm_view(benchmark::State& state, int width, int height, int threads)
{
    // The view, its plan, the canvas and the arena are made once ahead of the loop, so the
    // measured time holds only clearing and rendering.
    const View view = logwide_region(width, height);
    const ViewGrid grid = *plan_view(view).value;
    Canvas canvas(width, height);
    // The limit counts the calling thread as well, since task_arena reserves one slot for it by
    // default.
    tbb::task_arena arena(threads);
    RenderControl control;
    control.arena = &arena;
    for (auto _ : state) {
        canvas.clear();
        const RenderOutcome outcome = render_view(view, grid, canvas, control);
        if (!outcome.ok())
            state.SkipWithError(outcome.error.c_str());
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
    // The size of the job rather than a rate: params times starts, the same in every iteration.
    state.counters["grid_points"] = static_cast<double>(grid.params.size() * grid.starts.size());
}

// Rendered on the first call and then shared by the PNG benchmarks. bm_png calls this ahead of its
// loop, so the rendering is not part of an encoding time.
const Canvas& big_picture()
{
    static const std::unique_ptr<Canvas> canvas = [] {
        auto c = std::make_unique<Canvas>(7680, 4320);
        (void)render_view(logwide_region(7680, 4320), *c);
        return c;
    }();
    return *canvas;
}

void bm_png(benchmark::State& state, PngEncoding encoding)
{
    const Canvas& canvas = big_picture();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto png = encode_png(canvas, encoding);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}

// Initialising this constant runs the lambda during static initialisation, which puts the
// benchmarks on the library's list before main runs them.
const bool registered = [] {
    const int all = tbb::info::default_concurrency();
    std::vector<int> thread_counts{1, 2, 4, 8};
    // With 16 cores the counts become 1, 2, 4, 8, 16; with 8 or fewer the list stays as it is, so
    // 8 is not there twice.
    if (all > 8)
        thread_counts.push_back(all);
    for (const auto& [w, h] : {std::pair{640, 480}, {1920, 1080}, {7680, 4320}})
        for (const int n : thread_counts) {
            const std::string name = "BM_View/logwide_region/" + std::to_string(w) + "x" + std::to_string(h)
                + "/threads:" + std::to_string(n);
            benchmark::RegisterBenchmark(name.c_str(), bm_view, w, h, n)->Unit(benchmark::kMillisecond);
        }

    const struct {
        const char* name;
        PngEncoding::Filter filter;
    } filters[]
        = {{"none", PngEncoding::Filter::none}, {"sub", PngEncoding::Filter::sub}, {"up", PngEncoding::Filter::up}};
    // Three filters, two levels, two strategies and two thread counts make 24 registrations.
    for (const auto& f : filters)
        for (const int level : {1, 6})
            for (const bool rle : {false, true})
                for (const int n : {1, all}) {
                    const std::string name = std::string("BM_ViewPng/") + f.name + "/level:" + std::to_string(level)
                        + (rle ? "/rle" : "/default") + "/threads:" + std::to_string(n);
                    PngEncoding e;
                    e.filter = f.filter;
                    e.level = level;
                    e.run_length = rle;
                    e.threads = n;
                    benchmark::RegisterBenchmark(name.c_str(), bm_png, e)->Unit(benchmark::kMillisecond);
                }
    return true;
}();

}  // namespace
}  // namespace pd::bench
