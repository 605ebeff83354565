// The Real48 operations in two f64 lanes of WebAssembly SIMD128
// (lane_double_algorithm.h): the first kernel of the module built with
// -msimd128, which needs no feature check (see lanes_wasm_simd128.cpp).

#include "real48/bits.h"
#include "real48/lane_kernels.h"

#include <wasm_simd128.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "real48/lane_algorithm.h"
#include "real48/lane_double_algorithm.h"
#include "real48/lane_type_wasm_simd128.h"
#include "real48/lane_type_wasm_f64x2.h"

namespace pd::lanes {

const Kernel wasm_f64x2_kernel = double_algorithm::kernel_of<wasm_f64x2::Lanes>("wasm_f64x2", {});

}  // namespace pd::lanes
