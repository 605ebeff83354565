// double:native on a CPU with AVX2 and fused multiply-add.

#define PD_TARGET_FEATURES PD_AVX2_FMA_FEATURES
#include "bench/sweep/double_native_region.h"

namespace pd::bench {

namespace {

constexpr lanes::CpuFeature needs[] = {PD_AVX2_FMA_FEATURES(PD_CPU_FEATURE, PD_NEXT_CPU_FEATURE)};

}  // namespace

const NativeDouble avx2_native_double {"avx2", needs, &run_native_double_sweep};

}  // namespace pd::bench
