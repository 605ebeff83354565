// The Real48 operations in one double with fused multiply-add
// (lane_double_algorithm.h): the kernel for CPUs with FMA but without the
// vector kernels' instruction sets.

#include "real48/bits.h"
#include "real48/instruction_sets.h"
#include "real48/lane_kernels.h"

#include "real48/sse_rounding.h"

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#define PD_TARGET_FEATURES PD_FMA_FEATURES
#include "real48/target_region.h"

#include "real48/lane_algorithm.h"
#include "real48/lane_double_algorithm.h"
#include "real48/lane_type_single_lane.h"
#include "real48/lane_type_scalar_fma.h"

#include "real48/target_region_end.h"

namespace pd::lanes {

namespace {

constexpr CpuFeature needs[] = {PD_FMA_FEATURES(PD_CPU_FEATURE, PD_NEXT_CPU_FEATURE)};

}  // namespace

const Kernel scalar_fma_kernel = double_algorithm::kernel_of<scalar_fma::Lanes>("scalar_fma", needs);

}  // namespace pd::lanes
