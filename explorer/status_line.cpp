/*
 * Turns the state of a view into text lines and a legend, and draws these and other small text as
 * pixels. status_content does the wording and touches no pixels; paint_status then wraps each line
 * into the rows reserved for it and draws the legend below. paint_axes and text_panel are painters
 * of their own, and all three end in draw_text, which hands each font pixel to fill. Nothing is
 * kept between calls. The two helpers work out a picture's height from its span and width, so a
 * span must hold whole rows.
 */
#include "explorer/status_line.h"

#include "platform/drawing.h"
#include "platform/font.h"
#include "sweep/constants.h"
#include "sweep/format.h"

#include <algorithm>

namespace pd::explorer {
namespace {

constexpr Rgb32 text_grey = 0xAAAAAA;
constexpr Rgb32 text_white = 0xFFFFFF;
constexpr Rgb32 text_notice = 0xFFFF55;

// Copies the characters into a string of its own, because the object the view looks into is gone
// when the statement ends.
std::string label(Real48 x) { return std::string(format_real48(x, 17).view()); }

// Leaves the swatch unset, so assigning the result to a line also clears a block it had before.
StatusText line_of(std::string text, Rgb32 colour)
{
    StatusText line;
    line.text = std::move(text);
    line.colour = colour;
    return line;
}

// The w x h block with top-left corner (x, y), clipped to the picture.
void fill(std::span<Rgb32> pixels, int width, int x, int y, int w, int h, Rgb32 colour)
{
    if (w <= 0 || h <= 0)
        return;
    // The height follows from the span, so width must not be 0 here; draw_text checks its own
    // width before it divides.
    const int height = static_cast<int>(pixels.size()) / width;
    // Both corners are inclusive: x = 10 with w = 8 covers columns 10 to 17, and right - left + 1
    // gives 8 again below.
    const auto bar = clip_bar(x, y, x + w - 1, y + h - 1, width, height);
    if (!bar)
        return;
    for (int row = bar->top; row <= bar->bottom; ++row)
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(row) * width + bar->left, bar->right - bar->left + 1,
                    colour);
}

// Text in the built-in font at (x, y), each font pixel a scale x scale block.
void draw_text(std::span<Rgb32> pixels, int width, int x, int y, int scale, std::string_view text, Rgb32 colour)
{
    if (width <= 0)
        return;
    const int height = static_cast<int>(pixels.size()) / width;
    for_each_text_block(x, y, scale, text, width, height,
                        [&](int px, int py) { fill(pixels, width, px, py, scale, scale, colour); });
}

}  // namespace

int status_scale(int window_width) { return window_width >= 1280 ? 2 : 1; }

std::string with_thousands(std::uint64_t n)
{
    // Built by appending, digit by digit (an insert in place trips a false
    // overlap warning of g++ 12 at -O3).
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: of the 7
        // digits of 2073600, 6 are left at i = 1 and 3 at i = 4. Without i > 0, a six-digit number
        // would start with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.push_back(',');
        text.push_back(digits[i]);
    }
    return text;
}

Legend legend(int iterations, std::optional<std::uint8_t> divergence_colour, bool overflow_possible)
{
    Legend l;
    // Becomes true only when there is a divergence colour and some k has it too, so the note at
    // the end may read the optional unchecked.
    bool shared = false;
    for (int k = 1; k < iterations; ++k) {
        const int colour = period_colour(k);
        l.entries.push_back({colour, std::to_string(k)});
        shared = shared || (divergence_colour && colour == *divergence_colour);
    }
    if (divergence_colour)
        l.entries.push_back({*divergence_colour, "diverged"});
    if (overflow_possible)
        l.entries.push_back({overflow_colour, "overflowed"});
    // The last k is iterations - 1, so 17 iterations are the first to reach k = 16, which has the
    // colour of k = 1 again.
    if (iterations - 1 >= 16)
        l.notes.push_back("colours repeat from k = 16");
    if (shared)
        l.notes.push_back("colour " + std::to_string(*divergence_colour) + " also marks divergence");
    return l;
}

std::vector<WrappedRow> wrapped(std::string_view text, std::size_t columns, std::size_t rows)
{
    std::vector<WrappedRow> out;
    if (columns == 0 || rows == 0)
        return out;
    std::size_t at = 0;
    while (at < text.size() && out.size() < rows) {
        std::size_t end = std::min(text.size(), at + columns);
        // The search includes the character just past the row, so a word that ends exactly at the
        // last column stays whole: "one two three" in 7 columns breaks at index 7, into "one two"
        // and "three" (offset 8).
        if (end < text.size()) {
            // Break at the last blank that keeps the row within its columns.
            const std::size_t blank = text.rfind(' ', end);
            // A blank before `at` belongs to an earlier row and would put end before the row's
            // start; one at `at` itself would make an empty row. With neither usable, the word is
            // cut at the last column.
            if (blank != std::string_view::npos && blank > at)
                end = blank;
        }
        out.push_back({at, std::string(text.substr(at, end - at))});
        at = end;
        // The blanks at a break belong to no row, so the next offset is that of a visible
        // character.
        while (at < text.size() && text[at] == ' ')
            ++at;
    }
    // Text is left over, so the rows ran out. In 10 columns a last row "one two" keeps its 7
    // characters and becomes "one two...", still 10 wide.
    if (at < text.size() && !out.empty()) {
        std::string& last = out.back().text;
        if (columns < 3)
            last = std::string(columns, '.');
        else
            last = last.substr(0, std::min(last.size(), columns - 3)) + "...";
    }
    return out;
}

StatusContent status_content(const StatusFacts& f)
{
    StatusContent content;
    auto& lines = content.lines;
    if (f.cursor) {
        const Real48 param = f.cursor_param.value_or(param_at(f.region, f.size, f.cursor->x));
        const Real48 start = f.cursor_start.value_or(start_at(f.region, f.size, f.cursor->y));
        StatusText& c = lines[cursor_line];
        c = line_of("cursor  param " + label(param) + "  start " + label(start), text_white);
        if (!f.cursor_meaning.empty()) {
            c.text += "  ";
            c.swatch = rgb_of(f.cursor_colour);
            // The index of the first of the two blanks appended next, so the block hides a blank
            // and one more separates it from the meaning.
            c.swatch_at = c.text.size();
            c.text += "  " + f.cursor_meaning;
        }
    } else {
        lines[cursor_line] = line_of("cursor  (move the pointer over the diagram)", text_grey);
    }

    const std::string iterations = "  iterations " + std::to_string(f.region.iterations);
    const std::string divergence = f.region.divergence_colour
        ? "  divergence marked in " + std::to_string(*f.region.divergence_colour)
        : "  no divergence test";
    lines[param_line]
        = line_of("param   " + label(f.region.param_low) + " .." + label(f.region.param_high) + iterations, text_white);
    lines[start_line]
        = line_of("start   " + label(f.region.start_low) + " .." + label(f.region.start_high) + divergence, text_white);

    std::string where = std::string(f.home_name);
    where += "  " + std::to_string(f.size.width) + "x" + std::to_string(f.size.height);
    where += "  depth " + std::to_string(f.depth);
    if (f.magnification)
        where += "  zoom x" + format_real48_trimmed(*f.magnification, 9);
    if (!f.progress.empty())
        where += "  " + f.progress;
    lines[where_line] = line_of(where, text_grey);
    // An empty text wraps to no rows and draws nothing, but paint_status still leaves its space.
    lines[comparison_line] = line_of(f.comparison, highlight_colour);
    lines[message_line] = line_of(f.message, text_notice);
    content.legend = legend(f.region.iterations, f.region.divergence_colour, f.overflow_possible);
    return content;
}

void paint_status(std::span<Rgb32> pixels, int width, int scale, const StatusContent& content)
{
    std::fill(pixels.begin(), pixels.end(), Rgb32{0});
    const int left = 4 * scale;
    const int cell = glyph_width * scale;
    // At least one column, since wrapped returns nothing for 0. With 8-pixel glyphs, a width of
    // 640 at scale 1 gives (640 - 8) / 8 = 79.
    const auto columns = static_cast<std::size_t>(std::max(1, (width - 2 * left) / cell));
    int y = status_margin * scale;
    for (std::size_t i = 0; i < content.lines.size(); ++i) {
        const StatusText& line = content.lines[i];
        const auto rows = wrapped(line.text, columns, static_cast<std::size_t>(status_line_rows[i]));
        int row_y = y;
        for (const WrappedRow& row : rows) {
            // Drawn before the swatch, whose block then covers the character in its place. The
            // row's offset turns an index into the line into a column: swatch_at 50 in a row from
            // offset 45 is column 5.
            draw_text(pixels, width, left, row_y, scale, row.text, line.colour);
            if (line.swatch && line.swatch_at >= row.offset && line.swatch_at < row.offset + row.text.size())
                fill(pixels, width, left + static_cast<int>(line.swatch_at - row.offset) * cell, row_y, cell,
                     glyph_height * scale, *line.swatch);
            row_y += status_line_pitch * scale;
        }
        // Moves on by the rows reserved, not the rows used, so that each line stays at the same
        // height whatever the others say.
        y += status_line_rows[i] * status_line_pitch * scale;
    }
    // The legend: "k:", then a block of each colour with what it means,
    // flowing over its rows, then the notes.
    const int right = width - left;
    int x = left;
    int row = 0;
    // Starts a new legend row if that many cells would pass the right edge. An item already at the
    // left edge stays, since a new row would give it no more room; on the last row items run on
    // and are clipped.
    const auto place = [&](int cells) {
        if (x + cells * cell > right && x > left && row + 1 < legend_rows) {
            x = left;
            ++row;
            y += status_line_pitch * scale;
        }
    };
    constexpr std::string_view caption = "k:";
    draw_text(pixels, width, x, y, scale, caption, text_grey);
    x += static_cast<int>(caption.size() + 1) * cell;
    for (const LegendEntry& e : content.legend.entries) {
        // One cell for the block and one for the blank after the text, the same distance x moves
        // below.
        place(static_cast<int>(e.text.size()) + 2);
        fill(pixels, width, x, y, cell, glyph_height * scale, legend_rgb(content.legend, e));
        x += cell;
        draw_text(pixels, width, x, y, scale, e.text, text_grey);
        x += static_cast<int>(e.text.size() + 1) * cell;
    }
    for (const std::string& note : content.legend.notes) {
        const std::string text = "(" + note + ")";
        place(static_cast<int>(text.size()) + 1);
        draw_text(pixels, width, x, y, scale, text, text_grey);
        x += static_cast<int>(text.size() + 1) * cell;
    }
}

void paint_axes(std::span<Rgb32> left, Size left_size, std::span<Rgb32> strip, Size strip_size, int scale,
                const std::vector<Tick>& param, const std::vector<Tick>& start)
{
    std::fill(left.begin(), left.end(), Rgb32{0});
    std::fill(strip.begin(), strip.end(), Rgb32{0});
    const int cell = glyph_width * scale;
    const int tick = 3 * scale;
    for (const Tick& t : start) {
        fill(left, left_size.width, left_size.width - tick, t.pixel, tick, 1, text_grey);
        const int width = static_cast<int>(t.label.size()) * cell;
        const int x = std::max(0, left_size.width - tick - scale - width);
        // Centred on its tick, but moved inwards at the top and bottom so that the label stays
        // whole. The inner max keeps the upper bound from falling below 0, which std::clamp does
        // not allow.
        const int y
            = std::clamp(t.pixel - glyph_height * scale / 2, 0, std::max(0, left_size.height - glyph_height * scale));
        draw_text(left, left_size.width, x, y, scale, t.label.substr(0, static_cast<std::size_t>(axis_label_cells)),
                  text_grey);
    }
    for (const Tick& t : param) {
        fill(strip, strip_size.width, t.pixel, 0, 1, tick, text_grey);
        const int width = static_cast<int>(t.label.size()) * cell;
        // A label 32 pixels wide at pixel 10 would start at -6 and is moved to 0.
        const int x = std::clamp(t.pixel - width / 2, 0, std::max(0, strip_size.width - width));
        draw_text(strip, strip_size.width, x, tick + scale, scale, t.label, text_grey);
    }
}

TextPanel text_panel(std::span<const std::string> lines, int scale, std::optional<std::size_t> highlighted,
                     int max_width)
{
    constexpr std::uint32_t backdrop = 0xE0000000u;
    constexpr std::uint32_t opaque = 0xFF000000u;
    const int cell = glyph_width * scale;
    std::size_t longest = 0;
    for (const std::string& line : lines)
        longest = std::max(longest, line.size());
    // Two cells go to the margins: 100 pixels with cells of 8 hold 12, so 10 columns of text.
    const int fitting = std::max(1, max_width / cell - 2);
    const int columns = std::min(static_cast<int>(longest), fitting);
    TextPanel panel;
    panel.width = (columns + 2) * cell;
    panel.height = (static_cast<int>(lines.size()) + 2) * status_line_pitch * scale;
    std::vector<Rgb32> rgb(static_cast<std::size_t>(panel.width) * static_cast<std::size_t>(panel.height), 0);
    int y = status_line_pitch * scale;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string shown = lines[i].substr(0, static_cast<std::size_t>(columns));
        // An empty optional equals no index, so then no line is highlighted.
        const Rgb32 colour = highlighted == i ? highlight_colour : text_white;
        // Bit 24 lies above the colour and marks a pixel as text. The loop below needs it to tell
        // text from background, and replaces it by the alpha: 0xFF8000 is held as 0x01FF8000 and
        // ends as 0xFFFF8000.
        draw_text(rgb, panel.width, cell, y, scale, shown, colour | 0x01000000u);
        y += status_line_pitch * scale;
    }
    panel.pixels.resize(rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i)
        panel.pixels[i] = (rgb[i] & 0x01000000u) != 0 ? opaque | (rgb[i] & 0xFFFFFFu) : backdrop;
    return panel;
}

}  // namespace pd::explorer
