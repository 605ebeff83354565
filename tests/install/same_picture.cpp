// same-picture: compares a binary PGM of colour indices with an indexed PNG,
// pixel by pixel; names the first pixel that differs.
//
//   same-picture PICTURE.pgm PICTURE.png

#include "platform/png_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Exit status 0 means the pictures match, 1 that they differ in size, palette or a pixel, and 2
// that the arguments or the PGM could not be used.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: same-picture PICTURE.pgm PICTURE.png\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string magic;
    int width = 0, height = 0, largest = 0;
    in >> magic >> width >> height >> largest;
    // The extraction of 255 stops before the single whitespace byte that ends the header. Left in
    // the stream, it would count as the first pixel and make the data one byte too long.
    in.get();
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (magic != "P5" || largest != 255 || width < 1 || height < 1
        || bytes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        std::fprintf(stderr, "same-picture: %s is no binary PGM of one byte per pixel\n", argv[1]);
        return 2;
    }
    const pd::IndexedImage png = pd::read_png(argv[2]);
    if (png.width != width || png.height != height || !png.has_palette()) {
        std::fprintf(stderr, "same-picture: %s is %dx%d (palette: %d), the PGM %dx%d\n", argv[2], png.width, png.height,
                     png.has_palette() ? 1 : 0, width, height);
        return 1;
    }
    // Both sizes agree here, so one row-major index serves both pictures. With width 640, i = 1283
    // is reported as pixel (3, 2).
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) != png.indices[i]) {
            std::fprintf(stderr, "same-picture: pixel (%zu, %zu) is %d in the PGM, %d in the PNG\n",
                         i % static_cast<std::size_t>(width), i / static_cast<std::size_t>(width),
                         static_cast<unsigned char>(bytes[i]), png.indices[i]);
            return 1;
        }
    return 0;
}
