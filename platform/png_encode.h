#pragma once

#include "platform/canvas.h"

#include <cstdint>
#include <vector>

namespace pd {

// How a picture is compressed. Pictures of a period diagram are long runs of
// a few colours: unfiltered rows deflated with zlib's run-length strategy
// come out smaller than with any other choice at the fastest level, and as
// fast (sweep-bench's BM_ViewPng cases measure them all).
struct PngEncoding {
    enum class Filter : std::uint8_t { none, sub, up };
    int level = 1;                 // zlib level 0..9 (the run-length strategy ignores it)
    Filter filter = Filter::none;  // the same filter on every row
    bool run_length = true;        // zlib's Z_RLE strategy instead of the default
    int threads = 0;               // 0: every core
    int rows_per_piece = 0;        // 0: about 512 KiB of rows per piece
};

// The canvas as a complete PNG file in memory: 4-bit palette pixels in the
// 16 colours of the standard palette, or 8-bit ones with overflow_rgb as
// colour 16 where a pixel is marked in overflow_colour. Pieces of rows are deflated in
// parallel, each ending on a byte boundary with an empty stored block, and
// joined into one zlib stream with the checksum of the whole; any PNG
// reader reads it as one picture. Throws std::runtime_error when zlib fails.
std::vector<std::uint8_t> encode_png(const Canvas& canvas, const PngEncoding& encoding = {});

}  // namespace pd
