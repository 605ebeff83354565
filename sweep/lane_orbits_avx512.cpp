// The orbits of a column in eight lanes of AVX-512.

#include "real48/bits.h"
#include "sweep/lane_orbits.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// The target region: every function defined from here to its end is
// compiled for avx512f, avx512vl, avx512cd, avx512ifma.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512cd,avx512ifma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512cd,avx512ifma")
#endif
// See real48/lanes_avx512.cpp: g++ 12 misreads the intrinsics' undefined operands.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"

#include "real48/lane_algorithm.h"
#include "real48/lane_type_avx512.h"
#include "sweep/lane_orbit_algorithm.h"

#pragma GCC diagnostic pop
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace pd::sweep_lanes::detail {

namespace {

using A = lanes::avx512::Lanes;
constexpr int vectors = 2;  // side by side

}  // namespace

const OrbitKernel avx512_orbits {A::width * vectors, &algorithm::compute_orbits<A, vectors>};

}  // namespace pd::sweep_lanes::detail
