#pragma once

#include "real48/kernel_table.h"
#include "real48/lanes.h"

// The kernels of the table, one per translation unit (real48/lanes_*.cpp),
// each compiled for its own target: lanes::avx2_kernel and so on.
namespace pd::lanes {

#define PD_DECLARE_KERNEL(name) extern const Kernel name##_kernel;
PD_KERNEL_TABLE(PD_DECLARE_KERNEL)
#undef PD_DECLARE_KERNEL

}  // namespace pd::lanes
