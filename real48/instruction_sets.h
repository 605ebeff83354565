#pragma once

// The instruction sets the lane kernels are compiled for, each with the CPU
// features it needs as GCC names them, written here once: the kernels' target
// regions (real48/target_region.h), the kernels' CPU checks and their refusal
// lines (real48/lanes.h) all read them from these lists.
//
// A list is a macro of two arguments, first and then: it applies first to its
// first feature and then to each of the others, so that a user can put
// separators between them (the features as a string "a,b,c", say).
#define PD_AVX2_FEATURES(first, then) first(avx2)
#define PD_AVX512_FEATURES(first, then) first(avx512f) then(avx512vl) then(avx512cd) then(avx512ifma)

// A list's features as an array of lanes::CpuFeature, each with its CPU
// check: {PD_AVX2_FEATURES(PD_CPU_FEATURE, PD_NEXT_CPU_FEATURE)}.
// __builtin_cpu_supports takes its feature name as a literal only.
#define PD_CPU_FEATURE(f)                                                                                              \
    ::pd::lanes::CpuFeature                                                                                            \
    {                                                                                                                  \
#f, [] { return __builtin_cpu_supports(#f) != 0; }                                                             \
    }
#define PD_NEXT_CPU_FEATURE(f) , PD_CPU_FEATURE(f)

// The same with fused multiply-add, for code that uses floating point (the
// benchmarks' double compiled for the host).
#define PD_AVX2_FMA_FEATURES(first, then) PD_AVX2_FEATURES(first, then) then(fma)
#define PD_AVX512_FMA_FEATURES(first, then) PD_AVX512_FEATURES(first, then) then(fma)
// Fused multiply-add alone, for the kernel of one double lane.
#define PD_FMA_FEATURES(first, then) first(fma)
