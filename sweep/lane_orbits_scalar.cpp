// The orbits of a column in the portable lane type, one row after another.

#include "real48/bits.h"
#include "real48/compare.h"
#include "sweep/constants.h"
#include "sweep/lane_orbits.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "real48/lane_algorithm.h"
#include "real48/lane_type_scalar.h"
#include "sweep/lane_orbit_algorithm.h"

namespace pd::sweep_lanes::detail {

namespace {

using A = lanes::scalar::Lanes;
constexpr int vectors = 2;  // side by side

// The constants of the lane algorithm are those of the scalar sweep.
static_assert(algorithm::one_image == Real48Bits(one).image());
static_assert(algorithm::divergence_limit_key == pd::detail::magnitude_key(Real48Bits(divergence_limit)));

}  // namespace

const OrbitKernel scalar_orbits {A::width * vectors, &algorithm::compute_orbits<A, vectors>};

}  // namespace pd::sweep_lanes::detail
