// Opens a target region: every function defined from here to
// real48/target_region_end.h is compiled for the CPU features of the list
// that PD_TARGET_FEATURES names (one of real48/instruction_sets.h):
//
//     #define PD_TARGET_FEATURES PD_AVX512_FEATURES
//     #include "real48/target_region.h"
//
// Include the headers the region's code relies on (<immintrin.h> among them)
// before it, and only the lane algorithm's headers inside it
// (lane_algorithm.h says why). No include guard: each kernel file opens its
// region once.

#include "real48/instruction_sets.h"

#if defined(PD_TARGET_REGION_OPEN)
#error "a target region is already open"
#endif
#if !defined(PD_TARGET_FEATURES)
#error "PD_TARGET_FEATURES names no feature list"
#endif
#define PD_TARGET_REGION_OPEN

#define PD_TARGET_PRAGMA_(text) _Pragma(#text)
#define PD_TARGET_PRAGMA(text) PD_TARGET_PRAGMA_(text)
#define PD_TARGET_TEXT_(...) #__VA_ARGS__
#define PD_TARGET_TEXT(...) PD_TARGET_TEXT_(__VA_ARGS__)
#define PD_TARGET_NAME(f) f
#define PD_TARGET_NEXT_NAME(f) , f
#define PD_TARGET_QUOTED(f) #f
#define PD_TARGET_NEXT_QUOTED(f) , #f

#if defined(__clang__)
// One attribute with every feature in one string, "a ,b ,c".
PD_TARGET_PRAGMA(clang attribute push(
    __attribute__((target(PD_TARGET_TEXT(PD_TARGET_FEATURES(PD_TARGET_NAME, PD_TARGET_NEXT_NAME))))),
    apply_to = function))
#else
// One string per feature: target("a", "b", "c").
#pragma GCC push_options
PD_TARGET_PRAGMA(GCC target(PD_TARGET_FEATURES(PD_TARGET_QUOTED, PD_TARGET_NEXT_QUOTED)))
#endif
// g++ 12 takes the deliberately undefined first operand inside the AVX-512
// intrinsics' own headers (`__m512i __Y = __Y;`) for a variable that may be
// used uninitialised once they are inlined.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
