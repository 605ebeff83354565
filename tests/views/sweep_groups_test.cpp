// A view swept by workers: two ranges of column groups, split at any group
// boundary, each with its own sweeper seeded from the column before, draw
// what one sweep of every group draws, row by row and in lanes.

#include "platform/canvas.h"
#include "real48/lanes.h"
#include "views/column_sweeper.h"
#include "views/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pd {
namespace {

using A = CheckedReal48Arithmetic;

// Keeps the view and the grid by reference, so both must outlive it. The last three members are
// derived from grid, which has to stay declared above them because members are initialised in
// declaration order.
struct Sweep {
    const View& view;
    const ViewGrid& grid;
    const lanes::Kernel* kernel;
    std::vector<A::Number> params = numbers_of<A>(grid.params);
    std::vector<A::Number> starts = numbers_of<A>(grid.starts);
    std::vector<std::size_t> groups = column_groups(grid.columns);

    void range(Canvas& canvas, std::size_t first_group, std::size_t end_group) const
    {
        // A fresh sweeper on each call: a range takes over nothing from an earlier one except what
        // already lies on the canvas.
        ColumnSweeper<A> sweeper(view, grid, starts, canvas, kernel, OverflowHandling::mark);
        const auto failed = sweep_groups(
            sweeper, params, grid.columns, groups, first_group, end_group, 0, [](std::size_t) { return true; },
            [](std::size_t) {});
        EXPECT_FALSE(failed.has_value());
    }
};

TEST(SweepGroups, TwoRangesSplitAtAnyGroupDrawWhatOneSweepDraws)
{
    const RegionText regions[] = {
        {MapKind::logistic, "-5", "7.8", "-1", "2", 8, 14},
        {MapKind::quadratic, "-2", "0.25", "-2", "2", 12, std::nullopt},
        {MapKind::logistic, "2.8", "4", "0.2", "0.9", 16, 14},
        {MapKind::logistic, "2.8", "4", "0.2", "0.9", 8, std::nullopt},
        {MapKind::quadratic, "-2", "0.25", "0.5", "1.5", 8, 14},
        {MapKind::logistic, "1", "4", "0.05", "0.5", 8, 14},
    };
    std::vector<const lanes::Kernel*> kernels{nullptr};  // row by row
    kernels.push_back(&lanes::best_kernel());            // in lanes
    for (const RegionText& region : regions) {
        const auto view = region_view(region, {24, 18});
        ASSERT_TRUE(view.ok()) << view.error;
        const auto grid = plan_view(*view.value);
        ASSERT_TRUE(grid.ok()) << grid.error;
        for (const lanes::Kernel* kernel : kernels) {
            SCOPED_TRACE(region.param_low + ":" + region.param_high + " " + region.start_low + ":" + region.start_high
                         + (kernel == nullptr ? " row by row" : " in lanes"));
            const Sweep sweep{*view.value, *grid.value, kernel};
            // The vector holds boundaries, one more than there are groups: four entries make three
            // groups. With more than two groups at least two different splits are tried, 1 and 2
            // when there are three.
            const std::size_t group_count = sweep.groups.size() - 1;
            ASSERT_GT(group_count, 2u);
            Canvas whole(view.value->width, view.value->height);
            // The picture to match: one sweeper over every group, with the same kernel as the
            // split runs below, so that a difference points to the split.
            sweep.range(whole, 0, group_count);
            // Starting at 1 and staying below group_count leaves neither range empty.
            for (std::size_t split = 1; split < group_count; ++split) {
                SCOPED_TRACE("split at group " + std::to_string(split));
                Canvas parts(view.value->width, view.value->height);
                sweep.range(parts, split, group_count);  // the later range first, as a worker may
                sweep.range(parts, 0, split);
                // Copied into vectors, which gtest can compare and print element by element.
                const auto a = parts.pixels(), b = whole.pixels();
                ASSERT_EQ(std::vector<std::uint8_t>(a.begin(), a.end()), std::vector<std::uint8_t>(b.begin(), b.end()));
            }
        }
    }
}

}  // namespace
}  // namespace pd
