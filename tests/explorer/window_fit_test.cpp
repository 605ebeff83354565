// The size of a new window's diagram on desktops of several sizes.

#include <gtest/gtest.h>

#include "explorer/status_line.h"
#include "explorer/window_fit.h"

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
        // Any size for a region: the whole usable area less the decorations
        // and the status area (at scale 2 from 1280 wide on).
        {"region_1080p", {1920, 1080}, std::nullopt, false, {1904, 1080 - 64 - status_height(2)}, false},
        {"region_768", {1024, 768}, std::nullopt, false, {1008, 768 - 64 - status_height(1)}, false},
        // A preset's picture: the largest whole multiple of 640 x 480.
        {"preset_1080p", {1920, 1080}, std::nullopt, true, {640, 480}, false},
        {"preset_1600", {1600, 1600}, std::nullopt, true, {1280, 960}, false},
        {"preset_tiny", {800, 500}, std::nullopt, true, {640, 480}, false},
        // A size that fits is kept; one that does not is shrunk in proportion.
        {"fits", {1920, 1080}, Size {1280, 720}, false, {1280, 720}, false},
        {"too_tall", {1920, 1080}, Size {1920, 1080}, false, {1359, 764}, true},
        {"too_large_for_768", {1024, 768}, Size {1920, 1080}, false, {1008, 567}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DiagramFit fit = fit_diagram(c.usable, c.requested, c.whole_multiple);
        EXPECT_EQ(fit.diagram, c.diagram);
        EXPECT_EQ(fit.shrunk, c.shrunk);
        if (!(c.whole_multiple && c.usable.height < 480 + 64 + status_height(1))) {
            EXPECT_TRUE(fits(fit.diagram, c.usable));
        }
        if (c.shrunk) {
            // One pixel wider in proportion would not fit.
            const int w = fit.diagram.width + 1;
            EXPECT_FALSE(fits({w, c.requested->height * w / c.requested->width}, c.usable));
        }
    }
}

TEST(WindowFit, TheShrunkSizeIsSaidInOneLine)
{
    EXPECT_EQ(shrunk_line("--size", {1920, 1080}, {1920, 1080}, {1391, 784}),
              "--size 1920x1080 does not fit the desktop's 1920x1080 with the status area: the diagram is 1391x784");
}

}  // namespace
}  // namespace pd::explorer
