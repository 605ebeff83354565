// The orbits of a column in one double lane with fused multiply-add, four
// rows side by side.

#include "real48/bits.h"
#include "sweep/lane_orbits.h"

#include "real48/sse_rounding.h"

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#define PD_TARGET_FEATURES PD_FMA_FEATURES
#include "real48/target_region.h"

#include "real48/lane_algorithm.h"
#include "real48/lane_double_algorithm.h"
#include "real48/lane_type_single_lane.h"
#include "real48/lane_type_scalar_fma.h"
#include "sweep/lane_orbit_algorithm.h"
#include "sweep/lane_double_orbit_algorithm.h"

#include "real48/target_region_end.h"

namespace pd::sweep_lanes {

namespace {

using A = lanes::scalar_fma::Lanes;
constexpr int rows = 4;  // side by side

}  // namespace

const OrbitKernel scalar_fma_orbits{A::width * rows, &double_algorithm::compute_orbits<A, rows>, true};

}  // namespace pd::sweep_lanes
