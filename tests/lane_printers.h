#pragma once

#include "real48/lanes.h"

#include <ostream>

namespace pd::lanes {

// Test parameters that are lane kernels print as the kernel's name.
inline void PrintTo(const Kernel* k, std::ostream* os) { *os << k->name; }

}  // namespace pd::lanes
