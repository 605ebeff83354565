#include "platform/palette.h"

#include <gtest/gtest.h>

#include <utility>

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

// The colours as 0xRRGGBB: the index's low four bits, the overflow mark apart.
TEST(PaletteTest, RgbOfGivesEachColourAsOneWord)
{
    const std::pair<int, Rgb32> cases[] = {
        {0, 0x000000},  {1, 0x0000AA},  {6, 0xAA5500},  {8, 0x555555},    {14, 0xFFFF55},
        {15, 0xFFFFFF}, {16, 0x808000}, {17, 0x0000AA}, {0x1E, 0xFFFF55},
    };
    for (const auto& [colour, rgb] : cases)
        EXPECT_EQ(rgb_of(colour), rgb) << colour;
}

}  // namespace
}  // namespace pd
