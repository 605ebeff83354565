// The Real48 operations in four double lanes of AVX2 with fused
// multiply-add (lane_double_algorithm.h): the exact product from one
// multiply and one fused multiply-subtract, the sums from one addition.

#include "real48/bits.h"
#include "real48/instruction_sets.h"
#include "real48/lane_kernels.h"

#include "real48/sse_rounding.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#define PD_TARGET_FEATURES PD_AVX2_FMA_FEATURES
#include "real48/target_region.h"

#include "real48/lane_algorithm.h"
#include "real48/lane_double_algorithm.h"
#include "real48/lane_type_avx2.h"
#include "real48/lane_type_avx2_fma.h"

#include "real48/target_region_end.h"

namespace pd::lanes {

namespace {

constexpr CpuFeature needs[] = {PD_AVX2_FMA_FEATURES(PD_CPU_FEATURE, PD_NEXT_CPU_FEATURE)};

}  // namespace

const Kernel avx2_fma_kernel = double_algorithm::kernel_of<avx2_fma::Lanes>("avx2_fma", needs);

}  // namespace pd::lanes
