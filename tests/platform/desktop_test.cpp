// The whole factor a new window of the programs' screen takes on a desktop.

#include <gtest/gtest.h>

#include "platform/desktop.h"

namespace pd {
namespace {

TEST(WholeScale, TheLargestFactorThatFitsBothSides)
{
    const struct {
        int width, height, scale;
    } cases[] = {
        {640, 480, 1},
        {1279, 960, 1},
        {1280, 959, 1},
        {1280, 960, 2},
        {1904, 1016, 2},
        {1584, 1136, 2},
        {1920, 1440, 3},
        {3840, 2160, 4},
        {6400, 480, 1},
        {640, 4800, 1},
        // Too small for even the screen itself, or no room at all: 1.
        {639, 479, 1},
        {0, 0, 1},
        {-16, -64, 1},
        {-700, 2000, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whole_scale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

}  // namespace
}  // namespace pd
