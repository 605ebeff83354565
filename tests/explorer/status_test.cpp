// The status area's contents and painting.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "explorer/status_line.h"
#include "platform/font.h"
#include "platform/palette.h"

namespace pd::explorer {
namespace {

// Builds status facts, legends, wrapped rows and text panels, and checks them in two ways: as
// strings and structures, then as pixels. The content tests fill a StatusFacts and compare the
// lines status_content makes of it. The painting tests hand that content to paint_status with a
// buffer of width times status_height(scale) pixels, then work out from the shared layout
// constants where a row must lie. The region in these facts is the first preset, so the expected
// numbers depend on its bounds, its 8 iterations and its divergence colour 14.
const Region& logwide() { return presets()[0].region; }

TEST(Thousands, GroupsOfThreeDigits)
{
    // The pairs straddle the points where a comma appears: 999 has none and 1000 has the first.
    // The last case has groups of nothing but zeros, which must keep all three digits.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {307200, "307,200"},
        {2073600, "2,073,600"},
        {1000000000, "1,000,000,000"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(with_thousands(n), text);
}

TEST(StatusContent, ShowsTheCursor_sValuesAndTheRegionAsLabels)
{
    StatusFacts facts;
    facts.region = logwide();
    facts.size = {640, 480};
    facts.home_name = "logwide";
    // Rows count downwards while start grows upwards, so row 479 of 480 gives start its low bound,
    // -1, and column 0 gives param its low bound, -5.
    facts.cursor = Pixel{0, 479};  // the bottom-left pixel: the low bounds
    const StatusContent content = status_content(facts);
    EXPECT_EQ(content.lines[0].text, "cursor  param -5.0000000000E+00  start -1.0000000000E+00");
    EXPECT_EQ(content.lines[1].text, "param   -5.0000000000E+00 .. 7.8000000000E+00  iterations 8");
    EXPECT_EQ(content.lines[2].text, "start   -1.0000000000E+00 .. 2.0000000000E+00  divergence marked in 14");

    facts.cursor = Pixel{250, 0};
    // Without a divergence colour the start line must say so instead of naming a colour.
    facts.region.divergence_colour.reset();
    facts.depth = 3;
    facts.progress = "rendered in 12 ms on 15 threads";
    facts.message = "zoom refused: why";
    const StatusContent later = status_content(facts);
    // Column 250 of logwide at 640 columns: -5 + 250 * 0.02, the param near 0.
    EXPECT_TRUE(later.lines[0].text.starts_with("cursor  param  ")) << later.lines[0].text;
    EXPECT_NE(later.lines[2].text.find("no divergence test"), std::string::npos);
    EXPECT_EQ(later.lines[where_line].text, "logwide  640x480  depth 3  rendered in 12 ms on 15 threads");
    EXPECT_EQ(later.lines[message_line].text, "zoom refused: why");

    // The grid point's own values and its pixel's meaning, with a block of its colour.
    facts.cursor_param = Real48::from_words(0x0081, 0, 0);
    // The cursor is still at column 250, row 0, yet the expected text shows 1 and 0.5: values
    // given in the facts take the place of those worked out from the pixel. Lowering the first
    // word from 0x0081 to 0x0080 lowers the exponent by one and so halves the number.
    facts.cursor_start = Real48::from_words(0x0080, 0, 0);
    facts.cursor_meaning = "first sign change at k = 5";
    facts.cursor_colour = 5;
    const StatusContent pointed = status_content(facts);
    const StatusText& cursor = pointed.lines[cursor_line];
    // A value that is not negative has a blank where the minus sign would be, hence two blanks
    // after "param" here and one before -5 above. The columns then stay put as the sign changes.
    EXPECT_EQ(cursor.text, "cursor  param  1.0000000000E+00  start  5.0000000000E-01    first sign change at k = 5");
    ASSERT_TRUE(cursor.swatch.has_value());
    EXPECT_EQ(*cursor.swatch, rgb_of(5));
    // swatch_at counts characters in the text. Reading four blanks from two before it shows that
    // it points into the gap between the start value and the meaning, not at a letter.
    EXPECT_EQ(cursor.text.substr(cursor.swatch_at - 2, 4), "    ");
}

// Every colour the picture can have, for 20 iterations and fewer.
TEST(Legend, ListsEveryIndexUpToTheIterationsAndTheMarks)
{
    // Crossings run from k = 1 to iterations - 1, so 20 iterations give 19 of them, and the
    // divergence mark makes the twentieth entry.
    const Legend twenty = legend(20, 14, false);
    ASSERT_EQ(twenty.entries.size(), 20u);
    for (int k = 1; k <= 19; ++k) {
        EXPECT_EQ(twenty.entries[static_cast<std::size_t>(k - 1)].text, std::to_string(k));
        // Colours 1 to 15 serve the crossings and 0 is skipped when they wrap: k = 15 has colour
        // 15, k = 16 has 1 and k = 19 has 4.
        EXPECT_EQ(twenty.entries[static_cast<std::size_t>(k - 1)].colour, k <= 15 ? k : k - 15);
    }
    EXPECT_EQ(twenty.entries.back(), (LegendEntry{14, "diverged"}));
    EXPECT_EQ(twenty.notes,
              (std::vector<std::string>{"colours repeat from k = 16", "colour 14 also marks divergence"}));

    // The cases sit on the edges of the two notes. With 15 iterations k reaches 14, so colour 14
    // has two meanings; with 8 it stops at 7 and no note is due. With 16 it stops at 15, just
    // short of a repeat, and with 17 it reaches 16, which reuses colour 1.
    const struct {
        int iterations;
        std::optional<std::uint8_t> divergence;
        bool overflow;
        std::vector<LegendEntry> last;  // the entries after the crossings'
        std::vector<std::string> notes;
    } cases[] = {
        {8, 14, false, {{14, "diverged"}}, {}},
        {8, std::nullopt, true, {{overflow_colour, "overflowed"}}, {}},
        {15, 14, false, {{14, "diverged"}}, {"colour 14 also marks divergence"}},
        {16, std::nullopt, true, {{overflow_colour, "overflowed"}}, {}},
        {17, 1, false, {{1, "diverged"}}, {"colours repeat from k = 16", "colour 1 also marks divergence"}},
        {2, 14, true, {{14, "diverged"}, {overflow_colour, "overflowed"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iterations);
        const Legend l = legend(c.iterations, c.divergence, c.overflow);
        // The size must hold before the next check, which steps back from the end by the number of
        // extra entries.
        ASSERT_EQ(l.entries.size(), static_cast<std::size_t>(c.iterations - 1) + c.last.size());
        EXPECT_TRUE(
            std::equal(c.last.begin(), c.last.end(), l.entries.end() - static_cast<std::ptrdiff_t>(c.last.size())));
        EXPECT_EQ(l.notes, c.notes);
    }
}

TEST(Wrapped, BreaksAtBlanksWithinItsRowsAndCutsWhatIsLeft)
{
    // An expected row is its offset in the text and its characters. In "one two three" the blank
    // at 7 is dropped at the break, so the next row starts at 8, even when 8 columns would have
    // had room for that blank. A word longer than a row is split. Where "three four" needs 10
    // columns and the last row has 9, the dots must fit too, leaving "three...".
    const struct {
        const char* text;
        std::size_t columns, rows;
        std::vector<WrappedRow> expected;
    } cases[] = {
        {"short", 10, 2, {{0, "short"}}},
        {"", 10, 2, {}},
        {"one two three", 7, 3, {{0, "one two"}, {8, "three"}}},
        {"one two three", 8, 3, {{0, "one two"}, {8, "three"}}},
        {"abcdefghij", 4, 3, {{0, "abcd"}, {4, "efgh"}, {8, "ij"}}},
        {"one two three four", 9, 2, {{0, "one two"}, {8, "three..."}}},
        {"the orbit overflows", 19, 1, {{0, "the orbit overflows"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wrapped(c.text, c.columns, c.rows), c.expected);
    }
}

// A message far longer than a row is readable whole at the narrowest
// window: it takes the message's rows, none cut.
TEST(PaintStatus, ALongMessageWrapsIntoItsRows)
{
    const std::string message = "the orbit overflows Real48 at param -5 (0083 0000 A000), start -1 (0081 0000 8000) "
                                "(column 0, row 0 of the sweep)";
    // The margins take 4 pixels on either side, so 640 pixels hold 79 characters. The message has
    // 113 and therefore needs a second row.
    const auto rows = wrapped(message, (640 - 8) / 8, static_cast<std::size_t>(status_line_rows[message_line]));
    ASSERT_EQ(rows.size(), 2u);
    // The break swallows one blank; putting it back must give the message exactly, which shows
    // that nothing was cut or lost.
    std::string joined = rows[0].text + " " + rows[1].text;
    EXPECT_EQ(joined, message);
}

// Painted, each row of a wrapped message lies on a row of its own.
TEST(PaintStatus, EachWrappedRowIsPaintedOnItsOwnRow)
{
    const std::string message = "the orbit overflows Real48 at param -5 (0083 0000 A000), start -1 (0081 0000 8000) "
                                "(column 0, row 0 of the sweep)";
    const int width = 640;
    const auto rows = wrapped(message, (width - 8) / 8, static_cast<std::size_t>(status_line_rows[message_line]));
    ASSERT_EQ(rows.size(), 2u);
    // Paints the whole status area with the message as the sole difference, so two results can be
    // compared band by band.
    const auto painted = [&](const std::string& text) {
        StatusFacts facts;
        facts.region = logwide();
        facts.size = {640, 480};
        facts.message = text;
        std::vector<Rgb32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(status_height(1)));
        paint_status(pixels, width, 1, status_content(facts));
        return pixels;
    };
    const std::vector<Rgb32> whole = painted(message);
    const std::vector<Rgb32> first = painted(rows[0].text);
    // A line may take several rows, so the message's first row is found by summing the rows of the
    // lines above it, not by its index.
    int rows_before = 0;
    for (std::size_t i = 0; i < message_line; ++i)
        rows_before += status_line_rows[i];
    // Cuts out the 8 pixel rows that hold the text of one message row, across the full width. The
    // offsets are for scale 1.
    const auto band = [&](const std::vector<Rgb32>& pixels, int row) {
        const int top = status_margin + (rows_before + row) * status_line_pitch;
        return std::vector<Rgb32>(pixels.begin() + std::ptrdiff_t{top} * width,
                                  pixels.begin() + std::ptrdiff_t{top + 8} * width);
    };
    EXPECT_EQ(band(whole, 0), band(first, 0)) << "the first row holds its own text alone";
    const auto ink = [](const std::vector<Rgb32>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](Rgb32 p) { return p != 0; });
    };
    EXPECT_GT(ink(band(whole, 1)), 0);
    // The control for the check above: with a one-row message the second band is empty, so the ink
    // counted there belongs to the second row.
    EXPECT_EQ(ink(band(first, 1)), 0);
}

// A message that fills its row to the last column, painted at several
// scales: every pixel of the line's rows is the font's, each font pixel a
// scale x scale block in its character's cell, none shifted and the last
// cell not cut; the rest of the line is black.
TEST(PaintStatus, EachGlyphFillsItsCellAtTheScale)
{
    for (const int scale : {1, 2, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const int width = 640 * scale + 5;  // not a whole number of cells
        const int left = 4 * scale;
        const int cell = 8 * scale;
        // The 5 spare pixels do not make another cell: at scale 1, (645 - 8) / 8 is 79 with 5 left
        // over, and scales 2 and 3 give 79 columns as well.
        const auto columns = static_cast<std::size_t>((width - 2 * left) / cell);
        std::string message;
        for (std::size_t i = 0; i < columns; ++i)
            message.push_back(static_cast<char>('!' + i % 94));  // no blank: one row
        StatusFacts facts;
        facts.region = logwide();
        facts.size = {640, 480};
        facts.message = message;
        const StatusContent content = status_content(facts);
        std::vector<Rgb32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(status_height(scale)));
        paint_status(pixels, width, scale, content);
        int rows_before = 0;
        for (std::size_t i = 0; i < message_line; ++i)
            rows_before += status_line_rows[i];
        const int top = (status_margin + rows_before * status_line_pitch) * scale;
        // Covers all the message's rows, so those the text does not reach are checked to be black
        // too.
        const int bottom = top + status_line_rows[message_line] * status_line_pitch * scale;
        int wrong = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; ++x) {
                const int column = (x - left) / cell;
                // Evaluated left to right: the remainder gives the pixel within the cell, and the
                // division turns it into a font pixel. At scale 3, x = left + 25 is column 1,
                // remainder 1, gx 0.
                const int gx = (x - left) % cell / scale;
                const int gy = (y - top) / scale;
                bool ink = false;
                // Left of the margin gx can be negative and column still rounds to 0, so x must be
                // tested before the shift below. Columns past the text and rows below the glyph
                // stay black.
                if (x >= left && static_cast<std::size_t>(column) < columns && gy < glyph_height) {
                    const Glyph& glyph
                        = glyph_for(static_cast<unsigned char>(message[static_cast<std::size_t>(column)]));
                    // The top bit of a glyph's byte is its leftmost pixel.
                    ink = (glyph[static_cast<std::size_t>(gy)] & (0x80 >> gx)) != 0;
                }
                const Rgb32 expected = ink ? content.lines[message_line].colour : 0;
                const Rgb32 got = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                                         + static_cast<std::size_t>(x)];
                // Mismatches are all counted, but just the first five are reported, so a shifted
                // line does not flood the output.
                if (got != expected && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got << ", not " << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TextPanel, LinesOnADarkPanelTheHighlightedOneInItsColour)
{
    const std::vector<std::string> lines{"k  x", "1  y", "2  z"};
    const TextPanel p = text_panel(lines, 1, 1, 1000);
    // The longest line has 4 characters, and a margin of one cell on either side makes 6 cells, 48
    // pixels. The height likewise has a spare row above and below the 3 lines.
    EXPECT_EQ(p.width, (4 + 2) * 8);
    EXPECT_EQ(p.height, (3 + 2) * status_line_pitch);
    // Counts the fully opaque pixels of one colour in a text row; the + 1 skips the margin row at
    // the top.
    const auto inked = [&](int row, std::uint32_t colour) {
        int count = 0;
        for (int y = (row + 1) * status_line_pitch; y < (row + 1) * status_line_pitch + 8; ++y)
            for (int x = 0; x < p.width; ++x)
                count += p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width)
                                  + static_cast<std::size_t>(x)]
                    == (0xFF000000u | colour);
        return count;
    };
    EXPECT_GT(inked(0, 0xFFFFFF), 0);
    EXPECT_EQ(inked(1, 0xFFFFFF), 0);
    EXPECT_GT(inked(1, highlight_colour), 0);
    EXPECT_EQ(p.pixels[0], 0xE0000000u);  // the backdrop lets the diagram show through
    // Too narrow for the lines: they are cut to the width.
    EXPECT_EQ(text_panel(lines, 1, std::nullopt, 40).width, (3 + 2) * 8);
}

TEST(PaintStatus, TheLegendShowsEachPeriodColourAtItsScale)
{
    for (const int scale : {1, 2, 3}) {
        const int width = 640 * scale;
        std::vector<Rgb32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(status_height(scale)));
        StatusFacts facts;
        facts.region = logwide();
        facts.size = {640, 480};
        paint_status(pixels, width, scale, status_content(facts));
        // The legend comes last: after its caption "k: ", a block of colour
        // k, its number and a blank, in turn, then the divergence mark's.
        const int y = (status_margin + (status_rows - legend_rows) * status_line_pitch + 4) * scale;
        // Starts at the first block: the left margin of 4 font pixels, then the three characters
        // of the caption.
        int cell = 4 * scale + 3 * 8 * scale;
        for (int k = 1; k <= 8; ++k) {
            const int colour = k < 8 ? k : 14;  // 8 iterations: k = 1 .. 7, then "diverged"
            const Rgb c = standard_palette[static_cast<std::size_t>(colour)];
            const Rgb32 expected = static_cast<Rgb32>(c.r) << 16 | static_cast<Rgb32>(c.g) << 8 | c.b;
            // The first and last pixel columns of the block, 0 and 23 at scale 3, so a block that
            // is too narrow or shifted is caught at one of its edges.
            for (const int dx : {0, 8 * scale - 1})
                EXPECT_EQ(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                                 + static_cast<std::size_t>(cell + dx)],
                          expected)
                    << "colour " << colour << " at scale " << scale;
            // Block, digit and blank make three cells, which holds because k has a single digit
            // here.
            cell += 3 * 8 * scale;
        }
    }
}

}  // namespace
}  // namespace pd::explorer
