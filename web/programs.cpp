/*
 * Offers the whole variants table as the page's programs.
 */
#include "web/programs.h"

namespace pd::web {

// A view of the table, not a copy.
std::span<const variants::NamedVariant> programs() { return variants::all; }

}  // namespace pd::web
