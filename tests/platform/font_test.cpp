/*
 * Checks the glyph table through glyph_for, and then one label drawn through a Framebuffer. The
 * table tests walk character codes and compare whole glyphs or their row bytes, where a set bit is
 * ink and 0x80 is the leftmost column. The last test draws the label at the place of its strip and
 * reads the pixels back, so it depends on both the font and draw_text.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/framebuffer.h"

namespace pd {
namespace {

bool is_blank(const Glyph& glyph)
{
    for (const std::uint8_t row : glyph)
        if (row != 0)
            return false;
    return true;
}

std::string printable_name(int c) { return std::to_string(c) + " '" + static_cast<char>(c) + "'"; }

TEST(FontTest, EveryPrintableCharacterButSpaceHasInk)
{
    EXPECT_TRUE(is_blank(glyph_for(' ')));
    for (int c = 33; c <= 126; ++c)
        EXPECT_FALSE(is_blank(glyph_for(static_cast<unsigned char>(c)))) << printable_name(c);
}

TEST(FontTest, NoTwoPrintableCharactersShareAGlyph)
{
    // The whole glyph is the key, so emplace refuses a second character with the same rows and
    // returns the entry of the first, which the message then names. Starting at 32 includes the
    // blank space glyph, so another blank character would collide with it.
    std::map<Glyph, int> first_with_glyph;
    for (int c = 32; c <= 126; ++c) {
        const auto [at, inserted] = first_with_glyph.emplace(glyph_for(static_cast<unsigned char>(c)), c);
        EXPECT_TRUE(inserted) << printable_name(c) << " looks like " << printable_name(at->second);
    }
}

TEST(FontTest, CharactersOutsideThePrintableRangeAreBlank)
{
    for (int c = 0; c < 32; ++c)
        EXPECT_TRUE(is_blank(glyph_for(static_cast<unsigned char>(c)))) << c;
    for (int c = 127; c < 256; ++c)
        EXPECT_TRUE(is_blank(glyph_for(static_cast<unsigned char>(c)))) << c;
}

TEST(FontTest, NeighbouringCellsNeverTouch)
{
    // The outermost columns stay empty, so two characters side by side keep
    // at least two blank columns between them.
    for (int c = 32; c <= 126; ++c) {
        // 0x81 selects bits 7 and 0, the leftmost and rightmost of the eight columns.
        const Glyph& glyph = glyph_for(static_cast<unsigned char>(c));
        for (const std::uint8_t row : glyph)
            EXPECT_EQ(row & 0x81, 0) << printable_name(c);
    }
}

TEST(FontTest, TheLongestLabelFitsItsStripWithInkInEveryCell)
{
    const std::string label = "-4.9800000000E+00";
    ASSERT_EQ(label.size(), 17u);
    auto fb = std::make_unique<Framebuffer>();
    fb->draw_text(0, 470, label, 15);

    // Every lit pixel lies inside the strip (0, 470)-(200, 479).
    int lit = 0;
    for (int y = 0; y < Framebuffer::height; ++y)
        for (int x = 0; x < Framebuffer::width; ++x)
            if (fb->at(x, y) != 0) {
                ++lit;
                EXPECT_TRUE(x <= 200 && y >= 470 && y <= 479) << "(" << x << ", " << y << ")";
            }
    EXPECT_GT(lit, 0);
    // The strip's corners are inclusive: columns 0 to 200 are 201 pixels and rows 470 to 479 are
    // 10.
    EXPECT_LE(static_cast<int>(label.size()) * glyph_width, 201);
    EXPECT_LE(glyph_height, 10);

    // Each of the 17 cells shows its character.
    for (std::size_t i = 0; i < label.size(); ++i) {
        bool ink = false;
        for (int y = 470; y < 470 + glyph_height; ++y)
            for (int x = 0; x < glyph_width; ++x)
                ink = ink || fb->at(static_cast<int>(i) * glyph_width + x, y) != 0;
        EXPECT_TRUE(ink) << "cell " << i << " '" << label[i] << "'";
    }
}

}  // namespace
}  // namespace pd
