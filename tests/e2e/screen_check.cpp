/*
 * Turns window captures back into pictures of the screen and compares them with reference
 * pictures, reporting a mismatch as text. screen_in_window uses placement_in to undo the window's
 * scaling and centring; its result then suits difference, for a finished picture, or not_part_of,
 * for one still being drawn. Pixels are 0xRRGGBB values stored row by row, and the marker unseen
 * stands for a screen pixel that the window did not show. The comparisons pass over that marker in
 * the shown picture, and both savers paint it grey.
 */
#include "screen_check.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/framebuffer.h"
#include "platform/png_file.h"

namespace pd::e2e {
namespace {

constexpr int screen_width = Framebuffer::width;
constexpr int screen_height = Framebuffer::height;

std::string hex(std::uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(rgb));
    return text;
}

std::string at(int x, int y)
{
    std::string text = "(";
    text.append(std::to_string(x));
    text.append(", ");
    text.append(std::to_string(y));
    text.push_back(')');
    return text;
}

}  // namespace

// Picks the largest whole scale at which the screen fits in both directions, but at least 1, so
// that callers can divide by it. For a 640 x 480 screen, a 1500 x 1100 window gives scale 2 with
// margins 110 and 70. A smaller window gives negative margins: 500 x 300 gives -70 and -90, so the
// screen's edges are cut off and its middle stays visible.
Placement placement_in(int window_width, int window_height)
{
    const int scale = std::max(1, std::min(window_width / screen_width, window_height / screen_height));
    return {scale, (window_width - screen_width * scale) / 2, (window_height - screen_height * scale) / 2};
}

// Folds each block of scale x scale window pixels into one screen pixel: the first sets the colour
// and the rest must repeat it. At scale 2 with a left margin of 110, window columns 110 and 111
// both land on screen column 0. On failure it returns nothing and writes the reason to problem,
// which must point to a string.
std::optional<Picture> screen_in_window(const Picture& window, std::string* problem)
{
    const Placement place = placement_in(window.width, window.height);
    Picture screen{screen_width, screen_height,
                   std::vector<std::uint32_t>(static_cast<std::size_t>(screen_width) * screen_height, unseen)};
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const std::uint32_t pixel = window.at(x, y);
            const int sx = x - place.left;
            const int sy = y - place.top;
            // This has to come before the divisions below: they round towards zero, so at scale 2
            // an sx of -1 would count as screen column 0.
            if (sx < 0 || sy < 0 || sx >= screen_width * place.scale || sy >= screen_height * place.scale) {
                if (pixel != 0) {
                    *problem = "window pixel " + at(x, y) + " around the screen is " + hex(pixel)
                        + ", not black (window " + std::to_string(window.width) + " x " + std::to_string(window.height)
                        + ")";
                    return std::nullopt;
                }
                continue;
            }
            std::uint32_t& shown = screen.pixels[static_cast<std::size_t>(sy / place.scale) * screen_width
                                                 + static_cast<std::size_t>(sx / place.scale)];
            if (shown == unseen) {
                shown = pixel;
            } else if (shown != pixel) {
                *problem = "window pixel " + at(x, y) + " is " + hex(pixel) + " but its screen pixel "
                    + at(sx / place.scale, sy / place.scale) + " is " + hex(shown) + " (scale "
                    + std::to_string(place.scale) + ")";
                return std::nullopt;
            }
        }
    }
    // Screen pixels that a small window cut off are still unseen here, which is not an error.
    return screen;
}

// The area's right and bottom edges belong to it, hence the + 1: columns 10 to 19 make a width of
// 10. The area must lie inside the picture.
Picture crop(const Picture& picture, Area area)
{
    Picture part{area.right - area.left + 1, area.bottom - area.top + 1, {}};
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x)
            part.pixels.push_back(picture.at(x, y));
    return part;
}

// An area whose left edge is past its right one is empty and gives false, as when a caller asks
// for what follows the last column.
bool has_drawing(const Picture& picture, Area area)
{
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x)
            if (picture.at(x, y) != 0 && picture.at(x, y) != unseen)
                return true;
    return false;
}

void save_picture(const Picture& picture, const std::filesystem::path& ppm)
{
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    for (const std::uint32_t pixel : picture.pixels) {
        const std::uint32_t rgb = pixel == unseen ? 0x808080 : pixel;
        const char bytes[3] = {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8), static_cast<char>(rgb)};
        out.write(bytes, 3);
    }
}

void save_picture_png(const Picture& picture, const std::filesystem::path& png)
{
    std::FILE* file = std::fopen(png.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write " + png.string());
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer != nullptr ? png_create_info_struct(writer) : nullptr;
    // Without a writer, info is null too, so the || keeps setjmp from touching a null writer.
    if (info == nullptr || setjmp(png_jmpbuf(writer)) != 0) {
        png_destroy_write_struct(&writer, &info);
        std::fclose(file);
        throw std::runtime_error("cannot write " + png.string());
    }
    png_init_io(writer, file);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    std::vector<png_byte> row(static_cast<std::size_t>(picture.width) * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t rgb = picture.at(x, y) == unseen ? 0x808080 : picture.at(x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(rgb >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(rgb >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(rgb);
        }
        png_write_row(writer, row.data());
    }
    png_write_end(writer, info);
    png_destroy_write_struct(&writer, &info);
    std::fclose(file);
}

Picture read_picture(const std::filesystem::path& png)
{
    const IndexedImage image = read_png(png);
    Picture picture{image.width, image.height, {}};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.rgb_at(x, y);
            picture.pixels.push_back(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
        }
    return picture;
}

// An empty result means a match. Only the first mismatch is described, in reading order; the rest
// are just counted.
std::string difference(const Picture& expected, const Picture& shown, Area skip)
{
    // Checked first because the loop reads expected at shown's coordinates.
    if (expected.width != shown.width || expected.height != shown.height)
        return "sizes differ";
    long count = 0;
    std::string first;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const std::uint32_t pixel = shown.at(x, y);
            if (pixel == unseen || skip.contains(x, y) || pixel == expected.at(x, y))
                continue;
            if (count++ == 0)
                first = "first at " + at(x, y) + ": expected " + hex(expected.at(x, y)) + ", shown " + hex(pixel);
        }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ, " + first;
}

// Unlike difference, this also accepts black, so a partly drawn picture passes as long as each
// pixel drawn so far has its final colour. Sizes are not compared, so full must cover at least
// shown's width and height.
std::string not_part_of(const Picture& full, const Picture& shown, Area skip)
{
    long count = 0;
    std::string first;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const std::uint32_t pixel = shown.at(x, y);
            if (pixel == unseen || pixel == 0 || skip.contains(x, y) || pixel == full.at(x, y))
                continue;
            if (count++ == 0)
                first = "first at " + at(x, y) + ": full picture " + hex(full.at(x, y)) + ", shown " + hex(pixel);
        }
    return count == 0 ? std::string() : std::to_string(count) + " pixels are not the full picture's, " + first;
}

}  // namespace pd::e2e
