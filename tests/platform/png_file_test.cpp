/*
 * Writes framebuffers with write_png, reads them back with read_png and compares size, palette and
 * pixels, then provokes failures and looks at what is left in the test's folder. busy_picture
 * supplies the drawing, image_of brings a framebuffer into the same form as a picture that was
 * read, and first_difference compares two of that form. The RGB and grey inputs are written
 * directly through libpng, because write_png is given a framebuffer. The test with a file size
 * limit does its writing in a child process, since the limit and the ignored signal apply to the
 * whole process.
 */
#include "platform/framebuffer.h"
#include "platform/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "test_folder.h"

namespace pd {
namespace {

namespace fs = std::filesystem;

using PngFileTest = testing_support::TestFolder;

// A picture with every colour, single pixels at the corners and neighbouring
// pixels of different colours, so a swap of the two halves of a byte or a
// shifted row shows.
std::unique_ptr<Framebuffer> busy_picture()
{
    auto fb = std::make_unique<Framebuffer>();
    // Sixteen bars of 40 pixels fill the width of 640; the last, colour 15, runs from x = 600 to
    // 639.
    for (int c = 0; c < 16; ++c)
        fb->fill_bar(c * 40, 0, c * 40 + 39, 99, static_cast<std::uint16_t>(c));
    // The row cycles through 200 to 206 and the colour through 0 to 15, so neighbouring columns
    // differ in both: x = 17 gets row 203 and colour 1.
    for (int x = 0; x < Framebuffer::width; ++x)
        fb->put_pixel(x, 200 + x % 7, static_cast<std::uint16_t>(x % 16));
    // At four bits per pixel, x = 0 and x = 1 share a byte. Their colours 1 and 2 would come back
    // exchanged if its halves were swapped, and 9 and 14 do the same at the right edge.
    fb->put_pixel(0, 479, 1);
    fb->put_pixel(1, 479, 2);
    fb->put_pixel(639, 479, 14);
    fb->put_pixel(638, 479, 9);
    fb->put_pixel(639, 0, 0);
    fb->draw_text(0, 470, "-4.9800000000E+00", 15);
    return fb;
}

TEST_F(PngFileTest, ARoundTripGivesBackTheFramebufferAndItsPalette)
{
    const auto fb = busy_picture();
    const fs::path file = folder() / "picture.png";
    write_png(file, *fb);

    const IndexedImage image = read_png(file);
    ASSERT_EQ(image.width, Framebuffer::width);
    ASSERT_EQ(image.height, Framebuffer::height);
    ASSERT_TRUE(image.has_palette());
    ASSERT_EQ(image.palette.size(), standard_palette.size());
    for (std::size_t i = 0; i < standard_palette.size(); ++i)
        EXPECT_EQ(image.palette[i], standard_palette[i]) << "palette entry " << i;

    const auto pixels = fb->pixels();
    // Must come before the comparison: std::equal with three iterators reads as many indices as
    // there are pixels, without looking at where the indices end.
    ASSERT_EQ(image.indices.size(), pixels.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image.indices.begin()));
    EXPECT_EQ(image.index_at(0, 479), 1);
    EXPECT_EQ(image.index_at(1, 479), 2);
    EXPECT_EQ(image.rgb_at(639, 479), standard_palette[14]);

    const auto difference = first_difference(image_of(*fb), image);
    // The message reads through the optional, which is fine because GoogleTest evaluates it only
    // when the expectation fails, and then there is a value.
    EXPECT_FALSE(difference.has_value()) << "first difference at (" << difference->x << ", " << difference->y << ")";
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"picture.png"})) << "no temporary file is left";
}

TEST_F(PngFileTest, WritingAgainReplacesTheFileWhole)
{
    const fs::path file = folder() / "picture.png";
    write_png(file, *busy_picture());
    auto black = std::make_unique<Framebuffer>();
    write_png(file, *black);
    EXPECT_FALSE(first_difference(image_of(*black), read_png(file)).has_value());
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"picture.png"}));
}

TEST_F(PngFileTest, FirstDifferenceFindsTheOnePixelThatDiffers)
{
    auto fb = busy_picture();
    const IndexedImage before = image_of(*fb);
    // This spot lies below the bars and the scattered pixels and above the text, so it still has
    // the background colour: expected is entry 0 and actual entry 5.
    fb->put_pixel(123, 456, 5);
    const auto difference = first_difference(before, image_of(*fb));
    ASSERT_TRUE(difference.has_value());
    EXPECT_EQ(difference->x, 123);
    EXPECT_EQ(difference->y, 456);
    EXPECT_EQ(difference->expected, standard_palette[0]);
    EXPECT_EQ(difference->actual, standard_palette[5]);

    IndexedImage smaller = before;
    smaller.height = 10;
    // Keeps the pixel count in step with the new height, 640 * 10 = 6400, so that the two images
    // differ in size and not in consistency.
    smaller.rgb.resize(static_cast<std::size_t>(smaller.width) * 10);
    const auto size_difference = first_difference(before, smaller);
    ASSERT_TRUE(size_difference.has_value());
    // An x of -1 reports a difference in size, for which no single pixel can be named.
    EXPECT_EQ(size_difference->x, -1);
}

TEST_F(PngFileTest, ReadsRgbPicturesAsRgbPixels)
{
    const int width = 5;
    const int height = 3;
    std::vector<png_byte> rgb;
    // Gives each pixel its own colour, so swapped channels or shifted rows show. Pixel 14, the
    // last, is (238, 241, 0xAA).
    for (int i = 0; i < width * height; ++i) {
        rgb.push_back(static_cast<png_byte>(i * 17));
        rgb.push_back(static_cast<png_byte>(255 - i));
        rgb.push_back(static_cast<png_byte>(i % 2 == 0 ? 0xAA : 0x55));
    }
    // libpng's simplified interface expects the struct to be zeroed and its version set before the
    // first call.
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    description.width = width;
    description.height = height;
    description.format = PNG_FORMAT_RGB;
    const fs::path file = folder() / "rgb.png";
    // The first 0 asks for no conversion to 8 bits and the second, the row stride, says that the
    // rows are packed without gaps. The call returns 0 on failure and leaves the reason in
    // message.
    ASSERT_NE(png_image_write_to_file(&description, file.c_str(), 0, rgb.data(), 0, nullptr), 0) << description.message;

    const IndexedImage image = read_png(file);
    EXPECT_FALSE(image.has_palette());
    EXPECT_TRUE(image.indices.empty());
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Three bytes per pixel, row after row: (2, 1) is pixel 1 * 5 + 2 = 7 and starts at
            // byte 21.
            const auto i
                = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
            EXPECT_EQ(image.rgb_at(x, y), (Rgb{rgb[i], rgb[i + 1], rgb[i + 2]})) << x << ", " << y;
        }
}

TEST_F(PngFileTest, ReadsGreyPicturesWithAlphaAsRgb)
{
    // Pairs of grey and alpha: opaque black, a nearly transparent middle grey and a fully
    // transparent white. Blending onto black would darken the last two, so their unchanged values
    // show that alpha plays no part.
    const png_byte grey_alpha[] = {0x00, 0xFF, 0x80, 0x10, 0xFF, 0x00};
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    description.width = 3;
    description.height = 1;
    description.format = PNG_FORMAT_GA;
    const fs::path file = folder() / "grey.png";
    ASSERT_NE(png_image_write_to_file(&description, file.c_str(), 0, grey_alpha, 0, nullptr), 0) << description.message;
    const IndexedImage image = read_png(file);
    ASSERT_EQ(image.width, 3);
    EXPECT_EQ(image.rgb_at(0, 0), (Rgb{0x00, 0x00, 0x00}));
    EXPECT_EQ(image.rgb_at(1, 0), (Rgb{0x80, 0x80, 0x80}));
    EXPECT_EQ(image.rgb_at(2, 0), (Rgb{0xFF, 0xFF, 0xFF})) << "alpha is dropped, not blended";
}

TEST_F(PngFileTest, WritingIntoAMissingFolderThrowsAndCreatesNothing)
{
    const fs::path file = folder() / "missing" / "picture.png";
    // Caught by hand and not with EXPECT_THROW, because the text matters too: it must name the
    // file and stay on one line.
    try {
        write_png(file, *busy_picture());
        FAIL() << "no PngError";
    } catch (const PngError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    EXPECT_TRUE(folder_entries().empty());
}

TEST_F(PngFileTest, AFailedRenameLeavesNoTemporaryFile)
{
    // The target is a folder that is not empty, so the finished file cannot
    // take its name.
    const fs::path file = folder() / "taken";
    fs::create_directory(file);
    std::ofstream(file / "inside") << "x";
    EXPECT_THROW(write_png(file, *busy_picture()), PngError);
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"taken"}));
}

TEST_F(PngFileTest, ReadingAMissingOrForeignFileThrows)
{
    EXPECT_THROW(read_png(folder() / "absent.png"), PngError);
    const fs::path text = folder() / "text.png";
    std::ofstream(text) << "not a picture at all";
    EXPECT_THROW(read_png(text), PngError);

    // A real PNG cut short.
    const fs::path whole = folder() / "whole.png";
    write_png(whole, *busy_picture());
    const auto size = fs::file_size(whole);
    const fs::path cut = folder() / "cut.png";
    fs::copy_file(whole, cut);
    // The first half keeps the signature and the header, so the file begins as a valid PNG and the
    // reader meets the fault only where the data stops. The text file above fails at the signature
    // already.
    fs::resize_file(cut, size / 2);
    try {
        read_png(cut);
        FAIL() << "no PngError";
    } catch (const PngError& error) {
        EXPECT_NE(std::string(error.what()).find(cut.string()), std::string::npos) << error.what();
    }
}

// Runs write_png with the file size limit at 100 bytes, so the disk is
// "full" part way through. Returns 0 when write_png threw and left the folder
// empty.
int write_with_small_file_size_limit(const fs::path& file, const Framebuffer& fb)
{
    std::signal(SIGXFSZ, SIG_IGN);  // a refused write then fails with EFBIG
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    // The result becomes the child's exit code: 1 when write_png reported success, 2 when it threw
    // but left something in the folder, 3 when the limit could not be set.
    try {
        write_png(file, fb);
        return 1;
    } catch (const PngError&) {
        // The target did not exist before the call, so the folder must be empty again, with
        // neither a partial picture nor a temporary. This relies on the caller handing over a file
        // in an empty folder.
        return fs::is_empty(file.parent_path()) ? 0 : 2;
    }
}

TEST_F(PngFileTest, AWriteErrorHalfWayLeavesNoFileBehind)
{
    // The "fast" style forks without starting the test again, so the child
    // works in this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path file = folder() / "picture.png";
    // Drawn before the fork, so the child has only the writing left to do under the limit.
    const auto fb = busy_picture();
    // Only the child runs the statement, so the lowered limit and the ignored signal do not reach
    // the tests that follow in this process.
    EXPECT_EXIT(std::exit(write_with_small_file_size_limit(file, *fb)), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pd
