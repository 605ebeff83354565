// period-explorer's rendering as the window runs it: the region view of a
// region at the diagram's size, rendered through the engine on every core
// with the per-column progress the window reads, in Real48 and in double;
// and how soon a render stops once the next gesture cancels it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "explorer/engine.h"
#include "explorer/region.h"

namespace pd::explorer {
namespace {

const Region& logwide() { return presets()[*preset_index("logwide")].region; }

// A whole render of logwide's region, as after a resize or a move. A peer
// number type's case also reports in how many pixels its picture differs
// from Real48's, the count the window's overlay shows.
void BM_ExplorerRender(benchmark::State& state, NumberType type)
{
    const Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const int workers = static_cast<int>(state.range(2));
    if (type != NumberType::real48) {
        Picture exact(logwide(), size, NumberType::real48);
        Picture peer(logwide(), size, type);
        render_picture(exact, workers);
        render_picture(peer, workers);
        std::uint64_t differing = 0;
        for (std::size_t i = 0; i < exact.pixels().size(); ++i)
            differing += exact.pixels()[i] != peer.pixels()[i] ? 1 : 0;
        state.counters["differing_pixels"] = static_cast<double>(differing);
    }
    int threads = 0;
    for (auto _ : state) {
        Picture picture(logwide(), size, type);
        render_picture(picture, workers);
        if (!picture.finished() || !picture.error().empty()) {
            state.SkipWithError("the render did not finish");
            return;
        }
        threads = picture.threads();
        benchmark::DoNotOptimize(picture.pixels().data());
    }
    state.counters["threads"] = threads;
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(size.width) * size.height,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// From cancel() to the render's return, with the render cancelled a few
// milliseconds after it began: what a gesture waits before its own render
// can start on the workers.
void BM_ExplorerCancel(benchmark::State& state)
{
    const Size size{1920, 1080};
    for (auto _ : state) {
        state.PauseTiming();
        auto picture = std::make_shared<Picture>(logwide(), size, NumberType::real48);
        std::chrono::steady_clock::time_point returned;
        std::thread worker([&] {
            render_picture(*picture, 0);
            returned = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto cancelled = std::chrono::steady_clock::now();
        picture->cancel();
        worker.join();
        state.ResumeTiming();
        state.SetIterationTime(std::chrono::duration<double>(returned - cancelled).count());
    }
}

BENCHMARK_CAPTURE(BM_ExplorerRender, real48, NumberType::real48)
    ->ArgNames({"width", "height", "threads"})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({640, 480, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExplorerRender, double, NumberType::binary64)
    ->ArgNames({"width", "height", "threads"})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExplorerRender, mpfr53, NumberType::mpfr53)
    ->ArgNames({"width", "height", "threads"})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ExplorerCancel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace pd::explorer

BENCHMARK_MAIN();
