#pragma once

#include "checked/checked.h"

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

// A CPU feature a kernel needs, as GCC names it, and whether this CPU (and
// its OS) has it.
struct CpuFeature {
    std::string_view name;
    bool (*present)();
};

// A set of lane operations for one instruction set: the descriptor that the
// choice of kernel, its refusal line and the tests read. Its target region
// reads the same feature list (real48/instruction_sets.h).
struct Kernel {
    std::string_view name;              // "avx512", "avx2_fma", "scalar", ...
    std::span<const CpuFeature> needs;  // none for the kernel that runs anywhere
    std::size_t width;                  // operands per vector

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

    // Whether this CPU has every feature the kernel needs.
    bool supported() const;
    // The features it needs, separated by spaces: "avx512f avx512vl ...".
    std::string feature_names() const;
};

// Every kernel compiled in, fastest first; supported or not.
std::span<const Kernel* const> all_kernels();

// The fastest kernel this CPU supports.
const Kernel& best_kernel();

// The features the kernels need that this CPU has, separated by spaces:
// "avx2", say.
std::string_view cpu_features();

// The kernel of that name, or nullptr.
const Kernel* find_kernel(std::string_view name);

// The kernel called `name` when this CPU can run it. Otherwise one line
// that starts with origin=name (origin being where the name came from:
// "PD_KERNEL", "--kernel") and says why: no such kernel, or the features the
// CPU lacks. Unprintable bytes of the name are shown as \xNN, and a long
// name is cut.
Checked<const Kernel*> usable_kernel(std::string_view name, std::string_view origin);

}  // namespace pd::lanes
