// The lane algorithm in eight 64-bit lanes of AVX-512. The 52-bit multiplier
// (IFMA) gives the 80-bit product in two instructions, the leading-zero count
// (CD) the normalising shift in one, and comparisons write mask registers.

#include "real48/bits.h"
#include "real48/lane_kernels.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// The target region: every function defined from here to its end is
// compiled for avx512f, avx512vl, avx512cd, avx512ifma.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512cd,avx512ifma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512cd,avx512ifma")
#endif
// g++ 12 takes the deliberately undefined first operand inside the AVX-512
// intrinsics' own headers (`__m512i __Y = __Y;`) for a variable that may be
// used uninitialised once they are inlined.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"

#include "real48/lane_algorithm.h"
#include "real48/lane_type_avx512.h"

#pragma GCC diagnostic pop
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace pd::lanes::detail {

namespace {

using A = avx512::Lanes;

bool supported()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512ifma");
}

}  // namespace

const Kernel avx512_kernel {
    .isa = Isa::avx512,
    .name = "avx512",
    .requires_isa = "avx512f avx512vl avx512cd avx512ifma",
    .width = A::width,
    .supported = &supported,
    .add = &algorithm::apply<A, &algorithm::add<A>>,
    .subtract = &algorithm::apply<A, &algorithm::subtract<A>>,
    .multiply = &algorithm::apply<A, &algorithm::multiply<A>>,
};

}  // namespace pd::lanes::detail
