// The parallel PNG encoder: whatever the size, the filter, the compression
// and the split into pieces, libpng reads back every pixel of the canvas.

#include "platform/png_encode.h"
#include "platform/png_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace pd {
namespace {

IndexedImage decoded(const std::vector<std::uint8_t>& png)
{
    const auto path = std::filesystem::temp_directory_path() / ("png-encode-test-" + std::to_string(::getpid()) + ".png");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    IndexedImage image = read_png(path);
    std::filesystem::remove(path);
    return image;
}

// Random colours in runs, as pictures have them, with single pixels between.
Canvas random_canvas(int width, int height, std::mt19937& random)
{
    Canvas canvas(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width;) {
            const int run = static_cast<int>(random() % 9) + 1;
            const auto colour = static_cast<std::uint16_t>(random() % 16);
            for (int i = 0; i < run && x < width; ++i, ++x)
                canvas.put_pixel(x, y, colour);
        }
    return canvas;
}

struct Encoding {
    const char* name;
    PngEncoding encoding;
};

TEST(EncodePng, EveryPixelComesBackFromLibpng)
{
    std::mt19937 random(7);
    const Encoding encodings[] = {
        {"defaults", {}},
        {"sub_level_6_pieces_of_3_rows", {6, PngEncoding::Filter::sub, false, 0, 3}},
        {"up_pieces_of_1_row_one_thread", {1, PngEncoding::Filter::up, false, 1, 1}},
        {"up_run_length_pieces_of_5_rows", {1, PngEncoding::Filter::up, true, 3, 5}},
        {"stored_level_0", {0, PngEncoding::Filter::none, false, 2, 4}},
    };
    for (const auto& [width, height] : {std::pair {1, 1}, {7, 3}, {33, 17}, {640, 480}, {1001, 9}}) {
        const Canvas canvas = random_canvas(width, height, random);
        for (const auto& e : encodings) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " " + e.name);
            const IndexedImage image = decoded(encode_png(canvas, e.encoding));
            ASSERT_EQ(image.width, width);
            ASSERT_EQ(image.height, height);
            ASSERT_EQ(image.palette.size(), standard_palette.size());
            EXPECT_TRUE(std::equal(image.palette.begin(), image.palette.end(), standard_palette.begin()));
            EXPECT_TRUE(std::equal(image.indices.begin(), image.indices.end(), canvas.pixels().begin(),
                                   canvas.pixels().end()));
        }
    }
}

}  // namespace
}  // namespace pd
