// The size of a new window's diagram on desktops of several sizes.

#include <gtest/gtest.h>

#include "explorer/status_line.h"
#include "explorer/window_fit.h"

#include <string>

namespace pd::explorer {
namespace {

TEST(WindowFit, TheDiagramAndItsStatusAreaFitTheDesktop)
{
    const struct {
        const char* name;
        Size usable;
        std::optional<Size> requested;
        bool whole_multiple;
        Size diagram;
        bool shrunk;
    } cases[] = {
        // Any size for a region: the whole usable area less the decorations,
        // the axes' margins and the status area (at scale 2 from 1280 wide on).
        {"region_1080p", {1920, 1080}, std::nullopt, false, {1904 - 204, 1016 - 28 - 252}, false},
        {"region_768", {1024, 768}, std::nullopt, false, {1008 - 102, 704 - 14 - 126}, false},
        // A preset's picture: the largest whole multiple of 640 x 480.
        {"preset_1080p", {1920, 1080}, std::nullopt, true, {640, 480}, false},
        {"preset_1600", {1600, 1600}, std::nullopt, true, {1280, 960}, false},
        {"preset_tiny", {800, 500}, std::nullopt, true, {640, 480}, false},
        // A size that fits is kept; one that does not is shrunk in proportion.
        {"fits", {1920, 1080}, Size{1280, 720}, false, {1280, 720}, false},
        {"too_tall", {1920, 1080}, Size{1920, 1080}, false, {1310, 736}, true},
        {"too_large_for_768", {1024, 768}, Size{1920, 1080}, false, {906, 509}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DiagramFit fit = fit_diagram(c.usable, c.requested, c.whole_multiple);
        EXPECT_EQ(fit.diagram, c.diagram);
        EXPECT_EQ(fit.shrunk, c.shrunk);
        if (std::string(c.name) != "preset_tiny") {
            EXPECT_TRUE(fits(fit.diagram, c.usable));
        }
        if (c.shrunk) {
            // One pixel wider in proportion would not fit.
            const int w = fit.diagram.width + 1;
            EXPECT_FALSE(fits({w, c.requested->height * w / c.requested->width}, c.usable));
        }
    }
}

// A preset's picture on any desktop: the largest whole multiple of
// 640 x 480 whose window fits, or 1x where not even that one does. Swept a
// pixel at a time across the sides where the multiples change.
TEST(WindowFit, APreset_sPictureIsTheLargestWholeMultipleThatFits)
{
    const auto check = [](Size usable) {
        const Size d = fit_diagram(usable, std::nullopt, true).diagram;
        const int scale = d.width / preset_width;
        ASSERT_GE(scale, 1);
        ASSERT_EQ(d, (Size{preset_width * scale, preset_height * scale}));
        if (scale > 1) {
            ASSERT_TRUE(fits(d, usable)) << usable.width << "x" << usable.height;
        }
        ASSERT_FALSE(fits({preset_width * (scale + 1), preset_height * (scale + 1)}, usable))
            << usable.width << "x" << usable.height;
    };
    for (const int height : {300, 700, 1080, 1200, 1300, 2160, 5000})
        for (int width = 300; width <= 4200; ++width)
            check({width, height});
    for (const int width : {700, 1024, 1600, 1920, 2200, 3840, 8000})
        for (int height = 300; height <= 3300; ++height)
            check({width, height});
}

// The window around a diagram: the start axis's margin, the param axis's
// strip and the status area, at the scale its width gives.
TEST(WindowFit, TheWindowHoldsTheMarginsAndTheStatusArea)
{
    EXPECT_EQ(window_for({640, 480}), (Size{640 + 102, 480 + 14 + status_height(1)}));
    EXPECT_EQ(window_for({1100, 600}), (Size{1100 + 204, 600 + 28 + status_height(2)}));  // 1304 wide: scale 2
    EXPECT_EQ(window_for({1100 - 102, 600}).width, 998 + 102);                            // 1100 wide: scale 1
    for (const int width : {200, 1075, 1076, 1177, 1178, 1179, 4000}) {
        const WindowLayout l = layout_for({width, 100});
        EXPECT_EQ(layout_of_window(width + l.left).scale, l.scale) << width;
    }
}

TEST(WindowFit, TheShrunkSizeIsSaidInOneLine)
{
    EXPECT_EQ(shrunk_line("--size", {1920, 1080}, {1920, 1080}, {1310, 736}),
              "--size 1920x1080 does not fit the desktop's 1920x1080 with its axes and status area: the diagram is "
              "1310x736");
}

}  // namespace
}  // namespace pd::explorer
