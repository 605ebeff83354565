// The two ways the project has encoded its pictures as PNG, on the pictures
// it writes: logwide's data region at the programs' 640 x 480, at 1920 x
// 1080 and at 7680 x 4320.
//
//   BM_Png/libpng/<W>x<H>                 libpng at its defaults, one row at a
//                                         time (how the screen was written)
//   BM_Png/pieces/<W>x<H>/threads:<n>     encode_png: unfiltered rows in
//                                         pieces deflated with zlib's
//                                         run-length strategy on n cores
//
// Both write 4-bit palette pixels in the 16 colours; png_bytes is the size.

#include "platform/palette.h"
#include "platform/png_encode.h"
#include "views/view_renderer.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <tbb/info.h>

#include <array>
#include <csetjmp>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pd::bench {
namespace {

// Renders a size on its first request and hands out the kept canvas afterwards. Both encoders thus
// get the very same pixels at a given size, which makes their times and png_bytes comparable.
const Canvas& picture(int width, int height)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Canvas>> pictures;
    // Indexing inserts a null pointer for a size not seen yet, so a null canvas means this size is
    // still to be rendered.
    auto& canvas = pictures[{width, height}];
    if (!canvas) {
        const View view
            = *region_view(RegionText{MapKind::logistic, "-5", "7.8", "-1", "2", 8, 14}, {width, height}).value;
        canvas = std::make_unique<Canvas>(width, height);
        (void)render_view(view, *canvas);
    }
    return *canvas;
}

// libpng's write callback. It may be called many times for one picture, so each block goes after
// what is already there; the I/O pointer is the vector that libpng_encode passes to
// png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng requires its error handler not to return. The jump lands at the setjmp in libpng_encode,
// which then sees 1; the message is dropped.
[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng at its defaults, as the screen's writer called it.
std::vector<std::uint8_t> libpng_encode(const Canvas& canvas)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, nullptr);
    png_infop info = png_create_info_struct(png);
    std::array<png_color, standard_palette.size()> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = png_color{standard_palette[i].r, standard_palette[i].g, standard_palette[i].b};
    // Two pixels share a byte, and adding 1 before halving makes room for an odd last one: 640
    // pixels take 320 bytes, 641 would take 321.
    std::vector<png_byte> row(static_cast<std::size_t>(canvas.width() + 1) / 2);
    // The vectors are constructed before this point, so a jump back here skips none of their
    // destructors.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &out, append, nullptr);
        png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width()), static_cast<png_uint_32>(canvas.height()), 4,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        png_write_info(png, info);
        for (int y = 0; y < canvas.height(); ++y) {
            const std::uint8_t* pixels = canvas.pixel_row(y);
            for (int x = 0; x < canvas.width(); x += 2) {
                // The left pixel takes the high four bits, so 9 and 14 pack to 0x9E. An odd width
                // leaves the last low half zero. Indices must stay below 16, or a right pixel
                // would spill into its neighbour.
                const int right = x + 1 < canvas.width() ? pixels[x + 1] : 0;
                row[static_cast<std::size_t>(x / 2)] = static_cast<png_byte>(pixels[x] << 4 | right);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
    } else {
        // Drops a partly written picture; bm_libpng reads an empty result as failure.
        out.clear();
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

// The canvas is fetched before the loop, so rendering it stays out of the measured time.
void bm_libpng(benchmark::State& state, int width, int height)
{
    const Canvas& canvas = picture(width, height);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto png = libpng_encode(canvas);
        if (png.empty())
            state.SkipWithError("libpng failed");
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}

void bm_pieces(benchmark::State& state, int width, int height, int threads)
{
    const Canvas& canvas = picture(width, height);
    PngEncoding encoding;
    encoding.threads = threads;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto png = encode_png(canvas, encoding);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}

// Initialising this constant registers the cases before main runs them.
const bool registered = [] {
    const int all = tbb::info::default_concurrency();
    for (const auto& [w, h] : {std::pair{640, 480}, {1920, 1080}, {7680, 4320}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        benchmark::RegisterBenchmark(("BM_Png/libpng/" + size).c_str(), bm_libpng, w, h)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // Wall-clock time is used because work on other threads would be missing from the calling
        // thread's CPU time.
        for (const int n : {1, all})
            benchmark::RegisterBenchmark(("BM_Png/pieces/" + size + "/threads:" + std::to_string(n)).c_str(), bm_pieces,
                                         w, h, n)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    return true;
}();

}  // namespace
}  // namespace pd::bench

BENCHMARK_MAIN();
