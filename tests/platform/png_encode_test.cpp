// The parallel PNG encoder: whatever the size, the filter, the compression
// and the split into pieces, libpng reads back every pixel of the canvas,
// overflow marks included.

#include "platform/palette.h"
#include "platform/png_encode.h"
#include "platform/png_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>
#include <string>

namespace pd {
namespace {

// Goes through a file because read_png is given a path. The process id in the name keeps test
// processes that run at the same time from overwriting each other's picture.
IndexedImage decoded(const std::vector<std::uint8_t>& png)
{
    const auto path
        = std::filesystem::temp_directory_path() / ("png-encode-test-" + std::to_string(::getpid()) + ".png");
    // The stream closes at the end of this statement, so the file is complete when read_png opens
    // it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    IndexedImage image = read_png(path);
    std::filesystem::remove(path);
    return image;
}

// Random colours in runs, as pictures have them, with single pixels
// between; with marks, overflow_colour among them.
Canvas random_canvas(int width, int height, bool marks, std::mt19937& random)
{
    Canvas canvas(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width;) {
            // A run is 1 to 9 pixels long. The inner loop advances x and stops at the right edge,
            // so a run does not spill into the next row.
            const int run = static_cast<int>(random() % 9) + 1;
            const auto colour = static_cast<std::uint8_t>(random() % (marks ? 17 : 16));
            for (int i = 0; i < run && x < width; ++i, ++x)
                canvas.pixel_row(y)[x] = colour;
        }
    // A 1x1 canvas draws a single random pixel and could miss the mark, and then the 8-bit check
    // in the test would not hold.
    if (marks)
        canvas.pixel_row(height - 1)[width - 1] = overflow_colour;  // at least one
    return canvas;
}

struct Encoding {
    const char* name;
    PngEncoding encoding;
};

TEST(EncodePng, EveryPixelComesBackFromLibpng)
{
    // The fixed seed gives the same canvases on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // In pieces of one row, the row above, from which the up filter predicts, belongs to another
    // piece for every row but the first.
    const Encoding encodings[] = {
        {"defaults", {}},
        {"sub_level_6_pieces_of_3_rows", {6, PngEncoding::Filter::sub, false, 0, 3}},
        {"up_pieces_of_1_row_one_thread", {1, PngEncoding::Filter::up, false, 1, 1}},
        {"up_run_length_pieces_of_5_rows", {1, PngEncoding::Filter::up, true, 3, 5}},
        {"stored_level_0", {0, PngEncoding::Filter::none, false, 2, 4}},
    };
    std::vector<Rgb> with_overflow(standard_palette.begin(), standard_palette.end());
    with_overflow.push_back(overflow_rgb);
    // Odd widths leave half a byte over at four bits per pixel: 7 pixels take 3.5 bytes, padded to
    // 4. Nine rows in pieces of 5 leave a shorter last piece of 4.
    for (const auto& [width, height] : {std::pair{1, 1}, {7, 3}, {33, 17}, {640, 480}, {1001, 9}})
        for (const bool marks : {false, true}) {
            const Canvas canvas = random_canvas(width, height, marks, random);
            for (const auto& e : encodings) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + e.name
                             + (marks ? " with overflow marks" : ""));
                const std::vector<std::uint8_t> png = encode_png(canvas, e.encoding);
                // The bit depth follows 8 signature bytes, 4 of chunk length, 4 of chunk type, 4
                // of width and 4 of height, hence index 24. A mark has palette index 16, which
                // does not fit in four bits.
                ASSERT_EQ(png[24], marks ? 8 : 4);  // the header's bits per pixel
                const IndexedImage image = decoded(png);
                ASSERT_EQ(image.width, width);
                ASSERT_EQ(image.height, height);
                if (marks)
                    EXPECT_EQ(image.palette, with_overflow);
                else
                    EXPECT_TRUE(std::equal(image.palette.begin(), image.palette.end(), standard_palette.begin(),
                                           standard_palette.end()));
                // With both ends given, std::equal compares the lengths as well as the pixels.
                EXPECT_TRUE(std::equal(image.indices.begin(), image.indices.end(), canvas.pixels().begin(),
                                       canvas.pixels().end()));
            }
        }
}

}  // namespace
}  // namespace pd
