// The orbits of a column in four lanes of AVX2.

#include "real48/bits.h"
#include "sweep/lane_orbits.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// The target region: every function defined from here to its end is
// compiled for avx2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "real48/lane_algorithm.h"
#include "real48/lane_type_avx2.h"
#include "sweep/lane_orbit_algorithm.h"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace pd::sweep_lanes::detail {

namespace {

using A = lanes::avx2::Lanes;
constexpr int vectors = 3;  // side by side

}  // namespace

const OrbitKernel avx2_orbits {A::width * vectors, &algorithm::compute_orbits<A, vectors>};

}  // namespace pd::sweep_lanes::detail
