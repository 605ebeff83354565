#pragma once

#include "real48/real48.h"
#include "views/view.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One grid point of a view, number by number: its orbit in Real48 beside
// the same orbit in double, and what its pixel shows. The one place where a
// user can see why the exact picture differs from the hardware one.
namespace pd {

// A grid point: indices into a ViewGrid's params and starts.
struct GridPoint {
    std::size_t column_index = 0;
    std::size_t row_index = 0;
    friend constexpr bool operator==(const GridPoint&, const GridPoint&) = default;
};

// The grid point drawn at pixel (x, y) of the view's picture (grid =
// plan_view(view)): of those whose pixel it is, the last in sweep order (the
// one drawn over the others). Nothing outside the picture, or where no grid
// point falls on the pixel.
std::optional<GridPoint> grid_point_at_pixel(const View& view, const ViewGrid& grid, int x, int y);

// The pixel a place maps to by the view's own rules (as a grid point with
// that param and start would be drawn); nothing where it maps to no 16-bit
// pixel number.
struct PixelPlace {
    int x = 0;
    int y = 0;
};
std::optional<PixelPlace> pixel_of_place(const View& view, Real48 param, Real48 start);

// What a pixel shows, in sweep order of priority: an orbit that left the
// range of Real48 (with the overflow marked), a first sign change at index
// k against the grid point before, a divergence mark, or nothing.
struct PixelMeaning {
    // not_searched: a start at or below 0, where no crossing is searched.
    enum class Kind : std::uint8_t { sign_change, diverged, overflowed, no_change, not_searched };
    Kind kind = Kind::no_change;
    int k = 0;       // for sign_change
    int colour = 0;  // the pixel's colour index (overflow_colour for overflowed)
};

// "first sign change at k = 5", "diverged", "overflowed", "no change",
// "not searched: start <= 0".
std::string describe(const PixelMeaning& meaning);

// Whether the pixel is drawn (a crossing, a divergence or overflow mark).
inline bool draws(const PixelMeaning& meaning)
{
    return meaning.kind != PixelMeaning::Kind::no_change && meaning.kind != PixelMeaning::Kind::not_searched;
}

struct OrbitEntry {
    int k = 0;
    std::optional<Real48> real48;  // nothing from the step that overflowed on
    double binary64 = 0.0;
    // The side of x_0 x_k lies on: -1, 0 or +1 (nothing where Real48 overflowed).
    std::optional<int> real48_side;
    int double_side = 0;
    bool real48_replaced = false;  // beyond the divergence limit: replaced by 0
    bool double_replaced = false;
};

struct OrbitTable {
    GridPoint point;
    Real48 param, start;
    std::vector<OrbitEntry> orbit;  // k = 0 .. iterations
    // The first k from 1 on at which the two lie on different sides of
    // their x_0 (an overflowed Real48 element differs from any side).
    std::optional<int> first_disagreement;
    PixelMeaning meaning;  // the grid point's pixel in Real48
};

// The table of a grid point of the view (grid = plan_view(view)): both
// orbits step by step from the grid point's param and start (the double
// one from the same values, converted exactly), with the divergence test
// and its replacement where the view has it.
OrbitTable orbit_table(const View& view, const ViewGrid& grid, GridPoint point);

// A line of a text panel, and whether it is the one to stand out.
struct TextLine {
    std::string text;
    bool highlighted = false;
};

// The table's lines, one per k after a head, the first disagreement marked
// (and highlighted).
std::vector<TextLine> orbit_table_lines(const OrbitTable& table);

// The same lines as text, each ended by a newline.
std::string orbit_table_text(const OrbitTable& table);

// A double with 17 significant digits, as printf's %.17g writes it.
std::string double_text(double x);

}  // namespace pd
