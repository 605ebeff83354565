// Opens a target region for the AVX-512 kernels: every function defined from
// here to real48/target_region_end.h is compiled for avx512f, avx512vl,
// avx512cd and avx512ifma. Include the headers the region's code relies on
// (<immintrin.h> among them) before it, and only the lane algorithm's
// headers inside it (lane_algorithm.h says why). No include guard: each
// kernel file opens its region once.

#if defined(PD_TARGET_REGION_OPEN)
#error "a target region is already open"
#endif
#define PD_TARGET_REGION_OPEN

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512cd,avx512ifma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512cd,avx512ifma")
#endif
// g++ 12 takes the deliberately undefined first operand inside the AVX-512
// intrinsics' own headers (`__m512i __Y = __Y;`) for a variable that may be
// used uninitialised once they are inlined.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
