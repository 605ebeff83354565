/*
 * Writes a canvas to a PNG file, reads PNG files back into colours, and finds where two pictures
 * differ. Writing goes through encode_png and write_output_file, with their failures turned into
 * PngError. Reading uses libpng in two guarded steps, header and then pixels, so that size and
 * layout are checked before the pixel memory is allocated. image_of puts a canvas into the form
 * read_png returns, which first_difference compares.
 */
#include "platform/png_file.h"

#include "platform/output_file.h"
#include "platform/png_encode.h"
#include "text/printable.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace pd {

namespace {

/*----------------------------------------------------------------------------
| libpng reports errors by calling an error function that must not return.
| Ours keeps the message and jumps back to run_guarded, which then returns
| false. The steps run under run_guarded must not own anything that needs a
| destructor, since the jump skips their frames; everything with a destructor
| lives in the caller.
*----------------------------------------------------------------------------*/
struct LibpngErrors {
    char message[256] = "unknown libpng error";
};

[[noreturn]] void on_libpng_error(png_structp png, png_const_charp message)
{
    auto* errors = static_cast<LibpngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    png_longjmp(png, 1);
}

void on_libpng_warning(png_structp, png_const_charp)
{
    // Warnings (an unknown chunk, a suspicious gamma) do not stop the picture.
}

// The jump target is good only while this call's frame is live, so libpng calls that can raise an
// error belong inside steps, and each new batch needs its own run_guarded.
template <class Steps>
bool run_guarded(png_structp png, Steps&& steps)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    steps();
    return true;
}

PngError error_for(const std::filesystem::path& path, std::string_view action, std::string_view problem)
{
    return PngError("cannot " + std::string(action) + " PNG file " + printable_excerpt(path.string(), path_excerpt)
                    + ": " + std::string(problem));
}

std::string system_error_text(int error) { return std::strerror(error); }

// read_png declares this after the file and the error message, so it is destroyed before them.
// Destroying also copes with pointers still null because creation failed.
struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Largest picture read_png accepts, in pixels; keeps a hostile header from
// asking for gigabytes.
constexpr std::uint64_t max_pixels = std::uint64_t{1} << 26;

}  // namespace

// The picture is encoded completely before the path is touched, so an encoding failure leaves an
// existing file as it was.
void write_png(const std::filesystem::path& path, const Canvas& canvas)
{
    std::vector<std::uint8_t> encoded;
    try {
        encoded = encode_png(canvas);
    } catch (const std::exception& error) {
        throw PngError(std::string("cannot encode PNG picture: ") + error.what());
    }
    try {
        write_output_file(path, encoded);
    } catch (const OutputFileError& error) {
        throw error_for(path, "write", error.what());
    }
}

IndexedImage read_png(const std::filesystem::path& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw error_for(path, "read", system_error_text(errno));

    png_byte signature[8]{};
    if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature
        || png_sig_cmp(signature, 0, sizeof signature) != 0)
        throw error_for(path, "read", "not a PNG file");

    LibpngErrors errors;
    ReadStruct read;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_libpng_error, on_libpng_warning);
    if (read.png != nullptr)
        read.info = png_create_info_struct(read.png);
    if (read.png == nullptr || read.info == nullptr)
        throw error_for(path, "read", "out of memory");

    struct Header {
        png_uint_32 width, height;
        bool has_palette;
        png_colorp palette;
        int palette_size;
        std::size_t row_bytes;
    } header{};

    const bool header_read = run_guarded(read.png, [&] {
        png_init_io(read.png, file.get());
        // The eight signature bytes are already consumed from the file, so libpng must not expect
        // them again.
        png_set_sig_bytes(read.png, sizeof signature);
        png_read_info(read.png, read.info);
        header.width = png_get_image_width(read.png, read.info);
        header.height = png_get_image_height(read.png, read.info);
        const int colour_type = png_get_color_type(read.png, read.info);
        header.has_palette = colour_type == PNG_COLOR_TYPE_PALETTE;
        if (header.has_palette) {
            png_set_packing(read.png);  // one index per byte
            png_get_PLTE(read.png, read.info, &header.palette, &header.palette_size);
        } else {
            // Whatever the stored form, these settings end in three bytes per pixel: a 1-bit grey
            // pixel of value 1 becomes FF FF FF.
            png_set_expand(read.png);  // small grey depths to 8 bits, transparency to alpha
            png_set_strip_16(read.png);
            png_set_strip_alpha(read.png);
            png_set_gray_to_rgb(read.png);
        }
        png_set_interlace_handling(read.png);
        // Applies the transformations requested above, which have to come before it, so that
        // row_bytes describes the rows as delivered and not as stored.
        png_read_update_info(read.png, read.info);
        header.row_bytes = png_get_rowbytes(read.png, read.info);
    });
    if (!header_read)
        throw error_for(path, "read", errors.message);

    // Widened to 64 bits first, so the product of two 32-bit sizes cannot wrap. 8192 x 8192 is
    // exactly the limit and passes; at three bytes a pixel that is 192 MiB.
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    if (pixels > max_pixels)
        throw error_for(path, "read",
                        "picture of " + std::to_string(header.width) + " x " + std::to_string(header.height)
                            + " pixels is too large");
    const std::size_t channels = header.has_palette ? 1 : 3;
    // The loops below index the data without gaps between rows, so any other row length has to
    // stop here.
    if (header.row_bytes != header.width * channels)
        throw error_for(path, "read", "unexpected row layout");

    // These vectors need destructors, so they are made out here and not in the guarded steps. rows
    // points into data, which must not be resized until the picture is read.
    std::vector<png_byte> data(header.row_bytes * header.height);
    std::vector<png_bytep> rows(header.height);
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = data.data() + y * header.row_bytes;

    const bool image_read = run_guarded(read.png, [&] {
        png_read_image(read.png, rows.data());
        png_read_end(read.png, nullptr);
    });
    if (!image_read)
        throw error_for(path, "read", errors.message);

    IndexedImage image;
    image.width = static_cast<int>(header.width);
    image.height = static_cast<int>(header.height);
    image.rgb.resize(static_cast<std::size_t>(pixels));
    if (header.has_palette) {
        for (int i = 0; i < header.palette_size; ++i)
            image.palette.push_back(Rgb{header.palette[i].red, header.palette[i].green, header.palette[i].blue});
        image.indices.assign(data.begin(), data.end());
        for (std::size_t i = 0; i < image.indices.size(); ++i) {
            // A palette can be shorter than the depth allows: with 17 colours at 8 bits, an index
            // of 200 is possible and must not reach the lookup.
            const std::uint8_t index = image.indices[i];
            if (index >= image.palette.size())
                throw error_for(path, "read",
                                "colour index " + std::to_string(index) + " outside the palette of "
                                    + std::to_string(image.palette.size()) + " colours");
            image.rgb[i] = image.palette[index];
        }
    } else {
        // Here palette and indices stay empty; pixel 2 takes bytes 6, 7 and 8.
        for (std::size_t i = 0; i < image.rgb.size(); ++i)
            image.rgb[i] = Rgb{data[3 * i], data[3 * i + 1], data[3 * i + 2]};
    }
    return image;
}

IndexedImage image_of(const Canvas& canvas)
{
    IndexedImage image;
    image.width = canvas.width();
    image.height = canvas.height();
    image.palette.assign(standard_palette.begin(), standard_palette.end());
    const auto pixels = canvas.pixels();
    image.indices.assign(pixels.begin(), pixels.end());
    image.rgb.reserve(pixels.size());
    for (const std::uint8_t index : pixels)
        image.rgb.push_back(standard_palette[index]);
    return image;
}

std::optional<PixelDifference> first_difference(const IndexedImage& expected, const IndexedImage& actual)
{
    // Sizes come first, since the loop would otherwise ask actual for pixels it may not have. A
    // mismatch is told by the position -1, -1, and its colours mean nothing.
    if (expected.width != actual.width || expected.height != actual.height)
        return PixelDifference{-1, -1, {}, {}};
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            // Compared by colour and not by index, so a palette picture and an RGB one can be
            // equal. The topmost differing row wins, and in it the leftmost pixel.
            if (expected.rgb_at(x, y) != actual.rgb_at(x, y))
                return PixelDifference{x, y, expected.rgb_at(x, y), actual.rgb_at(x, y)};
        }
    }
    return std::nullopt;
}

}  // namespace pd
