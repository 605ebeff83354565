// The lane algorithm in four 64-bit lanes of AVX2. The 80-bit product is put
// together from four 32 x 32-bit multiplies; the normalising shift is found by
// a binary search, AVX2 having no leading-zero count for its lanes.

#include "real48/bits.h"
#include "real48/instruction_sets.h"
#include "real48/lane_kernels.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#define PD_TARGET_FEATURES PD_AVX2_FEATURES
#include "real48/target_region.h"

#include "real48/lane_algorithm.h"
#include "real48/lane_type_avx2.h"

#include "real48/target_region_end.h"

namespace pd::lanes {

namespace {

constexpr CpuFeature needs[] = {PD_AVX2_FEATURES(PD_CPU_FEATURE, PD_NEXT_CPU_FEATURE)};

}  // namespace

const Kernel avx2_kernel = algorithm::kernel_of<avx2::Lanes>("avx2", needs);

}  // namespace pd::lanes
