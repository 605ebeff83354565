// double:native on a CPU with AVX-512 and fused multiply-add.

#define PD_NATIVE_NAME avx512
#define PD_NATIVE_FEATURES PD_AVX512_FMA_FEATURES
#include "bench/sweep/double_native_region.h"
