// The lane algorithm in two 64-bit lanes of WebAssembly SIMD128: the kernel
// of the module built with -msimd128. It needs no feature check: an engine
// without SIMD128 does not even compile a module that holds its
// instructions, and the page loads that module only where the engine
// validates a SIMD128 function.

#include "real48/bits.h"
#include "real48/lane_kernels.h"

#include <wasm_simd128.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "real48/lane_algorithm.h"
#include "real48/lane_type_wasm_simd128.h"

namespace pd::lanes {

const Kernel wasm_simd128_kernel = algorithm::kernel_of<wasm_simd128::Lanes>("wasm_simd128", {});

}  // namespace pd::lanes
