#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/font.h"

namespace pd {
namespace {

// A canvas wider than tall and smaller than the screen, so that a clip
// against the wrong side or the screen's size shows.
constexpr int W = 37;
constexpr int H = 11;

// The expected picture, drawn by the most obvious means.
struct Picture {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(W) * H, 0);

    void set(std::int64_t x, std::int64_t y, std::uint8_t colour)
    {
        if (x >= 0 && x < W && y >= 0 && y < H)
            pixels[static_cast<std::size_t>(y * W + x)] = colour;
    }
};

void expect_same(const Canvas& canvas, const Picture& picture)
{
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(canvas.at(x, y), picture.pixels[static_cast<std::size_t>(y * W + x)]) << "at " << x << ", " << y;
}

TEST(Canvas, BarsAreClippedToTheCanvas)
{
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {3, 2, 8, 5},      // inside
        {8, 5, 3, 2},      // corners swapped
        {-5, -5, 40, 20},  // over every edge
        {30, 8, 36, 10},   // up to the last column and row
        {37, 0, 50, 10},   // right of the canvas
        {0, 11, 36, 30},   // below the canvas
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + " " + std::to_string(c.y1) + " " + std::to_string(c.x2) + " "
                     + std::to_string(c.y2));
        Canvas canvas(W, H);
        canvas.fill_bar(c.x1, c.y1, c.x2, c.y2, 0x1A);  // only the low four bits are kept
        Picture picture;
        // Walked from just outside the canvas, so that the loops stay short.
        for (std::int64_t y = std::max(std::min(c.y1, c.y2), -1); y <= std::max(c.y1, c.y2) && y <= H; ++y)
            for (std::int64_t x = std::max(std::min(c.x1, c.x2), -1); x <= std::max(c.x1, c.x2) && x <= W; ++x)
                picture.set(x, y, 0x0A);
        expect_same(canvas, picture);
    }
}

TEST(Canvas, TextIsClippedToTheCanvas)
{
    struct Case {
        int x, y;
    };
    const Case cases[] = {{0, 0}, {-5, 2}, {30, 6}, {3, -4}, {-8, 0}, {0, 11}, {INT_MIN, 0}, {INT_MAX - 3, 0}};
    const std::string text = "A#g%";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        Canvas canvas(W, H);
        canvas.draw_text(c.x, c.y, text, 0x13);
        Picture picture;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const Glyph& glyph = glyph_for(static_cast<unsigned char>(text[i]));
            for (int r = 0; r < 8; ++r)
                for (int col = 0; col < 8; ++col)
                    if (glyph[static_cast<std::size_t>(r)] & (0x80 >> col))
                        picture.set(std::int64_t{c.x} + 8 * static_cast<std::int64_t>(i) + col, std::int64_t{c.y} + r,
                                    0x03);
        }
        expect_same(canvas, picture);
    }
}

}  // namespace
}  // namespace pd
