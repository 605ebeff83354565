#pragma once

#include "views/orbit_table.h"

#include <string>

// A grid point's orbit table as CSV, for `sweep-render --orbit --csv` (its
// JSON is the pixel's explanation, views/pixel_explanation.h).
namespace pd {

// The same table as CSV: a header line, then one line per k with the
// Real48 element's words and decimal text, double's element, and the side
// of x_0 each lies on (-1, 0 or 1); an overflowed element has no words and
// no side, and "overflowed" as its text.
//   k,real48,real48_text,double,real48_side,double_side
std::string orbit_csv(const OrbitTable& table);

}  // namespace pd
