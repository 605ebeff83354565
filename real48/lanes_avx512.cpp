// The lane algorithm in eight 64-bit lanes of AVX-512. The 52-bit multiplier
// (IFMA) gives the 80-bit product in two instructions, the leading-zero count
// (CD) the normalising shift in one, and comparisons write mask registers.

#include "real48/bits.h"
#include "real48/instruction_sets.h"
#include "real48/lane_kernels.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#define PD_TARGET_FEATURES PD_AVX512_FEATURES
#include "real48/target_region.h"

#include "real48/lane_algorithm.h"
#include "real48/lane_type_avx512.h"

#include "real48/target_region_end.h"

namespace pd::lanes {

namespace {

constexpr CpuFeature needs[] = {PD_AVX512_FEATURES(PD_CPU_FEATURE, PD_NEXT_CPU_FEATURE)};

}  // namespace

const Kernel avx512_kernel = algorithm::kernel_of<avx512::Lanes>("avx512", needs);

}  // namespace pd::lanes
