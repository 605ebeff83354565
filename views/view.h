#pragma once

#include "checked/checked.h"
#include "real48/real48.h"
#include "sweep/variants.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pd {

// What is drawn and where: the sweep's constants and the screen they are
// drawn on. A program's picture is the view of its variant on a 640 x 480
// screen whose row_origin lies on row 400, with the label.
struct View {
    SweepVariant variant;
    int width = 640;
    int height = 480;
    Real48 row_base = Real48::from_words(0x0089, 0x0000, 0x4800);  // 400.0: the row row_origin maps to
    bool label = true;  // the last column's param at the bottom left, as the programs leave it
};

inline constexpr int max_view_side = 16384;

// Bit-for-bit equality of every constant.
bool same_view(const View& a, const View& b);

// The six programs as views, by program name.
View preset_view(const SweepVariant& variant);
std::optional<View> find_preset(std::string_view name);

// A picture's size in pixels.
struct Size {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

// A rectangle of either map's plane: param from a towards b, start from c
// towards d, with the iterations and divergence test of its orbits. Drawn on
// a W x H picture it is the view
//   param_first = a, param_step = (b - a) / W, column_origin = a, column_scale = W / (b - a),
//   start_first = c, start_step = (d - c) / H, row_origin = c, row_scale = H / (d - c),
//   row_base = H - 1 (start c on the bottom row, larger starts higher),
// both loops ending once their value is greater than b and d, every row's
// pixel mapped, no label. Every operation is one Real48 operation.
struct Region {
    MapKind map = MapKind::logistic;
    Real48 param_low, param_high;  // a, b
    Real48 start_low, start_high;  // c, d
    int iterations = 8;
    std::optional<std::uint8_t> divergence_colour = 14;  // nothing: no divergence test
};

// Bit-for-bit equality of every field (words, not values: regions are
// compared as what they are, the same constants or not).
bool same_region(const Region& a, const Region& b);

// The region a sweep variant covers: its first and end values, its map,
// iterations and divergence test.
Region variant_region(const SweepVariant& variant);

// The region's view at this size, or why it cannot be drawn (see plan_view).
Checked<View> region_view(const Region& region, Size size);

// The region whose view this is (every constant as region_view makes it),
// or nothing: a preset's view is none (its row_base, label and steps are
// the program's own).
std::optional<Region> region_of(const View& view);

// A region's view at another size: its bounds kept exactly, its steps and
// scales computed anew by the region formula; one line for a view that is
// no region's, or a region that cannot be drawn at that size.
Checked<View> resized_view(const View& view, int width, int height);

// The same from decimal texts for a, b, c and d, each read into the nearest Real48.
struct RegionText {
    MapKind map = MapKind::logistic;
    std::string param_low, param_high, start_low, start_high;
    int iterations = 8;
    std::optional<std::uint8_t> divergence_colour = 14;
};
Checked<View> region_view(const RegionText& region, Size size);

// Everything of a view that does not depend on the orbits, in Real48: the
// param of every column in sweep order with its pixel column, the start of
// every row with its pixel row. Pixel numbers outside the picture are kept;
// the renderer draws nothing there.
struct ViewGrid {
    std::vector<Real48> params;
    std::vector<std::int16_t> columns;
    std::vector<Real48> starts;
    std::vector<std::int16_t> rows;
};

// The grid, or the one line that says why the view cannot be drawn: a size
// outside 1..16384, iterations outside 2..20, a divergence colour above 15,
// a loop whose step does not advance its value, a loop that does not end
// within width + 2 columns or height + 2 rows, a constant or pixel number
// that overflows. Nothing is rendered for such a view; the checks run the
// loops of the sweep once, with no orbit, so they take no time.
Checked<ViewGrid> plan_view(const View& view);

// The pixel number of a value, as the sweep maps it: round((value - origin)
// * scale), or round(base - (value - origin) * scale) with a base, each step
// one Real48 operation; nothing where an operation overflows or the number
// leaves -32768..32767.
std::optional<std::int16_t> map_coordinate(Real48 value, Real48 origin, Real48 scale, const Real48* base);

// Whether plan_view can draw the view, or its error line.
Checked<void> validate_view(const View& view);

// A view with the grid its check made, so that it is planned once.
struct PlannedView {
    View view;
    ViewGrid grid;
};

// region_view's view with its grid.
Checked<PlannedView> plan_region(const Region& region, Size size);

// "-4.98 (C383 28F5 9F5C)": a value as people and as the view file read it.
std::string describe(Real48 x);

}  // namespace pd
