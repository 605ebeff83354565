#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The Real48 operations on many independent operands at once, in SIMD lanes.
//
// Every result is bit for bit the result of the scalar operation of
// real48.h on the same operands: the alignment that discards bits before a
// subtraction, the 41-place rule, underflow to zero without an error and the
// rounding at the guard byte's top bit all happen in every lane. What a lane
// cannot do is stop the program: where the scalar operation would raise
// run-time error 205, the lane reports an overflow instead, and the caller
// repeats that work with the scalar operations, which raise the error from
// the caller's own call site.
//
// Operands and results are Real48Bits images: the 48-bit image in the low
// bits of a 64-bit integer (Real48Bits::image()). Bits above 47 of an operand
// are ignored.
//
// One kernel per instruction set, all from the same lane algorithm
// (lane_algorithm.h), compiled for its target with a GCC target region;
// none needs the build machine's instruction set, so one binary runs on any
// x86-64 and picks the fastest kernel its CPU has.
namespace pd::lanes {

// The instruction sets there are kernels for, fastest first.
enum class Isa { avx512, avx2, scalar };

// A set of lane operations for one instruction set.
struct Kernel {
    Isa isa;
    std::string_view name;          // "avx512", "avx2", "scalar"
    std::string_view requires_isa;  // the CPU features it needs, as GCC names them
    std::size_t width;              // operands per vector
    bool (*supported)();            // whether this CPU (and its OS) can run it

    // result[i] = x[i] op y[i] for i in [0, n). Where the operation
    // overflows, overflow[i] is 1 and result[i] is 0, else overflow[i] is 0.
    // Returns whether any element overflowed. The arrays may not overlap,
    // except that result may be x or y.
    bool (*add)(const std::uint64_t* x, const std::uint64_t* y, std::uint64_t* result, std::uint8_t* overflow,
                std::size_t n);
    bool (*subtract)(const std::uint64_t* x, const std::uint64_t* y, std::uint64_t* result, std::uint8_t* overflow,
                     std::size_t n);
    bool (*multiply)(const std::uint64_t* x, const std::uint64_t* y, std::uint64_t* result, std::uint8_t* overflow,
                     std::size_t n);
};

// Every kernel compiled in, fastest first; supported or not.
std::span<const Kernel* const> all_kernels();

// The fastest kernel this CPU supports.
const Kernel& best_kernel();

// The instruction-set features the kernels look at that this CPU has, as GCC
// names them: "avx2 bmi2", say.
std::string_view cpu_features();

// The kernel of that name, or nullptr.
const Kernel* find_kernel(std::string_view name);

// The kernel called `name` when this CPU can run it. Otherwise nullptr,
// and `error` holds one line that starts with origin=name (origin being
// where the name came from: "PD_KERNEL", "--kernel") and says why: no such
// kernel, or the features the CPU lacks. Unprintable bytes of the name are
// shown as \xNN, and a long name is cut.
const Kernel* usable_kernel(std::string_view name, std::string_view origin, std::string& error);

// For tests, benchmarks and tools: the kernel named by the environment
// variable PD_KERNEL ("avx512", "avx2" or "scalar"), or the best one when it
// is unset or empty; nullptr with the line in `error` as above. The programs
// themselves do not read it: they always run the best kernel.
const Kernel* kernel_named_by_environment(std::string& error);

// The same, ending the process with the line on standard error and exit
// code 2 where there is no usable kernel.
const Kernel& kernel_from_environment();
const Kernel& kernel_by_name_or_exit(std::string_view name, std::string_view origin);

}  // namespace pd::lanes
