// The lane algorithm in eight 64-bit lanes of AVX-512. The 52-bit multiplier
// (IFMA) gives the 80-bit product in two instructions, the leading-zero count
// (CD) the normalising shift in one, and comparisons write mask registers.

#include "real48/bits.h"
#include "real48/lane_kernels.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "real48/target_region_avx512.h"

#include "real48/lane_algorithm.h"
#include "real48/lane_type_avx512.h"

#include "real48/target_region_end.h"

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
