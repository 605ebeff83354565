// The orbits of a column in two f64 lanes of WebAssembly SIMD128.

#include "real48/bits.h"
#include "sweep/lane_orbits.h"

#include <wasm_simd128.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "real48/lane_algorithm.h"
#include "real48/lane_double_algorithm.h"
#include "real48/lane_type_wasm_simd128.h"
#include "real48/lane_type_wasm_f64x2.h"
#include "sweep/lane_orbit_algorithm.h"
#include "sweep/lane_double_orbit_algorithm.h"

namespace pd::sweep_lanes {

namespace {

using A = lanes::wasm_f64x2::Lanes;
constexpr int vectors = 2;  // side by side

}  // namespace

const OrbitKernel wasm_f64x2_orbits{A::width * vectors, &double_algorithm::compute_orbits<A, vectors>, true};

}  // namespace pd::sweep_lanes
