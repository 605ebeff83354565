#pragma once

#include "views/orbit_table.h"
#include "views/view.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Why one pixel of a view has the colour it has in the exact picture and in
// the one a program written in double draws (its own loop: param and start
// accumulated in double, each pixel mapped in double), and so why the two
// differ there. The window's and the page's orbit panel and sweep-render
// --orbit all show this one explanation.
namespace pd {

// The grid point a double program draws at a pixel, from its own loop.
struct DoubleGridPoint {
    std::size_t column_index = 0;  // into its own params
    std::size_t row_index = 0;     // into its own starts
    double param = 0.0;
    double start = 0.0;
    // The start of the grid point swept just before (the row below; for
    // the bottom row, the top row of the column before), which the
    // crossing is searched against; nothing for the very first.
    std::optional<double> start_below;
    struct Entry {
        double x = 0.0;         // x_k
        int side = 0;           // the side of x_0 x_k lies on: -1, 0 or +1
        bool replaced = false;  // beyond the divergence limit: replaced by 0
    };
    std::vector<Entry> orbit;  // k = 0 .. iterations
    PixelMeaning meaning;      // what the double picture shows there
};

// Why the two pictures differ at a pixel, if they do:
//  none   the same colour;
//  grid   double's grid point (or the one swept before it) lies elsewhere
//         than Real48's, and that changes the crossing;
//  orbit  the same grid points (or ones that draw alike in double), whose
//         orbits' sides part between the two types.
enum class DifferenceCause : std::uint8_t { none, grid, orbit };

// "none", "grid", "orbit".
const char* cause_name(DifferenceCause cause);

struct PixelExplanation {
    int x = 0;
    int y = 0;
    // The Real48 grid point drawn there: its orbit in Real48 beside double
    // from the same values, what the pixel shows; nothing where no grid point
    // falls on the pixel.
    std::optional<OrbitTable> real48;
    std::optional<Real48> real48_start_below;  // as DoubleGridPoint::start_below
    std::optional<DoubleGridPoint> double_grid;
    // Each picture's palette index there (overflow_colour for a marked
    // overflow; the view's background 0 where nothing is drawn).
    int real48_colour = 0;
    int double_colour = 0;
    bool label = false;  // the view's label covers the pixel in the Real48 picture
    DifferenceCause cause = DifferenceCause::none;
    // With a cause: the first k at which either orbit the crossing compares
    // (the pixel's own, the one swept before) lies on another side in Real48
    // than in double; nothing where no such k is (or no grid point).
    std::optional<int> cause_k;
};

// Explains pixels of one view; what the pixels share (the double program's
// own loop) is computed once.
class PixelExplainer {
public:
    // grid = plan_view(view).
    PixelExplainer(const View& view, const ViewGrid& grid);
    ~PixelExplainer();
    PixelExplainer(const PixelExplainer&) = delete;
    PixelExplainer& operator=(const PixelExplainer&) = delete;

    // The explanation of pixel (x, y) of the view's picture; nothing
    // outside the picture.
    std::optional<PixelExplanation> explain(int x, int y) const;

    const View& view() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// The explanation of the pixel that holds the place (param, start) of the
// view (grid = plan_view(view)): what `sweep-render --orbit --at PARAM:START`
// and the Python module's orbit() print. One line where no grid point of the
// view is drawn there.
Checked<PixelExplanation> explain_place(const View& view, const ViewGrid& grid, Real48 param, Real48 start);

// The explanation as the panels show it: both pictures side by side, the
// line of the step where the sides part highlighted.
std::vector<TextLine> pixel_explanation_lines(const PixelExplanation& explanation);

// The explanation as one JSON object: the orbit table's fields (param and
// start as words, orbit, first_disagreement), then "x", "y", "start_below",
// "meaning" {"real48", "double"}, "colour" {"real48", "double"},
// "double_grid" {"param", "start", "start_below", "orbit"} or null, "cause"
// and "cause_k". Doubles as %.17g texts. Without a Real48 grid point param,
// start and orbit are null.
nlohmann::ordered_json pixel_explanation_json(const PixelExplanation& explanation);

}  // namespace pd
