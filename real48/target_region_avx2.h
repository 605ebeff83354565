// Opens a target region for AVX2: every function defined from here to
// real48/target_region_end.h is compiled for avx2. Include the headers the
// region's code relies on (<immintrin.h> among them) before it, and only the
// lane algorithm's headers inside it (lane_algorithm.h says why). No include
// guard: each kernel file opens its region once.

#if defined(PD_TARGET_REGION_OPEN)
#error "a target region is already open"
#endif
#define PD_TARGET_REGION_OPEN

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#pragma GCC diagnostic push
