/*
 * Holds the Framebuffer against a deliberately simple model of the screen. A test makes the same
 * drawing on both, the framebuffer through its own calls and Picture through bounds-checked single
 * pixels, and same_pixels then compares the whole screen, so stray pixels are caught as well as
 * missing ones. The generation counter is checked alongside: it has to move when a pixel changes
 * and stay put when a call leaves the screen as it was. Tables of bars and text positions drive
 * the clipping tests, with coordinates up to the limits of int.
 */
#include "platform/framebuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/font.h"

namespace pd {
namespace {

constexpr int W = Framebuffer::width;
constexpr int H = Framebuffer::height;

// A plain picture of the screen, drawn by the most obvious means, to hold the
// framebuffer against.
struct Picture {
    // Row-major, one byte per pixel, starting at 0 to match a new framebuffer.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H, 0);

    // The coordinates are 64-bit so that callers can add offsets to values near INT_MAX without
    // overflow. Points off the screen are dropped here, which is the only clipping the model has.
    void set(std::int64_t x, std::int64_t y, std::uint8_t colour)
    {
        if (x >= 0 && x < W && y >= 0 && y < H)
            pixels[static_cast<std::size_t>(y * W + x)] = colour;
    }
    void text(std::int64_t x, std::int64_t y, const std::string& s, std::uint8_t colour)
    {
        for (std::size_t i = 0; i < s.size(); ++i) {
            // The cast keeps codes from 128 up positive where char is signed. Character i starts 8
            // * i pixels to the right, and only set bits are drawn, so the background shows
            // through the rest of the cell.
            const Glyph& glyph = glyph_for(static_cast<unsigned char>(s[i]));
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (glyph[static_cast<std::size_t>(r)] & (0x80 >> c))
                        set(x + 8 * static_cast<std::int64_t>(i) + c, y + r, colour);
        }
    }
};

// Reports the first pixel where the framebuffer and the picture disagree.
testing::AssertionResult same_pixels(const Framebuffer& fb, const Picture& expected)
{
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Held as int so that a failure message prints a number; a uint8_t would be streamed
            // as a character.
            const int want = expected.pixels[static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)];
            if (fb.at(x, y) != want)
                return testing::AssertionFailure()
                    << "pixel (" << x << ", " << y << ") is " << int{fb.at(x, y)} << ", expected " << want;
        }
    return testing::AssertionSuccess();
}

int count_colour(const Framebuffer& fb, std::uint8_t colour)
{
    int n = 0;
    for (const std::uint8_t p : fb.pixels())
        n += p == colour;
    return n;
}

TEST(FramebufferTest, StartsBlackAndClearFillsEveryPixel)
{
    auto fb = std::make_unique<Framebuffer>();
    EXPECT_EQ(count_colour(*fb, 0), W * H);
    fb->clear(9);
    EXPECT_EQ(count_colour(*fb, 9), W * H);
    fb->clear();
    EXPECT_EQ(count_colour(*fb, 0), W * H);
}

struct PixelCase {
    int x, y;
    bool on_screen;
};

TEST(FramebufferTest, PutPixelSetsOnScreenPointsAndDropsTheRest)
{
    // The pairs straddle each edge: W - 1 and H - 1 are the last column and row, W and H the first
    // ones outside.
    const PixelCase cases[] = {
        {0, 0, true},     {W - 1, 0, true},      {0, H - 1, true},    {W - 1, H - 1, true},
        {320, 240, true}, {-1, 0, false},        {W, 0, false},       {0, -1, false},
        {0, H, false},    {W, H, false},         {-1, -1, false},     {W, 100, false},
        {100, H, false},  {INT_MIN, 0, false},   {0, INT_MAX, false}, {INT_MAX, INT_MAX, false},
        {-W, -H, false},  {W + 1, H - 1, false},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        auto fb = std::make_unique<Framebuffer>();
        const auto before = fb->generation();
        fb->put_pixel(c.x, c.y, 7);
        Picture expected;
        // Picture drops off-screen points by itself, so the same two lines serve both kinds of
        // case. Colour 7 differs from the black start, so a point on the screen has to move the
        // generation.
        expected.set(c.x, c.y, 7);
        EXPECT_TRUE(same_pixels(*fb, expected));
        EXPECT_EQ(fb->generation() != before, c.on_screen);
        EXPECT_EQ(count_colour(*fb, 7), c.on_screen ? 1 : 0);
    }
}

TEST(FramebufferTest, OnlyTheLowFourBitsOfAColourReachTheScreen)
{
    // The values above 15 show that the high bits are masked off, not clamped: 16 becomes 0, 0x1F
    // becomes 15, 0x100 becomes 0 and 0x8005 becomes 5.
    const std::uint16_t colours[] = {0, 1, 15, 16, 17, 0x1F, 0xF0, 0x100, 0xFFFF, 0x8005};
    for (const std::uint16_t colour : colours) {
        SCOPED_TRACE(testing::Message() << "colour " << colour);
        auto fb = std::make_unique<Framebuffer>();
        fb->put_pixel(3, 4, colour);
        fb->fill_bar(10, 10, 12, 12, colour);
        fb->draw_text(100, 100, "8", colour);
        EXPECT_EQ(fb->at(3, 4), colour & 0x0F);
        EXPECT_EQ(fb->at(11, 11), colour & 0x0F);
        for (const std::uint8_t p : fb->pixels())
            ASSERT_LT(p, 16);
        Picture expected;
        expected.set(3, 4, static_cast<std::uint8_t>(colour & 0x0F));
        // Both corners belong to the bar, so (10, 10)-(12, 12) is nine pixels.
        for (int y = 10; y <= 12; ++y)
            for (int x = 10; x <= 12; ++x)
                expected.set(x, y, static_cast<std::uint8_t>(colour & 0x0F));
        expected.text(100, 100, "8", static_cast<std::uint8_t>(colour & 0x0F));
        EXPECT_TRUE(same_pixels(*fb, expected));
    }
}

// The first four coordinates go to fill_bar as they stand, in either order and possibly off the
// screen. The last four are the result already sorted and clipped.
struct BarCase {
    const char* name;
    int x1, y1, x2, y2;
    int left, top, right, bottom;  // the pixels expected, inclusive; left > right for none
};

void PrintTo(const BarCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
}

// Clipping moves only the sides that stick out: clipped_right runs from W - 3 to W + 5 and keeps
// the three columns W - 3 to W - 1. Cases that draw nothing use 0, 0, -1, -1, which leaves the
// loops over the expected rectangle empty. The names become test names, so they must be unique and
// made of letters, digits and underscores.
const BarCase bar_cases[] = {
    {"label_strip", 0, 470, 200, 479, 0, 470, 200, 479},
    {"single_pixel", 5, 6, 5, 6, 5, 6, 5, 6},
    {"one_row", 10, 20, 30, 20, 10, 20, 30, 20},
    {"one_column", 10, 20, 10, 40, 10, 20, 10, 40},
    {"corners_swapped", 30, 40, 10, 20, 10, 20, 30, 40},
    {"x_swapped_only", 30, 20, 10, 40, 10, 20, 30, 40},
    {"y_swapped_only", 10, 40, 30, 20, 10, 20, 30, 40},
    {"whole_screen", 0, 0, W - 1, H - 1, 0, 0, W - 1, H - 1},
    {"beyond_every_edge", -50, -60, W + 70, H + 80, 0, 0, W - 1, H - 1},
    {"clipped_left", -5, 10, 3, 12, 0, 10, 3, 12},
    {"clipped_right", W - 3, 10, W + 5, 12, W - 3, 10, W - 1, 12},
    {"clipped_top", 10, -5, 12, 3, 10, 0, 12, 3},
    {"clipped_bottom", 10, H - 3, 12, H + 5, 10, H - 3, 12, H - 1},
    {"bottom_right_corner", W - 1, H - 1, W + 100, H + 100, W - 1, H - 1, W - 1, H - 1},
    {"left_of_screen", -10, 0, -1, 10, 0, 0, -1, -1},
    {"right_of_screen", W, 0, W + 10, 10, 0, 0, -1, -1},
    {"above_screen", 0, -10, 10, -1, 0, 0, -1, -1},
    {"below_screen", 0, H, 10, H + 10, 0, 0, -1, -1},
    {"column_640", W, 0, W, H - 1, 0, 0, -1, -1},
    {"extreme_coordinates", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, W - 1, H - 1},
};

class FillBarTest : public testing::TestWithParam<BarCase> { };

TEST_P(FillBarTest, FillsTheClippedRectangleWithBothCornersIncluded)
{
    const BarCase& c = GetParam();
    auto fb = std::make_unique<Framebuffer>();
    // A background other than black shows pixels wrongly reset to 0. The generation is read after
    // this call, since the clear itself changes the screen.
    fb->clear(1);
    const auto before = fb->generation();
    fb->fill_bar(c.x1, c.y1, c.x2, c.y2, 12);

    Picture expected;
    std::fill(expected.pixels.begin(), expected.pixels.end(), std::uint8_t{1});
    for (int y = c.top; y <= c.bottom; ++y)
        for (int x = c.left; x <= c.right; ++x)
            expected.set(x, y, 12);
    EXPECT_TRUE(same_pixels(*fb, expected));
    const bool drew = c.left <= c.right;
    EXPECT_EQ(fb->generation() != before, drew);
    if (drew) {
        // Inclusive corners add one to each side: label_strip gives 201 * 10 = 2010 pixels.
        EXPECT_EQ(count_colour(*fb, 12), (c.right - c.left + 1) * (c.bottom - c.top + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Framebuffer, FillBarTest, testing::ValuesIn(bar_cases),
                         [](const testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST(FramebufferTest, TextIsAnchoredAtItsTopLeftCornerAndAdvancesEightPixels)
{
    auto fb = std::make_unique<Framebuffer>();
    fb->draw_text(10, 20, "E+", 14);
    for (int r = 0; r < glyph_height; ++r)
        for (int c = 0; c < glyph_width; ++c) {
            SCOPED_TRACE(testing::Message() << "glyph row " << r << ", column " << c);
            // Column c of a glyph is the bit 0x80 >> c. The second character is looked up from x =
            // 18, which is 10 plus one cell of 8.
            const bool e_ink = (glyph_for('E')[static_cast<std::size_t>(r)] & (0x80 >> c)) != 0;
            const bool plus_ink = (glyph_for('+')[static_cast<std::size_t>(r)] & (0x80 >> c)) != 0;
            EXPECT_EQ(fb->at(10 + c, 20 + r), e_ink ? 14 : 0);
            EXPECT_EQ(fb->at(18 + c, 20 + r), plus_ink ? 14 : 0);
        }
    // Nothing outside the two cells.
    Picture expected;
    expected.text(10, 20, "E+", 14);
    EXPECT_TRUE(same_pixels(*fb, expected));
}

TEST(FramebufferTest, TextDrawsOnlyTheSetPixelsOfItsGlyphs)
{
    auto fb = std::make_unique<Framebuffer>();
    // On colour 3, a draw_text that painted the whole cell, or the space between the digits, would
    // show up at once.
    fb->clear(3);
    fb->draw_text(0, 0, "0 1", 15);
    Picture expected;
    std::fill(expected.pixels.begin(), expected.pixels.end(), std::uint8_t{3});
    expected.text(0, 0, "0 1", 15);
    EXPECT_TRUE(same_pixels(*fb, expected));
    // Guards against a vacuous match, where the glyphs hold no ink and both pictures stay plain.
    EXPECT_GT(count_colour(*fb, 15), 0);
}

struct TextCase {
    const char* name;
    int x, y;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name << " at (" << c.x << ", " << c.y << ")"; }

// The text has 17 characters, 136 pixels in all. Starting at -8 * 15 = -120, its first 15 cells
// lie off the screen and the last two land at x = 0 and x = 8. The far cases sit so close to the
// limits of int that adding cell offsets in int could overflow.
const TextCase text_cases[] = {
    {"inside", 100, 100},
    {"cut_by_left_edge", -13, 100},
    {"cut_by_right_edge", W - 29, 100},
    {"cut_by_top_edge", 100, -5},
    {"cut_by_bottom_edge", 100, H - 3},
    {"cut_at_top_left_corner", -3, -3},
    {"cut_at_bottom_right_corner", W - 20, H - 4},
    {"starts_left_of_screen_reaches_in", -8 * 15, 50},
    {"entirely_above", 10, -8},
    {"entirely_below", 10, H},
    {"entirely_right", W, 10},
    {"far_left", INT_MIN + 5, 10},
    {"far_right", INT_MAX - 5, 10},
    {"far_above", 10, INT_MIN},
    {"far_below", 10, INT_MAX - 3},
};

class DrawTextClipTest : public testing::TestWithParam<TextCase> { };

TEST_P(DrawTextClipTest, KeepsExactlyThePixelsOnTheScreen)
{
    const TextCase& c = GetParam();
    const std::string text = "-4.9800000000E+00";
    auto fb = std::make_unique<Framebuffer>();
    fb->draw_text(c.x, c.y, text, 10);
    Picture expected;
    // The model adds the offsets in 64 bits, so it stays exact for the far cases too.
    expected.text(c.x, c.y, text, 10);
    EXPECT_TRUE(same_pixels(*fb, expected));
}

INSTANTIATE_TEST_SUITE_P(Framebuffer, DrawTextClipTest, testing::ValuesIn(text_cases),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(FramebufferTest, TextOutsideThePrintableRangeDrawsNothingButStillAdvances)
{
    auto fb = std::make_unique<Framebuffer>();
    // Three codes outside 32 to 126 come before the Z, which therefore starts at 3 * 8 = 24.
    fb->draw_text(0, 0, std::string("\x01\x7F\xFFZ", 4), 15);
    Picture expected;
    expected.text(24, 0, "Z", 15);
    EXPECT_TRUE(same_pixels(*fb, expected));
}

TEST(FramebufferTest, ALaterLabelFullyReplacesAnEarlierOneInTheStrip)
{
    const std::string labels[] = {"-4.9800000000E+00", "-8.4071416495E-11", " 4.0000000002E+00", " 7.8000000000E+00"};
    auto fb = std::make_unique<Framebuffer>();
    // Starts at 1 because each round draws the label before it first.
    for (std::size_t i = 1; i < std::size(labels); ++i) {
        SCOPED_TRACE(labels[i]);
        fb->fill_bar(0, 470, 200, 479, 0);
        fb->draw_text(0, 470, labels[i - 1], 15);
        // This bar does the replacing: text sets only its ink, so without it the strokes of the
        // earlier label would remain wherever the new one has none.
        fb->fill_bar(0, 470, 200, 479, 0);
        fb->draw_text(0, 470, labels[i], 15);
        Picture expected;
        expected.text(0, 470, labels[i], 15);
        EXPECT_TRUE(same_pixels(*fb, expected));
    }
}

TEST(FramebufferTest, GenerationCountsChanges)
{
    auto fb = std::make_unique<Framebuffer>();
    auto last = fb->generation();
    // Each call also moves the mark forward, so it reports only what happened since the previous
    // call. It must run after every step, or a change would be credited to a later one.
    const auto changed = [&] {
        const bool moved = fb->generation() > last;
        last = fb->generation();
        return moved;
    };
    fb->put_pixel(1, 1, 5);
    EXPECT_TRUE(changed());
    fb->put_pixel(1, 1, 5);
    EXPECT_FALSE(changed()) << "the pixel already had that colour";
    fb->put_pixel(1, 1, 0x15);
    EXPECT_FALSE(changed()) << "0x15 is colour 5 on the screen";
    fb->put_pixel(W, 0, 5);
    EXPECT_FALSE(changed());
    fb->fill_bar(0, 0, 3, 3, 2);
    EXPECT_TRUE(changed());
    fb->fill_bar(0, 0, 3, 3, 2);
    EXPECT_FALSE(changed());
    // The bar lies wholly above and to the left of the screen, so nothing is left of it after
    // clipping.
    fb->fill_bar(-9, -9, -1, -1, 2);
    EXPECT_FALSE(changed());
    fb->draw_text(100, 100, "A", 15);
    EXPECT_TRUE(changed());
    fb->draw_text(100, H, "A", 15);
    EXPECT_FALSE(changed());
    // The bar in colour 2 and the letter are still on the screen, so clearing to black does change
    // pixels.
    fb->clear(0);
    EXPECT_TRUE(changed());
}

}  // namespace
}  // namespace pd
