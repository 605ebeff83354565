// The region formula against constants worked out apart from the code: each
// expected word below is the exact rational result of the formula's
// operation on the Real48 operands, rounded to the nearest 40-bit
// significand (halves away from zero), written out by hand. The first row
// of the grid must be the bottom row and show the region's lower bound.

#include <gtest/gtest.h>

#include "real48_printers.h"
#include "views/view.h"

namespace pd {
namespace {

using Words = Real48::Words;

struct FormulaCase {
    const char* name;
    RegionText region;
    Size size;
    Words param_first, param_end, param_step, column_scale;
    Words start_first, start_end, start_step, row_scale;
    Words row_base;
};

const FormulaCase formula_cases[] = {
    // logwide's ranges: 12.8 / 640 and 3 / 480 round; 50, 160 and 479 are exact.
    {"logwide_ranges",
     {MapKind::logistic, "-5", "7.8", "-1", "2", 8, 14},
     {640, 480},
     {0x0083, 0x0000, 0xA000},
     {0x9A83, 0x9999, 0x7999},
     {0x717B, 0x0A3D, 0x23D7},
     {0x0086, 0x0000, 0x4800},
     {0x0081, 0x0000, 0x8000},
     {0x0082, 0x0000, 0x0000},
     {0xCD79, 0xCCCC, 0x4CCC},
     {0x0088, 0x0000, 0x2000},
     {0x0089, 0x0000, 0x6F80}},
    // Powers of two throughout: every constant exact.
    {"powers_of_two",
     {MapKind::logistic, "0", "4", "0", "1", 8, 14},
     {64, 32},
     {0x0000, 0x0000, 0x0000},
     {0x0083, 0x0000, 0x0000},
     {0x007D, 0x0000, 0x0000},
     {0x0085, 0x0000, 0x0000},
     {0x0000, 0x0000, 0x0000},
     {0x0081, 0x0000, 0x0000},
     {0x007C, 0x0000, 0x0000},
     {0x0086, 0x0000, 0x0000},
     {0x0085, 0x0000, 0x7800}},
    // Odd sizes and a start range ending at a value no binary type holds.
    {"odd_sizes",
     {MapKind::quadratic, "-2", "0.25", "-0.5", "0.001", 20, std::nullopt},
     {33, 7},
     {0x0082, 0x0000, 0x8000},
     {0x007F, 0x0000, 0x0000},
     {0x2F7D, 0xE8BA, 0x0BA2},
     {0xAB84, 0xAAAA, 0x6AAA},
     {0x0080, 0x0000, 0x8000},
     {0x8D77, 0x6E97, 0x0312},
     {0x577D, 0x0A88, 0x1294},
     {0x9C84, 0x8A79, 0x5F8D},
     {0x0083, 0x0000, 0x4000}},
};

void PrintTo(const FormulaCase& c, std::ostream* os) { *os << c.name; }

class RegionFormula : public testing::TestWithParam<FormulaCase> { };

TEST_P(RegionFormula, GivesEveryConstantWordForWord)
{
    const FormulaCase& c = GetParam();
    const Checked<View> view = region_view(c.region, c.size);
    ASSERT_TRUE(view.ok()) << view.error;
    const SweepVariant& v = view.value->variant;
    EXPECT_EQ(v.param_first.words(), c.param_first);
    EXPECT_EQ(v.param_end.words(), c.param_end);
    EXPECT_EQ(v.param_step.words(), c.param_step);
    EXPECT_EQ(v.column_origin.words(), c.param_first);
    EXPECT_EQ(v.column_scale.words(), c.column_scale);
    EXPECT_EQ(v.start_first.words(), c.start_first);
    EXPECT_EQ(v.start_end.words(), c.start_end);
    EXPECT_EQ(v.start_step.words(), c.start_step);
    EXPECT_EQ(v.row_origin.words(), c.start_first);
    EXPECT_EQ(v.row_scale.words(), c.row_scale);
    EXPECT_EQ(view.value->row_base.words(), c.row_base);
    EXPECT_EQ(view.value->width, c.size.width);
    EXPECT_EQ(view.value->height, c.size.height);
    EXPECT_FALSE(view.value->label);
}

TEST_P(RegionFormula, DrawsTheLowerBoundOnTheBottomRow)
{
    const FormulaCase& c = GetParam();
    const Checked<View> view = region_view(c.region, c.size);
    ASSERT_TRUE(view.ok()) << view.error;
    const Checked<PlannedView> planned = plan_region(variant_region(view.value->variant), c.size);
    ASSERT_TRUE(planned.ok()) << planned.error;
    const ViewGrid& grid = planned.value->grid;
    ASSERT_FALSE(grid.starts.empty());
    EXPECT_EQ(grid.starts.front().words(), c.start_first);
    EXPECT_EQ(grid.rows.front(), c.size.height - 1);
    EXPECT_EQ(grid.params.front().words(), c.param_first);
    EXPECT_EQ(grid.columns.front(), 0);
}

INSTANTIATE_TEST_SUITE_P(Views, RegionFormula, testing::ValuesIn(formula_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pd
