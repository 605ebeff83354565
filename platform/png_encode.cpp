/*
 * Turns a canvas into a PNG held in memory, deflating bands of rows in parallel. encode_png picks
 * one pixel depth for the whole picture and splits the rows into pieces; deflate_piece packs,
 * filters and compresses its rows without waiting for another piece. The results are then joined
 * in row order: the zlib header goes before the first piece, the combined checksum after the last,
 * and each piece becomes an IDAT chunk.
 */
#include "platform/png_encode.h"

#include "platform/palette.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace pd {

namespace {

// 4 bits per pixel for the sixteen colours; 8 where a pixel is marked in
// overflow_colour, which the palette then holds as its seventeenth entry.
int bits_per_pixel(const Canvas& canvas)
{
    const auto pixels = canvas.pixels();
    return std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p > 15; }) ? 8 : 4;
}

std::size_t packed_row_bytes(int width, int bits)
{
    return bits == 8 ? static_cast<std::size_t>(width) : static_cast<std::size_t>(width + 1) / 2;
}

// Filter byte, then the pixels: at 4 bits, two per byte with the left one in
// the high half; at 8 bits, one per byte.
void encode_row(const Canvas& canvas, int y, int bits, PngEncoding::Filter filter, std::uint8_t* out,
                std::uint8_t* previous_packed, std::uint8_t* packed)
{
    const std::uint8_t* pixels = canvas.pixel_row(y);
    const int width = canvas.width();
    const std::size_t n = packed_row_bytes(width, bits);
    // packed receives the unfiltered row whatever the filter is; deflate_piece relies on that to
    // have the row above at hand for the up filter.
    if (bits == 8) {
        std::memcpy(packed, pixels, n);
    } else {
        for (std::size_t i = 0; i < static_cast<std::size_t>(width / 2); ++i)
            packed[i] = static_cast<std::uint8_t>(pixels[2 * i] << 4 | pixels[2 * i + 1]);
        // An odd width leaves one pixel over, which takes the high half of a last byte whose low
        // half stays zero: 5 pixels take 3 bytes, and a last pixel of 7 gives 0x70.
        if (width % 2 != 0)
            packed[n - 1] = static_cast<std::uint8_t>(pixels[width - 1] << 4);
    }

    out[0] = static_cast<std::uint8_t>(filter);
    switch (filter) {
    case PngEncoding::Filter::none:
        std::memcpy(out + 1, packed, n);
        break;
    case PngEncoding::Filter::sub:  // with a byte per pixel or less, the byte to the left
        out[1] = packed[0];
        for (std::size_t i = 1; i < n; ++i)
            out[1 + i] = static_cast<std::uint8_t>(packed[i] - packed[i - 1]);
        break;
    case PngEncoding::Filter::up:  // the first row's "above" is all zero
        for (std::size_t i = 0; i < n; ++i)
            out[1 + i] = static_cast<std::uint8_t>(packed[i] - (previous_packed != nullptr ? previous_packed[i] : 0));
        break;
    }
}

// One band's result. adler and raw_length describe the bytes before deflating, since the zlib
// checksum covers those and combining two checksums needs the length of the second.
struct Piece {
    std::vector<std::uint8_t> deflated;
    uLong adler = 0;
    std::size_t raw_length = 0;
};

void deflate_piece(const Canvas& canvas, int bits, const PngEncoding& e, int first_row, int end_row, bool last,
                   Piece& piece)
{
    const std::size_t n = packed_row_bytes(canvas.width(), bits);
    const std::size_t row_length = n + 1;
    std::vector<std::uint8_t> raw(row_length * static_cast<std::size_t>(end_row - first_row));
    std::vector<std::uint8_t> packed(n), above(n);
    // The last row of the piece before is packed again here, so that the up filter need not wait
    // for another piece. The row written into raw is only scratch; the loop's first pass
    // overwrites it.
    if (e.filter == PngEncoding::Filter::up && first_row > 0)
        encode_row(canvas, first_row - 1, bits, PngEncoding::Filter::none, raw.data(), nullptr,
                   above.data());  // fills `above`
    for (int y = first_row; y < end_row; ++y) {
        const bool has_above = e.filter == PngEncoding::Filter::up && y > 0;
        encode_row(canvas, y, bits, e.filter, raw.data() + row_length * static_cast<std::size_t>(y - first_row),
                   has_above ? above.data() : nullptr, packed.data());
        std::swap(packed, above);
    }
    piece.raw_length = raw.size();
    piece.adler = adler32_z(adler32_z(0, nullptr, 0), raw.data(), raw.size());

    z_stream z{};
    // Negative window bits ask for raw deflate data without zlib header or trailer; encode_png
    // adds those once for all pieces.
    if (deflateInit2(&z, e.level, Z_DEFLATED, -15, 8, e.run_length ? Z_RLE : Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot start deflating");
    // Deflated into the raw bytes' own buffer's twin and copied out at its
    // size, so that the pieces waiting to be joined hold only what they need.
    std::vector<std::uint8_t> out(deflateBound(&z, raw.size()) + 16);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // A sync flush does not mark a final block, so the next piece can follow directly; only the
    // last piece closes the stream.
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
    piece.deflated.assign(out.begin(), out.end() - static_cast<std::ptrdiff_t>(z.avail_out));
    deflateEnd(&z);
    if (!done)
        throw std::runtime_error("zlib could not deflate the picture");
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t length)
{
    put_u32(out, static_cast<std::uint32_t>(length));
    // Kept as an offset, since the inserts may move the buffer. The CRC covers the type, which the
    // length field does not count, hence length + 4 below.
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    put_u32(out, static_cast<std::uint32_t>(crc32_z(0, out.data() + type_at, length + 4)));
}

}  // namespace

std::vector<std::uint8_t> encode_png(const Canvas& canvas, const PngEncoding& e)
{
    const int height = canvas.height();
    const int bits = bits_per_pixel(canvas);
    const std::size_t row_length = packed_row_bytes(canvas.width(), bits) + 1;
    // A 640-pixel row at 4 bits takes 321 bytes, so the default is 524288 / 321 = 1633 rows a
    // piece; a row longer than 512 KiB still gets a piece of its own.
    const int rows_per_piece = e.rows_per_piece > 0
        ? e.rows_per_piece
        : std::max(1, static_cast<int>((std::size_t{512} << 10) / row_length));
    // Rounded up, so the last piece may be shorter: 480 rows at 100 a piece make 5 pieces, the
    // last with 80.
    const int piece_count = (height + rows_per_piece - 1) / rows_per_piece;
    std::vector<Piece> pieces(static_cast<std::size_t>(piece_count));

    std::optional<tbb::task_arena> arena;
    arena.emplace(e.threads > 0 ? e.threads : int{tbb::task_arena::automatic});
    // execute returns once the pieces are done, and each task writes to its own element of a
    // vector sized beforehand, so no lock is needed. An exception from deflate_piece comes out
    // here.
    arena->execute([&] {
        tbb::parallel_for(0, piece_count, [&](int p) {
            const int first = p * rows_per_piece;
            deflate_piece(canvas, bits, e, first, std::min(height, first + rows_per_piece), p == piece_count - 1,
                          pieces[static_cast<std::size_t>(p)]);
        });
    });

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::array<std::uint8_t, 13> header{};
    const auto w = static_cast<std::uint32_t>(canvas.width());
    const auto h = static_cast<std::uint32_t>(height);
    for (int i = 0; i < 4; ++i) {
        header[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
        header[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
    }
    header[8] = static_cast<std::uint8_t>(bits);           // bits per pixel
    header[9] = 3;                                         // palette colour
    put_chunk(png, "IHDR", header.data(), header.size());  // deflate, adaptive filtering allowed, no interlace
    std::vector<std::uint8_t> palette;
    const auto put_colour = [&](Rgb c) { palette.insert(palette.end(), {c.r, c.g, c.b}); };
    for (const Rgb c : standard_palette)
        put_colour(c);
    if (bits == 8)
        put_colour(overflow_rgb);
    put_chunk(png, "PLTE", palette.data(), palette.size());

    // The zlib stream: a header, the pieces one after the other, the
    // checksum of all raw bytes. It goes out in IDAT chunks of the pieces.
    uLong adler = pieces.front().adler;
    for (std::size_t i = 1; i < pieces.size(); ++i)
        adler = adler32_combine(adler, pieces[i].adler, static_cast<z_off_t>(pieces[i].raw_length));
    const std::uint8_t level_bits = e.level <= 1 ? 0 : e.level <= 5 ? 1 : e.level == 6 ? 2 : 3;
    std::uint8_t zlib_header[2] = {0x78, static_cast<std::uint8_t>(level_bits << 6)};
    // The two header bytes, read as one big-endian number, must be divisible by 31. Level 1 gives
    // 0x7800, remainder 30, so 1 is added: 78 01. Level 6 gives 0x7880, remainder 3, so 28 is
    // added: 78 9C.
    zlib_header[1] = static_cast<std::uint8_t>(zlib_header[1] + (31 - (zlib_header[0] * 256 + zlib_header[1]) % 31));
    pieces.front().deflated.insert(pieces.front().deflated.begin(), zlib_header, zlib_header + 2);
    for (int shift = 24; shift >= 0; shift -= 8)
        pieces.back().deflated.push_back(static_cast<std::uint8_t>(adler >> shift));
    // Each chunk costs 12 bytes besides its data (length, type, CRC), and IEND is one chunk more.
    // The zlib header and checksum must already be in the pieces for this sum to be right.
    std::size_t total = png.size() + 12 * (pieces.size() + 1);
    for (const Piece& p : pieces)
        total += p.deflated.size();
    png.reserve(total);
    for (Piece& p : pieces) {
        put_chunk(png, "IDAT", p.deflated.data(), p.deflated.size());
        std::vector<std::uint8_t>().swap(p.deflated);
    }
    put_chunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace pd
