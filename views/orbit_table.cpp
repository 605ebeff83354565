/*
 * Puts one grid point's Real48 orbit beside its double orbit and turns the result into text.
 * orbit_table steps both from the same param and start, noting at each k the side of x_0 they lie
 * on and the first k where the sides differ. orbit_table_lines lays that out for a panel and
 * orbit_table_text joins the lines. Two lookups link pixels and places: one finds the grid point
 * at a pixel, the other the pixel for a param and start.
 */
#include "views/orbit_table.h"

#include "number_types/double_arithmetic.h"
#include "platform/palette.h"
#include "sweep/checked_real48_arithmetic.h"
#include "sweep/column_orbits.h"
#include "sweep/constants.h"
#include "sweep/format.h"
#include "sweep/orbit_map.h"
#include "views/pixel_meaning.h"

#include <cstdio>

namespace pd {

namespace {

using Exact = CheckedReal48Arithmetic;
using Hardware = DoubleArithmetic;

std::string label(Real48 x) { return std::string(format_real48(x, 17).view()); }

char side_mark(std::optional<int> side)
{
    if (!side)
        return '?';
    return *side < 0 ? '-' : *side > 0 ? '+' : '0';
}

}  // namespace

std::optional<GridPoint> grid_point_at_pixel(const View& view, const ViewGrid& grid, int x, int y)
{
    if (x < 0 || y < 0 || x >= view.width || y >= view.height)
        return std::nullopt;
    std::optional<std::size_t> column;
    // Searching from the end makes the first match the last in sweep order. The test i-- > 0
    // compares before it decrements, so an empty list ends at once and the unsigned index is not
    // used after wrapping.
    for (std::size_t i = grid.columns.size(); i-- > 0;)
        if (grid.columns[i] == x) {
            column = i;
            break;
        }
    std::optional<std::size_t> row;
    for (std::size_t j = grid.rows.size(); j-- > 0;)
        if (grid.rows[j] == y) {
            row = j;
            break;
        }
    if (!column || !row)
        return std::nullopt;
    return GridPoint{*column, *row};
}

std::optional<PixelPlace> pixel_of_place(const View& view, Real48 param, Real48 start)
{
    const SweepVariant& v = view.variant;
    const auto x = map_coordinate(param, v.column_origin, v.column_scale, nullptr);
    const auto y = map_coordinate(start, v.row_origin, v.row_scale, &view.row_base);
    if (!x || !y)
        return std::nullopt;
    return PixelPlace{*x, *y};
}

std::string describe(const PixelMeaning& meaning)
{
    switch (meaning.kind) {
    case PixelMeaning::Kind::sign_change:
        return "first sign change at k = " + std::to_string(meaning.k);
    case PixelMeaning::Kind::diverged:
        return "diverged";
    case PixelMeaning::Kind::overflowed:
        return "overflowed";
    case PixelMeaning::Kind::not_searched:
        return "not searched: start <= 0";
    case PixelMeaning::Kind::no_change:
        break;
    }
    return "no change";
}

std::string double_text(double x)
{
    // The longest finite result, such as -1.7976931348623157e+308, takes 24 characters and the
    // terminator, so 40 are enough.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

OrbitTable orbit_table(const View& view, const ViewGrid& grid, GridPoint point)
{
    const SweepVariant& v = view.variant;
    OrbitTable table;
    table.point = point;
    table.param = grid.params[point.column_index];
    table.start = grid.starts[point.row_index];
    table.meaning = detail::meaning_in<Exact>(v, grid.params, grid.starts, point.column_index, point.row_index,
                                              [](Real48 x) { return Exact::from_real48(x); });

    const OrbitMap<Exact> exact_map(v);
    const OrbitMap<Hardware> hardware_map(v);
    const Real48Bits exact_param = Exact::from_real48(table.param);
    const Real48Bits exact_limit = Exact::from_real48(divergence_limit);
    const double hardware_param = Hardware::from_real48(table.param);
    const double hardware_limit = Hardware::from_real48(divergence_limit);

    Real48Bits x = Exact::from_real48(table.start);
    bool overflowed = false;
    double y = Hardware::from_real48(table.start);
    const Real48Bits x0 = x;
    const double y0 = y;
    // The k = 0 entry is pushed before the loop, so orbit[k] is the entry for k and the table has
    // iterations + 1 of them. PixelExplainer indexes by k and relies on this.
    table.orbit.push_back({0, table.start, y0, 0, 0, false, false});
    for (int k = 1; k <= v.iterations; ++k) {
        OrbitEntry e;
        e.k = k;
        // After an overflow x is stepped no further and later entries keep real48 and real48_side
        // empty, while the double orbit runs on to the last k.
        if (!overflowed) {
            (void)exact_map.take_overflow();
            // The flag is taken once before the step and discarded, so that the reading after it
            // speaks for this step alone.
            Real48Bits next = exact_map.step(x, exact_param);
            overflowed = exact_map.take_overflow();
            if (!overflowed) {
                // The replacement comes before x and the side are stored: the next step starts
                // from 0, and the side is that of 0. With x_0 = 0.5 a replaced element has side
                // -1.
                if (v.divergence_test && Exact::beyond(next, exact_limit)) {
                    next = Exact::zero();
                    e.real48_replaced = true;
                }
                x = next;
                e.real48 = next.to_real48();
                e.real48_side = Exact::sign_of_difference_outcome(next, x0).sign;  // 0 where it overflows
            }
        }
        y = hardware_map.step(y, hardware_param);
        if (v.divergence_test && Hardware::beyond(y, hardware_limit)) {
            y = Hardware::zero();
            e.double_replaced = true;
        }
        e.binary64 = y;
        e.double_side = Hardware::sign_of_difference(y, y0);
        // An empty real48_side compares unequal to any int, so an overflow counts as a
        // disagreement if none came earlier.
        if (!table.first_disagreement && e.real48_side != e.double_side)
            table.first_disagreement = k;
        table.orbit.push_back(e);
    }
    return table;
}

std::vector<TextLine> orbit_table_lines(const OrbitTable& t)
{
    std::vector<TextLine> lines;
    lines.push_back({"param " + describe(t.param)});
    lines.push_back({"start " + describe(t.start)});
    lines.push_back({"pixel " + describe(t.meaning)});
    lines.push_back({" k  Real48 x_k          words           side  double x_k               side"});
    for (const OrbitEntry& e : t.orbit) {
        char line[160];
        const std::string exact = e.real48 ? label(*e.real48) : "       overflowed";
        const std::string words = e.real48 ? to_words_string(*e.real48) : "";
        // Comparing an empty optional with k gives false, so without a disagreement no line is
        // marked.
        const bool first = t.first_disagreement == e.k;
        std::snprintf(line, sizeof line, "%2d  %s  %-14s  %c%c    %-24s %c%c%s", e.k, exact.c_str(), words.c_str(),
                      side_mark(e.real48_side), e.real48_replaced ? '*' : ' ', double_text(e.binary64).c_str(),
                      side_mark(e.double_side), e.double_replaced ? '*' : ' ', first ? "  <- first disagreement" : "");
        lines.push_back({line, first});
    }
    lines.push_back({t.first_disagreement ? "first disagreement at k = " + std::to_string(*t.first_disagreement)
                                          : "no disagreement"});
    return lines;
}

std::string orbit_table_text(const OrbitTable& t)
{
    std::string text;
    for (const TextLine& line : orbit_table_lines(t))
        text += line.text + "\n";
    return text;
}

}  // namespace pd
