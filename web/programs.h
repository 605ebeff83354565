#pragma once

#include <span>

#include "sweep/variants.h"

namespace pd::web {

// The programs a page can run, by name. The page runs the six; the test page
// (tests/web/) adds variants of its own.
std::span<const variants::NamedVariant> programs();

}  // namespace pd::web
