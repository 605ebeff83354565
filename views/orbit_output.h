#pragma once

#include "views/orbit_table.h"

#include <nlohmann/json.hpp>

// A grid point's orbit table as data: the JSON object of
// `sweep-render --orbit --json` (and of the Python module's orbit()).
namespace pd {

// The table of the grid point whose pixel holds the place (param, start):
// of the view's grid points drawn there, the last in sweep order. One line
// where the view cannot be drawn or no grid point is drawn at the place.
Checked<OrbitTable> orbit_table_at(const View& view, Real48 param, Real48 start);

// {"param": WORDS, "start": WORDS, "orbit": [{"k", "real48", "real48_text",
// "double"}, ...], "first_disagreement": k or null}; an element that
// overflowed has "real48": null and "real48_text": "overflowed".
nlohmann::ordered_json orbit_json(const OrbitTable& table);

// The same table as CSV: a header line, then one line per k with the
// Real48 element's words and decimal text, double's element, and the side
// of x_0 each lies on (-1, 0 or 1); an overflowed element has no words and
// no side, and "overflowed" as its text.
//   k,real48,real48_text,double,real48_side,double_side
std::string orbit_csv(const OrbitTable& table);

}  // namespace pd
