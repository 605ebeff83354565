/*
 * Explains why a pixel's colour differs between the Real48 picture and that of a program sweeping
 * wholly in double. PixelExplainer prepares its Parts once: both grids indexed by pixel, the
 * Real48 grid's values in double, and the label strip. explain then finds the grid point behind
 * the pixel in each picture, computes its orbit and that of the point swept before, and settles
 * whether the grid or the orbit made the difference. The remaining functions turn the finished
 * PixelExplanation into panel lines or JSON, or start from a param and start instead of a pixel.
 */
#include "views/pixel_explanation.h"

#include "number_types/double_arithmetic.h"
#include "sweep/checked_real48_arithmetic.h"
#include "sweep/constants.h"
#include "sweep/format.h"
#include "views/column_sweeper.h"
#include "views/peer_grid.h"
#include "views/pixel_meaning.h"

#include <cstdio>

namespace pd {

namespace {

using Exact = CheckedReal48Arithmetic;
using Hardware = DoubleArithmetic;

// For each pixel column (row), the indices of the params (starts) drawn in
// it, in sweep order.
std::vector<std::vector<std::size_t>> indices_by_pixel(const std::vector<std::int16_t>& pixels, int size)
{
    std::vector<std::vector<std::size_t>> by(static_cast<std::size_t>(size));
    // Numbers outside 0..size - 1 belong to points that are not drawn, and pixel_in yields -1 or
    // size for them. With size 4, pixels {-1, 0, 0, 3, 4} give {1, 2} at 0, {3} at 3, and nothing
    // at 1 and 2.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] >= 0 && pixels[i] < size)
            by[static_cast<std::size_t>(pixels[i])].push_back(i);
    return by;
}

// One loop's grid (the view's Real48 one, or a double program's own) in
// the numbers of A, with what lies at each pixel.
template <class A>
struct LoopGrid {
    std::vector<typename A::Number> params, starts;
    // Indexed by pixel x and y; the inner lists hold ascending indices into params and starts, so
    // back() is the last one swept.
    std::vector<std::vector<std::size_t>> columns_at, rows_at;

    LoopGrid(std::vector<typename A::Number> p, const std::vector<std::int16_t>& columns,
             std::vector<typename A::Number> s, const std::vector<std::int16_t>& rows, const View& view)
        : params(std::move(p)),
          starts(std::move(s)),
          columns_at(indices_by_pixel(columns, view.width)),
          rows_at(indices_by_pixel(rows, view.height))
    {
    }

    // The grid point whose colour the pixel has: of those that fall on it,
    // the last in sweep order that draws anything (a later one that draws
    // nothing leaves the pixel as it is), else the last; with what it shows.
    struct Drawn {
        GridPoint point;
        PixelMeaning meaning;
    };
    // x and y must lie inside the picture, since they index the lists unchecked; explain tests
    // them first. The result is empty only where no column or no row falls on the pixel.
    std::optional<Drawn> drawn_at(const SweepVariant& v, int x, int y) const
    {
        const auto& cs = columns_at[static_cast<std::size_t>(x)];
        const auto& rs = rows_at[static_cast<std::size_t>(y)];
        if (cs.empty() || rs.empty())
            return std::nullopt;
        // Walks the sweep backwards, columns outside and rows inside, so the first point that
        // draws is the one left on top. If rows 4 and 5 share the pixel and row 5 shows no change
        // while row 4 has a sign change, row 4 is returned.
        for (std::size_t i = cs.size(); i-- > 0;)
            for (std::size_t j = rs.size(); j-- > 0;) {
                const PixelMeaning m = detail::meaning_in<A>(v, params, starts, cs[i], rs[j]);
                if (draws(m))
                    return Drawn{{cs[i], rs[j]}, m};
            }
        return Drawn{{cs.back(), rs.back()}, detail::meaning_in<A>(v, params, starts, cs.back(), rs.back())};
    }
};

// A double orbit from param and start, as the double program computes it.
std::vector<DoubleGridPoint::Entry> double_orbit(const SweepVariant& v, double param, double start)
{
    // Entry k of the result is x_k, with x_0 = start at index 0, so there are iterations + 1
    // entries, as in an OrbitTable. The two can therefore be compared by the same k.
    const OrbitMap<Hardware> map(v);
    const double limit = Hardware::from_real48(divergence_limit);
    std::vector<DoubleGridPoint::Entry> orbit;
    double y = start;
    orbit.push_back({y, 0, false});
    for (int k = 1; k <= v.iterations; ++k) {
        DoubleGridPoint::Entry e;
        y = map.step(y, param);
        // The replaced value is what gets stored, compared with start and stepped from next, in
        // the same order as in orbit_table.
        if (v.divergence_test && Hardware::beyond(y, limit)) {
            y = Hardware::zero();
            e.replaced = true;
        }
        e.x = y;
        e.side = Hardware::sign_of_difference(y, start);
        orbit.push_back(e);
    }
    return orbit;
}

// The first k in 1..n at which two sequences of sides differ (an unknown
// side differs from any); nothing where they agree.
template <class Left, class Right>
std::optional<int> first_parting(int n, const Left& left, const Right& right)
{
    // k = 0 is left out because x_0 has side 0 against itself in both. Two empty optionals compare
    // equal, so right must return a value for an unknown left side to count as a parting; the
    // callers here wrap plain ints for it.
    for (int k = 1; k <= n; ++k)
        if (left(k) != right(k))
            return k;
    return std::nullopt;
}

// The smaller of two indices, where an empty one means no parting rather than an early one:
// nothing and 7 give 7. Comparing the optionals directly would rank the empty one first.
std::optional<int> earlier(std::optional<int> a, std::optional<int> b)
{
    if (a && b)
        return std::min(*a, *b);
    return a ? a : b;
}

char side_mark(std::optional<int> side)
{
    if (!side)
        return '?';
    return *side < 0 ? '-' : *side > 0 ? '+' : '0';
}

nlohmann::ordered_json side_json(std::optional<int> side)
{
    return side ? nlohmann::ordered_json(*side) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// What explain needs for any pixel of one view, computed once. It holds its own copies of view and
// grid, so the caller's may go away after construction.
struct PixelExplainer::Parts {
    View view;
    ViewGrid grid;
    LoopGrid<Exact> exact;
    // Separates the two causes: double arithmetic on the places Real48 swept shows what the orbits
    // alone change.
    LoopGrid<Hardware> exact_in_double;     // the Real48 grid's values, in double
    std::optional<LoopGrid<Hardware>> own;  // the double program's own loop
    std::vector<std::uint8_t> label;        // the Real48 picture's label strip, where it has one

    Parts(const View& v, const ViewGrid& g)
        : view(v),
          grid(g),
          exact(numbers_of<Exact>(g.params), g.columns, numbers_of<Exact>(g.starts), g.rows, v),
          exact_in_double(numbers_of<Hardware>(g.params), g.columns, numbers_of<Hardware>(g.starts), g.rows, v)
    {
        // own stays empty when one of the double loops does not end within peer_grid's bounds;
        // explain then finds no double grid point at any pixel.
        if (auto peer = peer_grid<Hardware>(v))
            own.emplace(std::move(peer->params), peer->columns, std::move(peer->starts), peer->grid.rows, v);
        // The label is drawn for the last param, so there must be one for back() to be valid. It
        // goes onto a canvas of the picture's full size, which lets explain index the copy by
        // picture coordinates.
        if (v.label && !g.params.empty()) {
            Canvas canvas(v.width, v.height);
            draw_label(v, g.params.back(), canvas);
            label.assign(canvas.pixels().begin(), canvas.pixels().end());
        }
    }

    bool under_label(int x, int y) const
    {
        // The strip has label_bottom - label_top + 1 rows and sits at the bottom of the picture.
        // If that makes 8 rows in a height of 100, it covers y = 92 to 99.
        const int top = view.height - (label_bottom - label_top + 1);
        return !label.empty() && x >= label_left && x <= label_right && y >= top;
    }
};

PixelExplainer::PixelExplainer(const View& view, const ViewGrid& grid)
    : m_parts(std::make_unique<Parts>(view, grid)) { }

// Defined here because unique_ptr needs the complete Parts to delete it, and Parts is complete
// only in this file.
PixelExplainer::~PixelExplainer() = default;

// Refers to the copy inside Parts, so the reference is valid only as long as the explainer lives.
const View& PixelExplainer::view() const { return m_parts->view; }

const char* cause_name(DifferenceCause cause)
{
    switch (cause) {
    case DifferenceCause::grid:
        return "grid";
    case DifferenceCause::orbit:
        return "orbit";
    case DifferenceCause::none:
        break;
    }
    return "none";
}

// Fills in both pictures' findings first and looks for a cause only if the colours differ. The
// order matters: the label may replace the Real48 colour before the comparison.
std::optional<PixelExplanation> PixelExplainer::explain(int x, int y) const
{
    const Parts& p = *m_parts;
    const View& view = p.view;
    const SweepVariant& v = view.variant;
    if (x < 0 || y < 0 || x >= view.width || y >= view.height)
        return std::nullopt;
    PixelExplanation e;
    e.x = x;
    e.y = y;

    // Real48: the grid point, the one swept before, and both orbits of each.
    std::optional<OrbitTable> below;
    if (const auto drawn = p.exact.drawn_at(v, x, y)) {
        e.real48 = orbit_table(view, p.grid, drawn->point);
        // Takes the meaning drawn_at found, so that meaning and colour come from the same lookup.
        e.real48->meaning = drawn->meaning;
        e.real48_colour = drawn->meaning.colour;
        if (const auto before
            = detail::point_swept_before(drawn->point.column_index, drawn->point.row_index, p.grid.starts.size())) {
            e.real48_start_below = p.grid.starts[before->row_index];
            below = orbit_table(view, p.grid, *before);
        }
    }
    // The label covers whatever the sweep drew, so its colour wins, read row by row at y * width +
    // x: with width 320, pixel (5, 2) is element 645. The grid point found underneath stays in the
    // result.
    if (p.under_label(x, y)) {
        e.label = true;
        e.real48_colour
            = p.label[static_cast<std::size_t>(y) * static_cast<std::size_t>(view.width) + static_cast<std::size_t>(x)];
    }

    // double: its own loop's grid point there and the one swept before.
    std::optional<std::vector<DoubleGridPoint::Entry>> own_below;
    std::optional<double> own_param_below;
    // The same search in the double program's own loop. The point swept before can have another
    // param, so its param is kept as well as its start; both are needed for its orbit and for
    // comparing the points.
    if (p.own) {
        if (const auto drawn = p.own->drawn_at(v, x, y)) {
            DoubleGridPoint d;
            d.column_index = drawn->point.column_index;
            d.row_index = drawn->point.row_index;
            d.param = p.own->params[d.column_index];
            d.start = p.own->starts[d.row_index];
            d.orbit = double_orbit(v, d.param, d.start);
            d.meaning = drawn->meaning;
            if (const auto before = detail::point_swept_before(d.column_index, d.row_index, p.own->starts.size())) {
                d.start_below = p.own->starts[before->row_index];
                own_param_below = p.own->params[before->column_index];
                own_below = double_orbit(v, *own_param_below, *d.start_below);
            }
            e.double_colour = d.meaning.colour;
            e.double_grid = std::move(d);
        }
    }

    // Equal colours need no cause, even if the orbits behind them part somewhere; the findings
    // gathered so far are still returned.
    if (e.real48_colour == e.double_colour)
        return e;
    // Past this point both grid points exist, so the dereferences below are valid. A difference
    // settled here has no cause_k, as there are no two orbits to compare.
    if (e.label || !e.real48 || !e.double_grid) {
        e.cause = DifferenceCause::grid;  // one picture draws a grid point there, the other none
        return e;
    }
    const OrbitTable& t = *e.real48;
    const DoubleGridPoint& d = *e.double_grid;
    const auto param_below = [&]() -> std::optional<double> {
        if (!below)
            return std::nullopt;
        return Hardware::from_real48(below->param);
    }();
    // A sign change is found against the point swept before, so both points and both predecessors
    // must agree. Exact comparison is meant: Real48 values convert to double without rounding. Two
    // missing predecessors count as equal.
    const bool same_points = Hardware::from_real48(t.param) == d.param && Hardware::from_real48(t.start) == d.start
        && param_below == own_param_below
        && (e.real48_start_below ? std::optional<double>(Hardware::from_real48(*e.real48_start_below)) : std::nullopt)
            == d.start_below;
    // Where the grid points differ, double on Real48's own points tells
    // whether the place made the difference or the orbits did.
    const auto in_double = p.exact_in_double.drawn_at(v, x, y);
    // Say Real48 shows colour 3 and the double program 5. If double on Real48's points also gives
    // 5, moving the points was not needed to get it and the orbit is the cause; if it gives 3 or
    // finds nothing, the grid is.
    const bool place_matters = !same_points && (!in_double || in_double->meaning.colour != e.double_colour);
    const int n = v.iterations;
    // The returned function keeps a reference to the table, which must outlive it; t and below do,
    // as they last until explain returns.
    const auto r48 = [](const OrbitTable& table) {
        return [&table](int k) { return table.orbit[static_cast<std::size_t>(k)].real48_side; };
    };
    if (place_matters) {
        e.cause = DifferenceCause::grid;
        // Compares Real48's orbit with the one from the double program's own grid point, as the
        // place is part of the difference here.
        e.cause_k = first_parting(n, r48(t),
                                  [&](int k) { return std::optional<int>(d.orbit[static_cast<std::size_t>(k)].side); });
        // The pixel depends on both orbits, so the earlier parting counts: if the points' own
        // orbits part at 9 and their predecessors' at 6, cause_k is 6.
        if (below && own_below)
            e.cause_k = earlier(e.cause_k, first_parting(n, r48(*below), [&](int k) {
                                    return std::optional<int>((*own_below)[static_cast<std::size_t>(k)].side);
                                }));
    } else {
        e.cause = DifferenceCause::orbit;
        const auto in_hardware = [](const OrbitTable& table) {
            return [&table](int k) { return std::optional<int>(table.orbit[static_cast<std::size_t>(k)].double_side); };
        };
        // Both sides come from the same table here, so the two orbits start from identical values
        // and a parting is due to the arithmetic alone.
        e.cause_k = first_parting(n, r48(t), in_hardware(t));
        if (below)
            e.cause_k = earlier(e.cause_k, first_parting(n, r48(*below), in_hardware(*below)));
    }
    return e;
}

std::vector<TextLine> pixel_explanation_lines(const PixelExplanation& e)
{
    std::vector<TextLine> lines;
    const auto colour_text = [](int colour) { return "colour " + std::to_string(colour); };
    // The label is tested first because a grid point may lie under it and would otherwise be named
    // as what the pixel shows.
    const std::string real48_meaning = e.label ? "the label" : e.real48 ? describe(e.real48->meaning) : "no grid point";
    const std::string double_meaning = e.double_grid ? describe(e.double_grid->meaning) : "no grid point";
    lines.push_back({"pixel " + std::to_string(e.x) + ", " + std::to_string(e.y)});
    lines.push_back({"Real48: " + real48_meaning + " (" + colour_text(e.real48_colour) + ")"});
    lines.push_back({"double: " + double_meaning + " (" + colour_text(e.double_colour) + ")"});
    // Empty when no k is known, so the cause lines simply end without one.
    const std::string at_k = e.cause_k ? " at k = " + std::to_string(*e.cause_k) : "";
    switch (e.cause) {
    case DifferenceCause::none:
        lines.push_back({"the same colour in both"});
        break;
    case DifferenceCause::grid:
        lines.push_back({"cause grid: double's grid point lies elsewhere; the sides part" + at_k, true});
        break;
    case DifferenceCause::orbit:
        lines.push_back({"cause orbit: the same grid points; the sides part" + at_k, true});
        break;
    }
    // The two grid points side by side.
    const auto cell = [](const std::string& text) {
        std::string s = text;
        // Pads to 30 characters but does not cut longer text, since resize to a smaller size would
        // lose digits.
        s.resize(std::max<std::size_t>(s.size(), 30), ' ');
        return s;
    };
    // Writes Real48 values through double, so that both columns have the same form and can be
    // compared digit by digit.
    const auto r48 = [](Real48 x) { return double_text(Hardware::from_real48(x)); };
    lines.push_back({"           " + cell("Real48") + "double (its own loop)"});
    lines.push_back({"param      " + cell(e.real48 ? r48(e.real48->param) : "-")
                     + (e.double_grid ? double_text(e.double_grid->param) : "-")});
    lines.push_back({"start      " + cell(e.real48 ? r48(e.real48->start) : "-")
                     + (e.double_grid ? double_text(e.double_grid->start) : "-")});
    lines.push_back({"row below  " + cell(e.real48_start_below ? r48(*e.real48_start_below) : "-")
                     + (e.double_grid && e.double_grid->start_below ? double_text(*e.double_grid->start_below) : "-")});
    lines.push_back({" k  " + cell("Real48 x_k               side") + "double x_k               side"});
    // Either orbit may be missing, so the longer one sets the number of rows and the other column
    // shows "-" where it has no element.
    const std::size_t rows
        = std::max(e.real48 ? e.real48->orbit.size() : 0, e.double_grid ? e.double_grid->orbit.size() : 0);
    for (std::size_t k = 0; k < rows; ++k) {
        std::string left = "-";
        if (e.real48 && k < e.real48->orbit.size()) {
            const OrbitEntry& o = e.real48->orbit[k];
            char text[64];
            std::snprintf(text, sizeof text, "%-24s %c%s", o.real48 ? r48(*o.real48).c_str() : "overflowed",
                          side_mark(o.real48_side), o.real48_replaced ? "*" : "");
            left = text;
        }
        std::string right = "-";
        if (e.double_grid && k < e.double_grid->orbit.size()) {
            const DoubleGridPoint::Entry& o = e.double_grid->orbit[k];
            char text[64];
            std::snprintf(text, sizeof text, "%-24s %c%s", double_text(o.x).c_str(), side_mark(o.side),
                          o.replaced ? "*" : "");
            right = text;
        }
        char head[24];
        std::snprintf(head, sizeof head, "%2zu  ", k);
        // Marks the row where the sides part. Row 0 is not marked, because first_parting starts at
        // k = 1.
        const bool parting = e.cause_k && static_cast<std::size_t>(*e.cause_k) == k;
        lines.push_back({head + cell(left) + right + (parting ? "  <- sides part" : ""), parting});
    }
    lines.push_back({"side: x_k below (-), at (0) or above (+) x_0; the pixel's k is the first"});
    lines.push_back({"at which its side differs from the row below's (* replaced by 0)"});
    return lines;
}

// Explains the pixel that param and start map to. The grid point reported is the one drawn there,
// which need not have exactly these values.
Checked<PixelExplanation> explain_place(const View& view, const ViewGrid& grid, Real48 param, Real48 start)
{
    const auto place = pixel_of_place(view, param, start);
    // Built anew on each call, including the walk of the double loops; for many pixels of one
    // view, a PixelExplainer that is kept saves that work.
    const PixelExplainer explainer(view, grid);
    auto explanation = place ? explainer.explain(place->x, place->y) : std::nullopt;
    // A pixel that only the double program reaches also fails, because the result must have a
    // Real48 grid point.
    if (!explanation || !explanation->real48)
        return Checked<PixelExplanation>::failure("no grid point of the view is drawn there");
    return {std::move(explanation), {}};
}

nlohmann::ordered_json pixel_explanation_json(const PixelExplanation& e)
{
    using json = nlohmann::ordered_json;
    // ordered_json keeps keys in the order they are first assigned, so the order of the statements
    // below is the order in the output.
    json j;
    if (e.real48) {
        const OrbitTable& t = *e.real48;
        j["param"] = to_words_string(t.param);
        j["start"] = to_words_string(t.start);
        json entries = json::array();
        for (const OrbitEntry& o : t.orbit) {
            json entry;
            entry["k"] = o.k;
            if (o.real48) {
                entry["real48"] = to_words_string(*o.real48);
                entry["real48_text"] = std::string(format_real48(*o.real48, 17).view());
            } else {
                entry["real48"] = nullptr;
                entry["real48_text"] = "overflowed";
            }
            // Written as a string with 17 significant digits, which is enough to read the same
            // finite double back.
            entry["double"] = double_text(o.binary64);
            entry["real48_side"] = side_json(o.real48_side);
            entry["double_side"] = side_json(o.double_side);
            entries.push_back(entry);
        }
        j["orbit"] = entries;
        j["first_disagreement"] = t.first_disagreement ? json(*t.first_disagreement) : json(nullptr);
    } else {
        // The same keys are set to null instead of being left out, so a reader finds them in
        // either case.
        j["param"] = nullptr;
        j["start"] = nullptr;
        j["orbit"] = nullptr;
        j["first_disagreement"] = nullptr;
    }
    j["x"] = e.x;
    j["y"] = e.y;
    j["start_below"] = e.real48_start_below ? json(to_words_string(*e.real48_start_below)) : json(nullptr);
    // Nested braces of key and value pairs become JSON objects. As in the panel lines, the label
    // takes precedence over the grid point beneath it.
    j["meaning"] = {{"real48",
                     e.label        ? "the label"
                         : e.real48 ? describe(e.real48->meaning)
                                    : "no grid point"},
                    {"double", e.double_grid ? describe(e.double_grid->meaning) : "no grid point"}};
    j["colour"] = {{"real48", e.real48_colour}, {"double", e.double_colour}};
    if (e.double_grid) {
        const DoubleGridPoint& d = *e.double_grid;
        json orbit = json::array();
        // k is the index itself, since double_orbit stores x_k at position k.
        for (std::size_t k = 0; k < d.orbit.size(); ++k)
            orbit.push_back({{"k", k}, {"double", double_text(d.orbit[k].x)}, {"side", d.orbit[k].side}});
        j["double_grid"] = {{"param", double_text(d.param)},
                            {"start", double_text(d.start)},
                            {"start_below", d.start_below ? json(double_text(*d.start_below)) : json(nullptr)},
                            {"orbit", orbit}};
    } else {
        j["double_grid"] = nullptr;
    }
    j["cause"] = cause_name(e.cause);
    // Null both when there is no difference and when the cause has no k, for instance under the
    // label.
    j["cause_k"] = e.cause_k ? json(*e.cause_k) : json(nullptr);
    return j;
}

}  // namespace pd
