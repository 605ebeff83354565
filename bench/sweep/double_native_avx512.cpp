// double:native on a CPU with AVX-512 and fused multiply-add.

#define PD_TARGET_FEATURES PD_AVX512_FMA_FEATURES
#include "bench/sweep/double_native_region.h"

namespace pd::bench {

namespace {

constexpr lanes::CpuFeature needs[] = {PD_AVX512_FMA_FEATURES(PD_CPU_FEATURE, PD_NEXT_CPU_FEATURE)};

}  // namespace

const NativeDouble avx512_native_double {"avx512", needs, &run_native_double_sweep};

}  // namespace pd::bench
