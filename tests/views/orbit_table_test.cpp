// The orbit table of a grid point: both orbits against the map computed
// here one operation at a time, in Real48 and in double; its pixel's meaning
// against the rendered picture; the grid point found for a place.

#include "real48_printers.h"
#include "sweep/checked_real48_arithmetic.h"
#include "views/orbit_table.h"
#include "views/view_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace pd {
namespace {

struct Case {
    const char* name;
    RegionText region;
    Size size;
};

const Case cases[] = {
    {"logistic_with_divergence", {MapKind::logistic, "-5", "7.8", "-1", "2", 8, 14}, {64, 48}},
    {"logistic_without_divergence", {MapKind::logistic, "-5", "7.8", "-1", "2", 8, std::nullopt}, {64, 48}},
    {"quadratic_twenty_iterations", {MapKind::quadratic, "-2", "0.25", "-2", "2", 20, 14}, {40, 30}},
    {"quadratic_without_divergence", {MapKind::quadratic, "-2.5", "0.5", "-3", "3", 12, std::nullopt}, {32, 24}},
    // Starts above 0: the bottom row's point before (the last row of the
    // column before) lies far from its own start.
    {"logistic_starts_above_zero", {MapKind::logistic, "2.8", "4", "0.2", "0.9", 8, 14}, {48, 36}},
    {"quadratic_starts_above_zero", {MapKind::quadratic, "-2", "0.25", "0.5", "1.5", 8, 14}, {40, 30}},
};

View view_of(const Case& c)
{
    auto v = region_view(c.region, c.size);
    EXPECT_TRUE(v.ok()) << v.error;
    return *v.value;
}

struct RaisedError {
    int code;
};
[[noreturn]] void throw_error(void*, int code, std::string_view) { throw RaisedError{code}; }

// x_k of the map, one Real48 operation at a time as the programs write it,
// with the replacement by 0 beyond +-1000; nothing once an operation overflows.
std::vector<std::optional<Real48>> exact_orbit(const View& view, Real48 param, Real48 start)
{
    const SweepVariant& v = view.variant;
    ScopedRunTimeErrorHandler handler({throw_error, nullptr});
    std::vector<std::optional<Real48>> out{start};
    Real48 x = start;
    const Real48 limit = Real48::from_words(0x008A, 0x0000, 0x7A00);  // 1000
    for (int k = 1; k <= v.iterations; ++k) {
        try {
            if (v.map_kind == MapKind::logistic) {
                const Real48 u = multiply(x, param);
                x = multiply(u, subtract(Real48::from_words(0x0081, 0, 0), x));
            } else {
                x = add(multiply(x, x), param);
            }
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.code, 205);
            while (static_cast<int>(out.size()) <= v.iterations)
                out.push_back(std::nullopt);
            return out;
        }
        if (v.divergence_test && compare(x.magnitude(), limit) > 0)
            x = Real48{};
        out.push_back(x);
    }
    return out;
}

// A Real48 value is a 40-bit significand times a power of two, which a
// double holds exactly; its 17 significant digits read back as that double.
double exactly(Real48 x) { return std::stod(to_decimal_string(x)); }

std::vector<double> hardware_orbit(const View& view, double param, double start)
{
    const SweepVariant& v = view.variant;
    std::vector<double> out{start};
    double x = start;
    for (int k = 1; k <= v.iterations; ++k) {
        x = v.map_kind == MapKind::logistic ? (x * param) * (1.0 - x) : x * x + param;
        if (v.divergence_test && std::fabs(x) > 1000.0)
            x = 0.0;
        out.push_back(x);
    }
    return out;
}

int sign(double d) { return (d > 0) - (d < 0); }

// The table of one grid point against both orbits computed here; its first
// disagreement.
std::optional<int> checked_table(const View& view, const ViewGrid& grid, GridPoint point)
{
    const Real48 param = grid.params[point.column_index];
    const Real48 start = grid.starts[point.row_index];
    SCOPED_TRACE(describe(param) + ", " + describe(start));
    const OrbitTable t = orbit_table(view, grid, point);
    EXPECT_EQ(t.param.words(), param.words());
    EXPECT_EQ(t.start.words(), start.words());
    EXPECT_EQ(t.orbit.size(), static_cast<std::size_t>(view.variant.iterations) + 1);
    const auto exact = exact_orbit(view, param, start);
    const auto hardware = hardware_orbit(view, exactly(param), exactly(start));
    std::optional<int> first;
    for (int k = 0; k <= view.variant.iterations && k < static_cast<int>(t.orbit.size()); ++k) {
        const OrbitEntry& e = t.orbit[static_cast<std::size_t>(k)];
        SCOPED_TRACE("k " + std::to_string(k));
        EXPECT_EQ(e.k, k);
        EXPECT_EQ(e.real48.has_value(), exact[static_cast<std::size_t>(k)].has_value());
        if (e.real48 && exact[static_cast<std::size_t>(k)]) {
            EXPECT_EQ(e.real48->words(), exact[static_cast<std::size_t>(k)]->words());
        }
        EXPECT_EQ(e.binary64, hardware[static_cast<std::size_t>(k)]);
        EXPECT_EQ(e.double_side, sign(hardware[static_cast<std::size_t>(k)] - hardware[0]));
        std::optional<int> side;
        if (e.real48) {
            const Real48Bits d = subtract_outcome(Real48Bits(*e.real48), Real48Bits(start)).value;
            side = d.is_zero() ? 0 : d.is_negative() ? -1 : 1;
        }
        EXPECT_EQ(e.real48_side, side);
        if (!first && k > 0 && side != e.double_side)
            first = k;
    }
    EXPECT_EQ(t.first_disagreement, first);
    return first;
}

TEST(OrbitTable, BothOrbitsAreTheMapStepByStep)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const View view = view_of(c);
        const auto grid = plan_view(view);
        ASSERT_TRUE(grid.ok());
        int overflows = 0;
        for (std::size_t i = 0; i < grid.value->params.size(); i += 3) {
            for (std::size_t j = 0; j < grid.value->starts.size(); j += 2) {
                (void)checked_table(view, *grid.value, {i, j});
                overflows += !orbit_table(view, *grid.value, {i, j}).orbit.back().real48.has_value();
            }
        }
        EXPECT_EQ(overflows > 0, !view.variant.divergence_test);
    }
}

// Near the logistic map's fixed point 1 - 1/param the iterates lie within
// rounding of x_0, and the two types put x_2 on different sides.
TEST(OrbitTable, TheFirstDisagreementNearAFixedPoint)
{
    const auto view = region_view(RegionText{MapKind::logistic, "2.9", "3.1", "0.6", "0.7", 20, 14}, {320, 240});
    ASSERT_TRUE(view.ok());
    const auto grid = plan_view(*view.value);
    EXPECT_EQ(checked_table(*view.value, *grid.value, {160, 160}), 2);
    EXPECT_EQ(checked_table(*view.value, *grid.value, {161, 160}), std::nullopt);
}

// Every pixel's meaning gives the colour the renderer drew there (with the
// overflow marked), and its grid point is found again from its place.
TEST(OrbitTable, EveryPixelsMeaningIsItsColour)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const View view = view_of(c);
        const auto grid = plan_view(view);
        Canvas canvas(view.width, view.height);
        RenderControl control;
        control.overflow = OverflowHandling::mark;
        ASSERT_TRUE(render_view(view, canvas, control).ok());
        std::vector<int> kinds(static_cast<std::size_t>(PixelMeaning::Kind::not_searched) + 1, 0);
        for (int y = 0; y < view.height; ++y) {
            for (int x = 0; x < view.width; ++x) {
                SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
                const auto point = grid_point_at_pixel(view, *grid.value, x, y);
                ASSERT_TRUE(point.has_value());
                const OrbitTable t = orbit_table(view, *grid.value, *point);
                ASSERT_EQ(t.meaning.colour, canvas.at(x, y));
                ++kinds[static_cast<std::size_t>(t.meaning.kind)];
                const auto place = pixel_of_place(view, t.param, t.start);
                ASSERT_TRUE(place.has_value());
                EXPECT_EQ(place->x, x);
                EXPECT_EQ(place->y, y);
            }
        }
        EXPECT_GT(kinds[static_cast<std::size_t>(PixelMeaning::Kind::sign_change)], 0);
        EXPECT_GT(kinds[static_cast<std::size_t>(PixelMeaning::Kind::no_change)], 0);
        EXPECT_EQ(kinds[static_cast<std::size_t>(PixelMeaning::Kind::overflowed)] > 0, !view.variant.divergence_test);
    }
}

TEST(OrbitTable, MeaningsAreWordedForTheStatusLine)
{
    const struct {
        PixelMeaning meaning;
        const char* text;
    } table[] = {
        {{PixelMeaning::Kind::sign_change, 5, 5}, "first sign change at k = 5"},
        {{PixelMeaning::Kind::sign_change, 17, 2}, "first sign change at k = 17"},
        {{PixelMeaning::Kind::diverged, 0, 14}, "diverged"},
        {{PixelMeaning::Kind::overflowed, 0, 16}, "overflowed"},
        {{PixelMeaning::Kind::no_change, 0, 0}, "no change"},
    };
    for (const auto& row : table)
        EXPECT_EQ(describe(row.meaning), row.text);
}

// Places outside the picture have no grid point; a place between two grid
// points takes the one its pixel shows.
TEST(OrbitTable, APlaceTakesTheGridPointOfItsPixel)
{
    const View view = view_of(cases[0]);
    const auto grid = plan_view(view);
    const auto inside = pixel_of_place(view, Real48::from_words(0x0081, 0, 0), Real48::from_words(0x0080, 0, 0));
    ASSERT_TRUE(inside.has_value());
    // param 1 on -5 .. 7.8 at 64 columns: (1 + 5) * 64 / 12.8 = 30; start 0.5
    // on -1 .. 2 at 48 rows: 47 - 1.5 * 16 = 23.
    EXPECT_EQ(inside->x, 30);
    EXPECT_EQ(inside->y, 23);
    const auto point = grid_point_at_pixel(view, *grid.value, 30, 23);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->column_index, 30u);
    EXPECT_EQ(point->row_index, 24u);  // the bottom row is row index 0
    // The grid's last column and top row lie just outside the picture.
    EXPECT_EQ(grid_point_at_pixel(view, *grid.value, 64, 0), std::nullopt);
    EXPECT_EQ(grid_point_at_pixel(view, *grid.value, 0, -1), std::nullopt);
    EXPECT_TRUE(grid_point_at_pixel(view, *grid.value, 63, 0).has_value());
}

}  // namespace
}  // namespace pd
