#pragma once

// The kernels of this build, fastest first, named once: PD_KERNEL_TABLE(entry)
// applies entry to each kernel's name. Kernel NAME is one descriptor,
// lanes::NAME_kernel (its lane operations, real48/lanes_*.cpp), with the
// orbits of a sweep column in it, sweep_lanes::NAME_orbits
// (sweep/lane_orbits_*.cpp, sweep/orbits_row_by_row.cpp). The last one runs
// on any CPU.
//
// Included only where the kernels are compiled and listed (real48/, sweep/),
// which define PD_X86_KERNELS where the x86-64 kernels are built. The
// WebAssembly build for SIMD128 (-msimd128) has its two kernels.
#if PD_X86_KERNELS
#define PD_KERNEL_TABLE(entry) entry(avx512) entry(avx2_fma) entry(avx2) entry(scalar_fma) entry(scalar)
#elif defined(__wasm_simd128__)
#define PD_KERNEL_TABLE(entry) entry(wasm_f64x2) entry(wasm_simd128) entry(scalar)
#else
#define PD_KERNEL_TABLE(entry) entry(scalar)
#endif
