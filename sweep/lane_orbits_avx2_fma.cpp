// The orbits of a column in four double lanes of AVX2 with fused
// multiply-add.

#include "real48/bits.h"
#include "sweep/lane_orbits.h"

#include "real48/sse_rounding.h"

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#define PD_TARGET_FEATURES PD_AVX2_FMA_FEATURES
#include "real48/target_region.h"

#include "real48/lane_algorithm.h"
#include "real48/lane_double_algorithm.h"
#include "real48/lane_type_avx2.h"
#include "real48/lane_type_avx2_fma.h"
#include "sweep/lane_orbit_algorithm.h"
#include "sweep/lane_double_orbit_algorithm.h"

#include "real48/target_region_end.h"

namespace pd::sweep_lanes {

namespace {

using A = lanes::avx2_fma::Lanes;
constexpr int vectors = 3;  // side by side

}  // namespace

const OrbitKernel avx2_fma_orbits{A::width * vectors, &double_algorithm::compute_orbits<A, vectors>, true};

}  // namespace pd::sweep_lanes
