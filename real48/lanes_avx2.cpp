// The lane algorithm in four 64-bit lanes of AVX2. The 80-bit product is put
// together from four 32 x 32-bit multiplies; the normalising shift is found by
// a binary search, AVX2 having no leading-zero count for its lanes.

#include "real48/bits.h"
#include "real48/lane_kernels.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "real48/target_region_avx2.h"

#include "real48/lane_algorithm.h"
#include "real48/lane_type_avx2.h"

#include "real48/target_region_end.h"

namespace pd::lanes::detail {

namespace {

using A = avx2::Lanes;

bool supported() { return __builtin_cpu_supports("avx2"); }

}  // namespace

const Kernel avx2_kernel {
    .isa = Isa::avx2,
    .name = "avx2",
    .requires_isa = "avx2",
    .width = A::width,
    .supported = &supported,
    .add = &algorithm::apply<A, &algorithm::add<A>>,
    .subtract = &algorithm::apply<A, &algorithm::subtract<A>>,
    .multiply = &algorithm::apply<A, &algorithm::multiply<A>>,
};

}  // namespace pd::lanes::detail
