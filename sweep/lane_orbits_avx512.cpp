// The orbits of a column in eight lanes of AVX-512.

#include "real48/bits.h"
#include "sweep/lane_orbits.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#define PD_TARGET_FEATURES PD_AVX512_FEATURES
#include "real48/target_region.h"

#include "real48/lane_algorithm.h"
#include "real48/lane_type_avx512.h"
#include "sweep/lane_orbit_algorithm.h"

#include "real48/target_region_end.h"

namespace pd::sweep_lanes {

namespace {

using A = lanes::avx512::Lanes;
constexpr int vectors = 3;  // side by side

}  // namespace

const OrbitKernel avx512_orbits{A::width * vectors, &algorithm::compute_orbits<A, vectors>};

}  // namespace pd::sweep_lanes
