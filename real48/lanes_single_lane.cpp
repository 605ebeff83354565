// The lane algorithm in a single lane of plain 64-bit integer arithmetic:
// the "scalar" kernel, which runs on any CPU, and the model the other lane
// types follow. (The sweep's orbits for this kernel do not use it: they run
// row by row with the Real48 operations themselves, see
// sweep/orbits_row_by_row.cpp.)

#include "real48/bits.h"
#include "real48/lane_kernels.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "real48/lane_algorithm.h"
#include "real48/lane_type_single_lane.h"

namespace pd::lanes {

const Kernel scalar_kernel = algorithm::kernel_of<single_lane::Lanes>("scalar", {});

}  // namespace pd::lanes
