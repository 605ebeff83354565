#pragma once

#include "sweep/variants.h"

#include <ostream>

namespace pd::variants {

// Test parameters print as the program's name.
inline void PrintTo(const NamedVariant& v, std::ostream* os) { *os << v.name; }

}  // namespace pd::variants
