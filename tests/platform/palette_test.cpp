#include "platform/palette.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace pd {
namespace {

TEST(PaletteTest, HoldsTheSixteenStandardColours)
{
    // Black, blue, green, cyan, red, magenta, brown (not dark yellow), light
    // grey, then the eight bright ones.
    const Rgb expected[16] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    };
    ASSERT_EQ(standard_palette.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(standard_palette[i].r, expected[i].r);
        EXPECT_EQ(standard_palette[i].g, expected[i].g);
        EXPECT_EQ(standard_palette[i].b, expected[i].b);
    }
}

}  // namespace
}  // namespace pd
