// double:native on a CPU with AVX2 and fused multiply-add.

#define PD_NATIVE_NAME avx2
#define PD_NATIVE_FEATURES PD_AVX2_FMA_FEATURES
#include "bench/sweep/double_native_region.h"
