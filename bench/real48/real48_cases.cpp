// Benchmark cases for the Real48 operations, two per operation:
//   chain       each operation takes the previous result: latency;
//   throughput  independent operations over a pre-generated sample.
// With KeepRunningBatch one benchmark iteration is one operation, so the
// reported time is nanoseconds per operation.
//
// The cases register themselves; this file carries no main() and can be
// linked into any benchmark executable.

#include "real48/lanes.h"
#include "real48/real48.h"
#include "real48/real48_bits.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace pd {
namespace {

constexpr std::size_t sample_size = 4096;
constexpr Real48 one = Real48::from_words(0x0081, 0x0000, 0x0000);

// A value from sign, biased exponent and 39 fraction bits.
Real48 make(bool negative, int exponent, std::uint64_t fraction)
{
    const std::uint64_t f = fraction & ((std::uint64_t{1} << 39) - 1);
    return Real48::from_words(static_cast<std::uint16_t>(exponent | (f & 0xFF) << 8),
                              static_cast<std::uint16_t>(f >> 8),
                              static_cast<std::uint16_t>(f >> 24 | (negative ? 0x8000u : 0u)));
}

// Magnitudes from 2^-20 to 2, random signs; each value appears once with each
// sign, so a running sum over the sample wanders but comes back.
std::vector<Real48> balanced_addends()
{
    std::mt19937_64 rng(1);
    std::vector<Real48> v;
    for (std::size_t i = 0; i < sample_size / 2; ++i) {
        const Real48 a = make(false, 109 + static_cast<int>(rng() % 21), rng());
        v.push_back(a);
        v.push_back(a.negated());
    }
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

// Factors from 1/2 to 2, each next to its reciprocal somewhere in the
// sample, so a running product stays within a few powers of two.
std::vector<Real48> balanced_factors()
{
    std::mt19937_64 rng(2);
    std::vector<Real48> v;
    for (std::size_t i = 0; i < sample_size / 2; ++i) {
        const Real48 f = make(rng() % 2 == 0, 128 + static_cast<int>(rng() % 2), rng());
        v.push_back(f);
        v.push_back(divide(one, f));
    }
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

struct Pair {
    Real48 x, y;
};

// Operand pairs of the sweep's kind: magnitudes 2^-10 to 2^10, exponents at
// most 12 apart, random signs.
std::vector<Pair> operand_pairs()
{
    std::mt19937_64 rng(3);
    std::vector<Pair> v;
    for (std::size_t i = 0; i < sample_size; ++i) {
        const int e = 119 + static_cast<int>(rng() % 21);
        const int d = static_cast<int>(rng() % 25) - 12;
        v.push_back({make(rng() % 2 == 0, e, rng()), make(rng() % 2 == 0, std::clamp(e + d, 1, 255), rng())});
    }
    return v;
}

// Keeps x alive without letting the compiler treat it as changed: the
// read-write form of DoNotOptimize hands GCC a six-byte object in a
// register and the value that comes back is garbage.
void keep(const Real48& x) { benchmark::DoNotOptimize(x); }

template <typename Operation>
void chain(benchmark::State& state, const std::vector<Real48>& sample, Operation operation)
{
    Real48 x = one;
    while (state.KeepRunningBatch(static_cast<benchmark::IterationCount>(sample.size()))) {
        for (const Real48 operand : sample)
            x = operation(x, operand);
        keep(x);
    }
    // The samples keep a chain near 1; a zero here means the chain was cut.
    if (x.is_zero())
        state.SkipWithError("the chain collapsed to zero");
    state.SetItemsProcessed(state.iterations());
}

template <typename Operation>
void throughput(benchmark::State& state, Operation operation)
{
    const std::vector<Pair> pairs = operand_pairs();
    while (state.KeepRunningBatch(static_cast<benchmark::IterationCount>(pairs.size())))
        for (const Pair& p : pairs)
            benchmark::DoNotOptimize(operation(p.x, p.y));
    state.SetItemsProcessed(state.iterations());
}

// Each operation as its callers write it, with the default call site.
constexpr auto add_op = [](Real48 x, Real48 y) { return add(x, y); };
constexpr auto subtract_op = [](Real48 x, Real48 y) { return subtract(x, y); };
constexpr auto multiply_op = [](Real48 x, Real48 y) { return multiply(x, y); };
constexpr auto divide_op = [](Real48 x, Real48 y) { return divide(x, y); };

void add_chain(benchmark::State& state) { chain(state, balanced_addends(), add_op); }
void subtract_chain(benchmark::State& state) { chain(state, balanced_addends(), subtract_op); }
void multiply_chain(benchmark::State& state) { chain(state, balanced_factors(), multiply_op); }
void add_throughput(benchmark::State& state) { throughput(state, add_op); }
void subtract_throughput(benchmark::State& state) { throughput(state, subtract_op); }
void multiply_throughput(benchmark::State& state) { throughput(state, multiply_op); }
void divide_throughput(benchmark::State& state) { throughput(state, divide_op); }

// The next element to look at depends on the previous comparison.
void compare_chain(benchmark::State& state)
{
    const std::vector<Pair> pairs = operand_pairs();
    const std::size_t mask = pairs.size() - 1;
    std::size_t i = 0;
    while (state.KeepRunningBatch(static_cast<benchmark::IterationCount>(pairs.size()))) {
        for (std::size_t n = 0; n < pairs.size(); ++n)
            i = (i + 1 + static_cast<std::size_t>(compare(pairs[i].x, pairs[i].y) < 0)) & mask;
        benchmark::DoNotOptimize(i);
    }
    state.SetItemsProcessed(state.iterations());
}

void compare_throughput(benchmark::State& state)
{
    const std::vector<Pair> pairs = operand_pairs();
    while (state.KeepRunningBatch(static_cast<benchmark::IterationCount>(pairs.size())))
        for (const Pair& p : pairs)
            benchmark::DoNotOptimize(compare(p.x, p.y) < 0);
    state.SetItemsProcessed(state.iterations());
}

void round_throughput(benchmark::State& state)
{
    const std::vector<Pair> pairs = operand_pairs();
    while (state.KeepRunningBatch(static_cast<benchmark::IterationCount>(pairs.size())))
        for (const Pair& p : pairs)
            benchmark::DoNotOptimize(round_to_int32(p.x));
    state.SetItemsProcessed(state.iterations());
}

// The same independent operations in the lanes of each kernel, over arrays of
// images: one call computes the whole sample.
using LaneOperation = bool (*)(const std::uint64_t*, const std::uint64_t*, std::uint64_t*, std::uint8_t*, std::size_t);

void lane_throughput(benchmark::State& state, const lanes::Kernel* kernel, LaneOperation lanes::Kernel::*operation)
{
    if (!kernel->supported()) {
        state.SkipWithError(("this CPU lacks " + kernel->feature_names()).c_str());
        return;
    }
    const std::vector<Pair> pairs = operand_pairs();
    std::vector<std::uint64_t> x, y, result(pairs.size());
    std::vector<std::uint8_t> overflow(pairs.size());
    for (const Pair& p : pairs) {
        x.push_back(Real48Bits(p.x).image());
        y.push_back(Real48Bits(p.y).image());
    }
    const LaneOperation run = kernel->*operation;
    while (state.KeepRunningBatch(static_cast<benchmark::IterationCount>(pairs.size()))) {
        benchmark::DoNotOptimize(run(x.data(), y.data(), result.data(), overflow.data(), pairs.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Real48Lanes/<operation>/<kernel>
[[maybe_unused]] const bool lane_cases_registered = [] {
    const std::pair<const char*, LaneOperation lanes::Kernel::*> operations[] = {
        {"add", &lanes::Kernel::add}, {"subtract", &lanes::Kernel::subtract}, {"multiply", &lanes::Kernel::multiply}};
    for (const auto& [name, operation] : operations)
        for (const lanes::Kernel* k : lanes::all_kernels())
            benchmark::RegisterBenchmark(("Real48Lanes/" + std::string(name) + "/" + std::string(k->name)).c_str(),
                                         lane_throughput, k, operation);
    return true;
}();

BENCHMARK(add_chain)->Name("Real48/add/chain");
BENCHMARK(add_throughput)->Name("Real48/add/throughput");
BENCHMARK(subtract_chain)->Name("Real48/subtract/chain");
BENCHMARK(subtract_throughput)->Name("Real48/subtract/throughput");
BENCHMARK(multiply_chain)->Name("Real48/multiply/chain");
BENCHMARK(multiply_throughput)->Name("Real48/multiply/throughput");
BENCHMARK(compare_chain)->Name("Real48/compare/chain");
BENCHMARK(compare_throughput)->Name("Real48/compare/throughput");
BENCHMARK(divide_throughput)->Name("Real48/divide/throughput");
BENCHMARK(round_throughput)->Name("Real48/round_to_int32/throughput");

}  // namespace
}  // namespace pd
