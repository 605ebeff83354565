#include "explorer/status_line.h"

#include "platform/font.h"
#include "sweep/format.h"

#include <algorithm>

namespace pd::explorer {
namespace {

constexpr Rgb32 text_grey = 0xAAAAAA;
constexpr Rgb32 text_white = 0xFFFFFF;
constexpr Rgb32 text_notice = 0xFFFF55;

std::string label(Real48 x)
{
    return std::string(format_real48(x, 17).view());
}

std::string trimmed(std::string s)
{
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

void fill(std::span<Rgb32> pixels, int width, int x, int y, int w, int h, Rgb32 colour)
{
    const int height = static_cast<int>(pixels.size()) / width;
    for (int row = std::max(0, y); row < std::min(height, y + h); ++row)
        for (int column = std::max(0, x); column < std::min(width, x + w); ++column)
            pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)] =
                colour;
}

// Text in the built-in font at (x, y), each font pixel a scale x scale block.
void draw_text(std::span<Rgb32> pixels, int width, int x, int y, int scale, std::string_view text, Rgb32 colour)
{
    for (const char c : text) {
        const Glyph& glyph = glyph_for(static_cast<unsigned char>(c));
        for (int row = 0; row < glyph_height; ++row)
            for (int column = 0; column < glyph_width; ++column)
                if ((glyph[static_cast<std::size_t>(row)] >> (7 - column) & 1) != 0)
                    fill(pixels, width, x + column * scale, y + row * scale, scale, scale, colour);
        x += glyph_width * scale;
    }
}

}  // namespace

int status_scale(int window_width)
{
    return window_width >= 1280 ? 2 : 1;
}

std::string with_thousands(std::uint64_t n)
{
    // Built by appending, digit by digit (an insert in place trips a false
    // overlap warning of g++ 12 at -O3).
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.push_back(',');
        text.push_back(digits[i]);
    }
    return text;
}

StatusContent status_content(const StatusFacts& f)
{
    StatusContent content;
    auto& lines = content.lines;
    if (f.cursor)
        lines[0] = {"cursor  param " + label(param_at(f.region, f.size, f.cursor->x)) + "  start " +
                        label(start_at(f.region, f.size, f.cursor->y)),
                    text_white};
    else
        lines[0] = {"cursor  (move the pointer over the diagram)", text_grey};

    const std::string iterations = "  iterations " + std::to_string(f.region.iterations);
    const std::string divergence = f.region.divergence_colour
                                       ? "  divergence marked in " + std::to_string(*f.region.divergence_colour)
                                       : "  no divergence test";
    lines[1] = {"param   " + label(f.region.param_low) + " .." + label(f.region.param_high) + iterations, text_white};
    lines[2] = {"start   " + label(f.region.start_low) + " .." + label(f.region.start_high) + divergence, text_white};

    std::string where = std::string(f.home_name);
    where += "  " + std::to_string(f.size.width) + "x" + std::to_string(f.size.height);
    where += "  depth " + std::to_string(f.depth);
    if (f.magnification)
        where += "  zoom x" + trimmed(std::string(format_real48(*f.magnification, 9).view()));
    if (!f.progress.empty())
        where += "  " + f.progress;
    lines[3] = {where, text_grey};

    if (!f.message.empty())
        lines[4] = {f.message, text_notice};
    else
        lines[4] = {f.comparison, highlight_colour};
    return content;
}

void paint_status(std::span<Rgb32> pixels, int width, int scale, const StatusContent& content)
{
    std::fill(pixels.begin(), pixels.end(), Rgb32 {0});
    const int left = 4 * scale;
    int y = status_margin * scale;
    for (const StatusText& line : content.lines) {
        draw_text(pixels, width, left, y, scale, line.text, line.colour);
        y += status_line_pitch * scale;
    }
    // The legend: a block of each colour k = 1..15 with its number, the
    // colour of a first sign change at index k.
    constexpr std::string_view caption = "first sign change at k: ";
    int x = left;
    draw_text(pixels, width, x, y, scale, caption, text_grey);
    x += static_cast<int>(caption.size()) * glyph_width * scale;
    for (int k = 1; k <= 15; ++k) {
        fill(pixels, width, x, y, glyph_width * scale, glyph_height * scale, rgb_of(k));
        x += glyph_width * scale;
        const std::string number = std::to_string(k);
        draw_text(pixels, width, x, y, scale, number, text_grey);
        x += (static_cast<int>(number.size()) + 1) * glyph_width * scale;
    }
}

}  // namespace pd::explorer
