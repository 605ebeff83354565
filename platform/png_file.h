#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/canvas.h"
#include "platform/png_encode.h"
#include "platform/palette.h"

namespace pd {

// A PNG file could not be written or read. The message is one line naming
// the file and the problem.
class PngError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture as read from a PNG file. Every picture has its RGB pixels; a
// palette picture has its palette and its colour indices as well.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;           // empty unless the file has a palette
    std::vector<std::uint8_t> indices;  // row-major; empty unless the file has a palette
    std::vector<Rgb> rgb;               // row-major, top row first

    bool has_palette() const { return !palette.empty(); }
    Rgb rgb_at(int x, int y) const { return rgb[offset(x, y)]; }
    std::uint8_t index_at(int x, int y) const { return indices[offset(x, y)]; }

private:
    std::size_t offset(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

// Writes the canvas (the screen, or a picture of any size) as encode_png
// encodes it (png_encode.h, with its default encoding) to what `path` names,
// the way write_output_file does: a file appears complete or not at all,
// links are followed, devices and FIFOs are written into and never replaced.
// Throws PngError, whose message names the file.
void write_png(const std::filesystem::path& path, const Canvas& canvas);

// Reads any PNG file libpng understands. Grey and RGB pictures are expanded
// to 8-bit RGB; an alpha channel is dropped, not blended. Throws PngError.
IndexedImage read_png(const std::filesystem::path& path);

// The canvas as write_png and read_png would turn it into a picture, with
// the standard palette; to compare a file with a canvas.
IndexedImage image_of(const Canvas& canvas);

// The first pixel, in reading order, whose RGB colours differ, or nothing when
// the pictures agree. Pictures of different sizes differ at (-1, -1).
struct PixelDifference {
    int x, y;
    Rgb expected, actual;
};
std::optional<PixelDifference> first_difference(const IndexedImage& expected, const IndexedImage& actual);

}  // namespace pd
