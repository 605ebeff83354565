#pragma once

#include "real48/lanes.h"

// The kernels, one per translation unit, each compiled for its own target.
namespace pd::lanes::detail {

extern const Kernel avx512_kernel;
extern const Kernel avx2_kernel;
extern const Kernel scalar_kernel;

}  // namespace pd::lanes::detail
