// The axes' ticks: round numbers at the pixels the view maps them to, for
// a wide region, a close one and one at the precision wall.

#include <gtest/gtest.h>

#include "explorer/axes.h"

#include <ostream>
#include <string>
#include <vector>

namespace pd::explorer {

void PrintTo(const Tick& t, std::ostream* os) { *os << t.pixel << ":" << t.label; }

namespace {

View view_of_text(const RegionText& r, Size size)
{
    const Checked<View> v = region_view(r, size);
    EXPECT_TRUE(v.ok()) << v.error;
    return *v.value;
}

TEST(Axes, TicksAtRoundNumbersWhereTheViewMapsThem)
{
    const struct {
        const char* name;
        RegionText region;
        Size size;
        int spacing;
        std::vector<Tick> param, start;
    } cases[] = {
        // logwide's region: 50 columns per unit of param, 160 rows per unit of start.
        {"logwide",
         {MapKind::logistic, "-5", "7.8", "-1", "2", 8, 14},
         {640, 480},
         60,
         {{50, "-4"}, {150, "-2"}, {250, "0"}, {350, "2"}, {450, "4"}, {550, "6"}},
         {{479, "-1"}, {399, "-0.5"}, {319, "0"}, {239, "0.5"}, {159, "1"}, {79, "1.5"}}},
        // Close in: 20000 columns per unit; the labels need their room.
        {"close",
         {MapKind::quadratic, "-1.76", "-1.74", "0.1", "0.12", 8, 14},
         {400, 300},
         60,
         {{0, "-1.76"}, {100, "-1.755"}, {200, "-1.75"}, {300, "-1.745"}},
         {{299, "0.1"}, {224, "0.105"}, {149, "0.11"}, {74, "0.115"}}},
        // At the precision wall: a step of a few units in the last place of
        // 3.5; each label's nearest Real48 lands on its own column.
        {"precision_wall",
         {MapKind::logistic, "3.5", "3.500000001", "0.5", "0.500000001", 8, 14},
         {100, 50},
         15,
         {{0, "3.5"}, {20, "3.5000000002"}, {40, "3.5000000004"}, {60, "3.5000000006"}, {80, "3.5000000008"}},
         {{49, "0.5"}, {24, "0.5000000005"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const View view = view_of_text(c.region, c.size);
        EXPECT_EQ(param_ticks(view, c.spacing, 0), c.param);
        EXPECT_EQ(start_ticks(view, c.spacing), c.start);
    }
}

// Labels too wide for the spacing move the ticks further apart.
TEST(Axes, ParamLabelsKeepTheirRoom)
{
    const View view = view_of_text({MapKind::logistic, "3.5", "3.500000001", "0.5", "0.500000001", 8, 14}, {100, 50});
    // 2e-10 apart is 20 columns: too narrow for "3.5000000002" at 8 pixels
    // a character; 1e-9 apart (100 columns) leaves only 3.5 on the diagram.
    EXPECT_EQ(param_ticks(view, 15, 8), (std::vector<Tick>{{0, "3.5"}}));
    const View wide = view_of_text({MapKind::logistic, "-5", "7.8", "-1", "2", 8, 14}, {640, 480});
    EXPECT_EQ(param_ticks(wide, 10, 8).size(), 13u);  // every unit: 50 columns, room for "-4"
}

}  // namespace
}  // namespace pd::explorer
