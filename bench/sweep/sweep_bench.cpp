// Whole sweeps, timed side by side in four number types. Every case runs the
// same loop template (sweep/sweep_loop.h): real48 through the programs' own
// entry run_sweep, the peers through run_sweep_loop with their arithmetic.
//
//   BM_Sweep/<program>/<arithmetic>   one complete run of one program
//   BM_Sweep/all/<arithmetic>         the six programs one after the other
//
// A run is everything from start_graphics to exit_process on a CountingPlatform,
// which keeps the framebuffer and counts the pixels but never waits. The
// peers report how many of their put_pixel calls differ from the real48 run
// of the same program (position by position, plus the difference in length),
// worked out once outside the timed loop from recorded runs. Since one call
// more or less early in a run shifts every later position, they also report
// how many pixels of the final screen differ, which says how different the
// pictures look, and how many column labels differ, which says how far their
// param drifts from Real48's.
//
// Every case runs five times (unless --benchmark_repetitions says otherwise),
// so the aggregates give the median of five.

#include "bench/sweep/double_native.h"
#include "platform/recording/counting_platform.h"
#include "number_types/boost40_arithmetic.h"
#include "number_types/double_arithmetic.h"
#include "number_types/mpfr_arithmetic.h"
#include "real48/lanes.h"
#include "real48/run_time_error.h"
#include "sweep/column_orbits.h"
#include "sweep/sweep.h"
#include "sweep/sweep_loop.h"
#include "sweep/variants.h"
#include "command_line/kernel_choice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pd::bench {
namespace {

using SweepEntry = std::function<void(Platform&, const SweepVariant&)>;

// A peer's run, with run-time errors routed to the platform as run_sweep
// routes them (the six programs raise none).
template <class Arithmetic>
[[noreturn]] void run_peer_sweep(Platform& platform, const SweepVariant& variant)
{
    const ScopedRunTimeErrorHandler route_errors(exit_through(platform));
    run_sweep_loop<Arithmetic>(platform, variant);
}

struct Arithmetic {
    std::string name;
    SweepEntry run;
};

// The widest double:native this CPU runs, or nullptr: then double:native
// is the baseline double.
const NativeDouble* native_double()
{
    for (const NativeDouble* d : {&avx512_native_double, &avx2_native_double})
        if (d->supported())
            return d;
    return nullptr;
}

// real48 with the kernel the programs choose (or the one PD_KERNEL names),
// then real48 in each lane kernel the CPU has (real48:avx2 ...), then the
// peers.
constexpr std::size_t real48_index = 0;
const std::vector<Arithmetic>& arithmetics()
{
    static const std::vector<Arithmetic> list = [] {
        std::vector<Arithmetic> a;
        a.push_back({"real48", [](Platform& p, const SweepVariant& v) {
                         run_sweep(p, v, kernel_choice::kernel_from_environment());
                     }});
        for (const lanes::Kernel* k : lanes::all_kernels())
            if (k->supported())
                a.push_back({"real48:" + std::string(k->name),
                             [k](Platform& p, const SweepVariant& v) { run_sweep(p, v, *k); }});
        a.push_back({DoubleArithmetic::name, &run_peer_sweep<DoubleArithmetic>});
        a.push_back(
            {"double:native", native_double() != nullptr ? native_double()->run : &run_peer_sweep<DoubleArithmetic>});
        a.push_back({Mpfr40Arithmetic::name, &run_peer_sweep<Mpfr40Arithmetic>});
        a.push_back({Boost40Arithmetic::name, &run_peer_sweep<Boost40Arithmetic>});
        return a;
    }();
    return list;
}

constexpr std::size_t program_count = std::size(variants::all);

// Runs one program to its exit on platform; a run that does not end with
// exit code 0 is reported as an error.
bool run_to_exit(const SweepEntry& run, const SweepVariant& variant, CountingPlatform& platform)
{
    try {
        run(platform, variant);
    } catch (const CountingExit& exit) {
        return exit.code == 0;
    }
    return false;  // not reached: a sweep ends only through exit_process
}

// The put_pixel calls of one recorded run.
struct RecordedRun {
    bool completed = false;
    std::vector<PackedPixel> calls;
    std::uint64_t hash = 0;
    std::vector<std::uint8_t> screen;  // the framebuffer at the exit
    std::vector<std::string> labels;   // one per column
};

const RecordedRun& recorded_run(std::size_t arithmetic, std::size_t program)
{
    static std::vector<std::array<std::optional<RecordedRun>, program_count>> runs(arithmetics().size());
    auto& run = runs[arithmetic][program];
    if (!run) {
        auto platform = std::make_unique<CountingPlatform>(CountingPlatform::Record::calls);
        const bool completed = run_to_exit(arithmetics()[arithmetic].run, *variants::all[program].variant, *platform);
        const auto screen = platform->framebuffer().pixels();
        run = RecordedRun{completed, platform->put_pixels(), platform->put_pixel_hash(),
                          std::vector<std::uint8_t>(screen.begin(), screen.end()), platform->texts()};
    }
    return *run;
}

// programs: the indices into variants::all that one benchmark iteration runs.
void bm_sweep(benchmark::State& state, std::size_t arithmetic, std::vector<std::size_t> programs)
{
    std::uint64_t put_pixels = 0;
    std::uint64_t differing = 0;
    std::uint64_t differing_screen = 0;
    std::uint64_t differing_labels = 0;
    std::vector<std::uint64_t> hashes;
    for (const std::size_t p : programs) {
        const RecordedRun& run = recorded_run(arithmetic, p);
        const RecordedRun& reference = recorded_run(real48_index, p);
        if (!run.completed || !reference.completed) {
            state.SkipWithError("a sweep did not end with exit code 0");
            return;
        }
        put_pixels += run.calls.size();
        differing += count_differing(run.calls, reference.calls);
        for (std::size_t i = 0; i < run.screen.size(); ++i)
            differing_screen += run.screen[i] != reference.screen[i] ? 1 : 0;
        const std::size_t common = std::min(run.labels.size(), reference.labels.size());
        differing_labels += std::max(run.labels.size(), reference.labels.size()) - common;
        for (std::size_t i = 0; i < common; ++i)
            differing_labels += run.labels[i] != reference.labels[i] ? 1 : 0;
        hashes.push_back(run.hash);
    }

    const SweepEntry& entry = arithmetics()[arithmetic].run;
    for (auto _ : state) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            auto platform = std::make_unique<CountingPlatform>();
            const bool completed = run_to_exit(entry, *variants::all[programs[i]].variant, *platform);
            // Every timed run must be the run that was recorded.
            if (!completed || platform->put_pixel_hash() != hashes[i]) {
                state.SkipWithError("a timed sweep differed from its recorded run");
                return;
            }
            benchmark::DoNotOptimize(platform->put_pixel_hash());
        }
    }

    state.counters["put_pixels"] = static_cast<double>(put_pixels);
    if (arithmetics()[arithmetic].name.starts_with("real48:")) {
        // Every kernel must make real48's calls.
        if (differing != 0 || differing_screen != 0 || differing_labels != 0)
            state.SkipWithError("a lane kernel drew differently from real48");
    } else if (arithmetic != real48_index) {
        state.counters["differing_put_pixels"] = static_cast<double>(differing);
        state.counters["differing_screen_pixels"] = static_cast<double>(differing_screen);
        state.counters["differing_labels"] = static_cast<double>(differing_labels);
    }
}

// The orbits, signs and crossings of every column of a program, computed
// in a lane kernel column by column, without the row loop or a platform: the
// part of BM_Sweep/<program>/real48:<kernel> that the kernel does.
void bm_column_orbits(benchmark::State& state, const lanes::Kernel* kernel, const SweepVariant* variant)
{
    std::vector<Real48> starts;
    for (Real48 s = variant->start_first; !passes(compare(s, variant->start_end), variant->start_end_test);
         s = add(s, variant->start_step))
        starts.push_back(s);
    std::vector<Real48> params;
    for (Real48 p = variant->param_first; !passes(compare(p, variant->param_end), variant->param_end_test);
         p = add(p, variant->param_step))
        params.push_back(p);
    ColumnOrbits out;
    std::uint64_t rows = 0;
    for (auto _ : state) {
        for (const Real48 p : params) {
            if (!compute_column_orbits(*kernel, *variant, p, starts, out)) {
                state.SkipWithError("a column overflowed");
                return;
            }
            benchmark::DoNotOptimize(out.crossing(out.rows() - 1));
        }
        rows += params.size() * starts.size();
    }
    state.counters["ns_per_row"]
        = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void register_sweep_cases()
{
    auto add = [](const std::string& program, std::size_t arithmetic, const std::vector<std::size_t>& programs) {
        const std::string name = "BM_Sweep/" + program + "/" + arithmetics()[arithmetic].name;
        benchmark::RegisterBenchmark(name.c_str(), bm_sweep, arithmetic, programs)->Unit(benchmark::kMillisecond);
    };
    std::vector<std::size_t> everything;
    for (std::size_t p = 0; p < program_count; ++p) {
        everything.push_back(p);
        for (std::size_t a = 0; a < arithmetics().size(); ++a)
            add(variants::all[p].name, a, {p});
    }
    for (std::size_t a = 0; a < arithmetics().size(); ++a)
        add("all", a, everything);

    for (const auto& nv : variants::all)
        for (const lanes::Kernel* k : lanes::all_kernels())
            if (k->supported())
                benchmark::RegisterBenchmark(
                    ("BM_ColumnOrbits/" + std::string(nv.name) + "/" + std::string(k->name)).c_str(), bm_column_orbits,
                    k, nv.variant)
                    ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace pd::bench

int main(int argc, char** argv)
{
    pd::bench::register_sweep_cases();

    // The repetitions are a default flag rather than ->Repetitions(5), which
    // would append "/repeats:5" to every name.
    std::vector<char*> args(argv, argv + argc);
    std::string default_repetitions = "--benchmark_repetitions=5";
    const bool repetitions_given = std::any_of(args.begin(), args.end(), [](const char* arg) {
        return std::string_view(arg).starts_with("--benchmark_repetitions");
    });
    if (!repetitions_given)
        args.insert(args.begin() + 1, default_repetitions.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    benchmark::AddCustomContext("cpu_features", std::string(pd::lanes::cpu_features()));
    benchmark::AddCustomContext("real48_kernel", std::string(pd::kernel_choice::kernel_from_environment().name));
    benchmark::AddCustomContext("double_native",
                                pd::bench::native_double() != nullptr ? std::string(pd::bench::native_double()->name)
                                                                      : std::string("baseline (no AVX2 with FMA)"));
    std::string unavailable;
    for (const pd::lanes::Kernel* k : pd::lanes::all_kernels())
        if (!k->supported())
            unavailable
                += (unavailable.empty() ? "" : "; ") + std::string(k->name) + " (needs " + k->feature_names() + ")";
    if (!unavailable.empty())
        benchmark::AddCustomContext("kernels_not_run", unavailable);
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
