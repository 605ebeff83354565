// The orbits of a column in two lanes of WebAssembly SIMD128.

#include "real48/bits.h"
#include "sweep/lane_orbits.h"

#include <wasm_simd128.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "real48/lane_algorithm.h"
#include "real48/lane_type_wasm_simd128.h"
#include "sweep/lane_orbit_algorithm.h"

namespace pd::sweep_lanes {

namespace {

using A = lanes::wasm_simd128::Lanes;
constexpr int vectors = 2;  // side by side; more gain nothing in V8

}  // namespace

const OrbitKernel wasm_simd128_orbits{A::width * vectors, &algorithm::compute_orbits<A, vectors>};

}  // namespace pd::sweep_lanes
