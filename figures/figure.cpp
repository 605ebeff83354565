/*
 * Draws a view's picture as a figure with a title, axes, a legend and optional marks where a
 * comparison differs, as SVG text or as PNG bytes. layout_of places everything once, in pixels of
 * the diagram at scale 1; figure_svg and figure_png walk the same Layout, and figure_place reports
 * from it, so a change of position belongs there. Cairo measures the texts for both formats, so an
 * SVG needs it as well. The figure's view and picture must be set, because they are read
 * unchecked. Failures reported by Cairo are thrown as FigureError.
 */
#include "figures/figure.h"

#include "platform/palette.h"
#include "platform/png_encode.h"
#include "sweep/variants.h"
#include "views/axes.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

namespace pd {

namespace {

// The figure's lengths at scale 1, in pixels of the diagram.
constexpr double text_size = 12;
constexpr double title_size = 14;
constexpr double pad = 10;
constexpr double tick_length = 5;
constexpr double legend_gap = 16;
constexpr double swatch = 12;
constexpr double legend_line = 17;
constexpr const char* font_family = "DejaVu Sans";

// The mark of a pixel where the comparison differs: an orange that is none
// of the sixteen colours nor the overflow mark's olive.
constexpr Rgb mark_rgb{0xFF, 0x80, 0x00};
// Rings around each differing pixel while there are few enough to ring.
constexpr std::uint64_t max_rings = 2000;
constexpr double ring_radius = 4;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Cairo reports a failed creation through the status of the surface it returns, not by a null
// pointer. The surface is owned before the check, so it is released when this throws.
Surface image_surface(cairo_format_t format, int width, int height)
{
    Surface s(cairo_image_surface_create(format, width, height), &cairo_surface_destroy);
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
        throw FigureError(std::string("cannot draw the figure: ")
                          + cairo_status_to_string(cairo_surface_status(s.get())));
    return s;
}

// The same check as for a surface: a context in an error state would ignore the drawing calls made
// on it.
Context context_of(cairo_surface_t* surface)
{
    Context c(cairo_create(surface), &cairo_destroy);
    if (cairo_status(c.get()) != CAIRO_STATUS_SUCCESS)
        throw FigureError(std::string("cannot draw the figure: ") + cairo_status_to_string(cairo_status(c.get())));
    return c;
}

void use_font(cairo_t* cr, double size)
{
    cairo_select_font_face(cr, font_family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// A text's advance width at a size, as Cairo lays it out.
class Measure {
public:
    // One pixel is enough, since nothing is drawn here. The surface is declared before the context
    // because the context is made from it.
    Measure() : m_surface(image_surface(CAIRO_FORMAT_RGB24, 1, 1)), m_cr(context_of(m_surface.get())) { }
    double width(const std::string& text, double size)
    {
        use_font(m_cr.get(), size);
        cairo_text_extents_t e;
        cairo_text_extents(m_cr.get(), text.c_str(), &e);
        // The advance, not the width of the ink, so blanks at either end count too.
        return e.x_advance;
    }

private:
    Surface m_surface;
    Context m_cr;
};

// Which point of the text lies at its x: its beginning, its middle or its end.
enum class Anchor : std::uint8_t { start, middle, end };

struct Text {
    double x, y;  // the baseline's anchor point
    std::string text;
    double size;
    Anchor anchor = Anchor::start;
    bool vertical = false;  // turned a quarter counter-clockwise about (x, y)
    double width = 0;       // measured
};

struct Line {
    double x1, y1, x2, y2;
};

struct Swatch {
    double x, y;
    Rgb fill;
};

// Everything a figure holds, placed once for both ways of drawing it.
struct Layout {
    // Whole numbers although held as double: layout_of rounds them up, so the casts to int in
    // figure_place and figure_png lose nothing.
    double width = 0, height = 0;
    double diagram_x = 0, diagram_y = 0;
    int diagram_width = 0, diagram_height = 0;
    std::vector<Text> texts;
    std::vector<Line> ticks;
    std::vector<Swatch> swatches;
    std::vector<std::array<double, 2>> rings;  // centres of the differing pixels ringed
};

// Each cast keeps the low eight bits, so no masks are needed: 0xAA5500 shifted by 8 is 0xAA55, and
// the cast leaves 0x55.
Rgb rgb_struct(int colour)
{
    const Rgb32 c = rgb_of(colour);
    return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

// Works from the left margin outwards: the start labels are measured first, because the widest
// decides where the diagram begins, and nearly all other positions follow from that.
Layout layout_of(const Figure& figure)
{
    const View& view = *figure.view;
    Measure measure;
    Layout l;
    l.diagram_width = view.width;
    l.diagram_height = view.height;

    const std::vector<Tick> param = param_ticks(view, figure_param_spacing, figure_label_cell);
    const std::vector<Tick> start = start_ticks(view, figure_start_spacing);
    double widest_start = 0;
    for (const Tick& t : start)
        widest_start = std::max(widest_start, measure.width(t.label, text_size));

    // Left: the axis name turned upright, the labels, the ticks.
    l.diagram_x = std::ceil(pad + text_size + 6 + widest_start + 4 + tick_length);
    l.diagram_y = std::ceil(pad + title_size + 10);
    const double right = l.diagram_x + view.width;
    const double bottom = l.diagram_y + view.height;

    // The title must stay the first text, because the figure's width is worked out from texts[0]
    // below.
    l.texts.push_back({l.diagram_x, pad + title_size, figure.title, title_size});
    for (const Tick& t : param) {
        // The middle of the pixel's column, so that a line one unit wide covers exactly that
        // column: pixel 7 gives 7.5, and the line reaches from 7 to 8.
        const double x = l.diagram_x + t.pixel + 0.5;
        l.ticks.push_back({x, bottom, x, bottom + tick_length});
        // y is the baseline, not the top, so most of the text's height is added to keep the label
        // clear of the tick.
        l.texts.push_back({x, bottom + tick_length + 3 + text_size * 0.8, t.label, text_size, Anchor::middle});
    }
    l.texts.push_back(
        {l.diagram_x + view.width / 2.0, bottom + tick_length + 3 + text_size * 2, "param", text_size, Anchor::middle});
    for (const Tick& t : start) {
        const double y = l.diagram_y + t.pixel + 0.5;
        l.ticks.push_back({l.diagram_x - tick_length, y, l.diagram_x, y});
        // The baseline lies 0.35 x 12 = 4.2 below the tick, which puts the digits about level with
        // it.
        l.texts.push_back({l.diagram_x - tick_length - 4, y + text_size * 0.35, t.label, text_size, Anchor::end});
    }
    l.texts.push_back({pad + text_size, l.diagram_y + view.height / 2.0, "start", text_size, Anchor::middle, true});

    // The legend to the right, from the top of the diagram.
    double legend_width = 0;
    // Runs down the legend and the comparison's line, and its last value takes part in the
    // figure's height.
    double y = l.diagram_y;
    const double legend_x = right + legend_gap;
    for (const LegendEntry& e : legend_entries(view, *figure.picture)) {
        l.swatches.push_back({legend_x, y, rgb_struct(e.colour)});
        l.texts.push_back({legend_x + swatch + 6, y + swatch - 2, e.text, text_size});
        legend_width = std::max(legend_width, swatch + 6 + measure.width(e.text, text_size));
        y += legend_line;
    }
    if (figure.comparison) {
        const FigureComparison& c = *figure.comparison;
        const std::string line = comparison_text(c, figure.picture->pixels().size());
        // Half a line of space sets the comparison's mark apart from the picture's colours.
        y += legend_line / 2;
        l.swatches.push_back({legend_x, y, mark_rgb});
        l.texts.push_back({legend_x + swatch + 6, y + swatch - 2, line, text_size});
        legend_width = std::max(legend_width, swatch + 6 + measure.width(line, text_size));
        y += legend_line;
        // With 2000 differing pixels each gets a ring, with 2001 none does; the overlay still
        // colours them all. differs is read row by row and needs an entry for each pixel of the
        // view.
        if (c.count <= max_rings) {
            for (int py = 0; py < view.height; ++py)
                for (int px = 0; px < view.width; ++px)
                    if (c.differs[static_cast<std::size_t>(py) * static_cast<std::size_t>(view.width)
                                  + static_cast<std::size_t>(px)]
                        != 0)
                        l.rings.push_back({l.diagram_x + px + 0.5, l.diagram_y + py + 0.5});
        }
    }
    // Done once all texts are in the list. figure_png needs the widths to place texts by their
    // middle or end.
    for (Text& t : l.texts)
        t.width = measure.width(t.text, t.size);
    // A title longer than diagram and legend widens the figure instead of being cut.
    l.width = std::ceil(std::max({legend_x + legend_width + pad, right + pad, l.diagram_x + l.texts[0].width + pad}));
    // The lower end of either the param axis's name or the legend, so a long legend beside a low
    // diagram still fits.
    l.height = std::ceil(std::max(bottom + tick_length + 3 + text_size * 2 + pad, y + pad));
    return l;
}

// The diagram's pixels in their colours, as a Cairo image.
Surface diagram_surface(const Canvas& picture)
{
    Surface s = image_surface(CAIRO_FORMAT_RGB24, picture.width(), picture.height());
    // Cairo must finish its own drawing before the pixels are written directly, and must be told
    // of the change afterwards, which is what cairo_surface_mark_dirty does below.
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    // In bytes, and possibly more than 4 x width, so each row's address is worked out from it and
    // not from the width.
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < picture.height(); ++y) {
        // A pixel of this format is a 32-bit word with red in bits 16 to 23, as in Rgb32, so the
        // colours are stored as they are.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const std::uint8_t* from = picture.pixel_row(y);
        for (int x = 0; x < picture.width(); ++x)
            row[x] = rgb_of(from[x]);
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// The differing pixels in the mark's colour over transparency.
Surface overlay_surface(const FigureComparison& c, int width, int height)
{
    Surface s = image_surface(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    // This format expects colours already multiplied by their alpha. With the alpha either 0xFF or
    // 0 that changes nothing: the mark is 0xFFFF8000 and all else is 0.
    const std::uint32_t mark = 0xFF000000u | static_cast<std::uint32_t>(mark_rgb.r) << 16
        | static_cast<std::uint32_t>(mark_rgb.g) << 8 | mark_rgb.b;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x)
            row[x]
                = c.differs[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]
                    != 0
                ? mark
                : 0;
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

// Cairo calls this repeatedly with pieces of the PNG; closure is the vector that png_of passes
// along.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

std::vector<std::uint8_t> png_of(cairo_surface_t* surface)
{
    std::vector<std::uint8_t> bytes;
    if (const cairo_status_t status = cairo_surface_write_to_png_stream(surface, append_bytes, &bytes);
        status != CAIRO_STATUS_SUCCESS)
        throw FigureError(std::string("cannot encode the figure: ") + cairo_status_to_string(status));
    return bytes;
}

// Cairo takes each part of a colour from 0 to 1, so 255 becomes 1.
void set_colour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

std::string base64(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for every three bytes begun: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end count as 0 here, and '=' takes the place of the digits they alone
        // would fill. The single byte 0x4D gives the digits 19 and 16 and then the padding:
        // "TQ==".
        const std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16
            | (i + 1 < bytes.size() ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0)
            | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// Text as XML character data or an attribute's value.
std::string xml_escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // The cast matters for UTF-8: where char is signed, the bytes of a character beyond ASCII
        // are negative and would be taken for control bytes.
        default:
            // Control bytes are not allowed in XML 1.0; a title has none that mean anything.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

std::string number(double x)
{
    // Six significant digits without trailing zeros: 640.5 stays "640.5" and 60.0 becomes "60".
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

std::string hex_colour(Rgb c)
{
    // Room for '#', six digits and the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

}  // namespace

std::optional<FigureFormat> figure_format_of(std::string_view file_name)
{
    // Looks at the last dot, so "a.b.svg" is an SVG. A name without a dot, or with another ending,
    // has no format, and the caller must deal with that.
    const auto dot = file_name.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string extension(file_name.substr(dot + 1));
    // Changes ASCII letters only, whatever the locale, so "Plot.SVG" is accepted too.
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "svg")
        return FigureFormat::svg;
    if (extension == "png")
        return FigureFormat::png;
    return std::nullopt;
}

// The bounds come as text and appear in the title exactly as given, with no rounding here.
std::string default_title(const View& view, std::string_view param_low, std::string_view param_high,
                          std::string_view start_low, std::string_view start_high, std::string_view preset)
{
    std::string title = preset.empty() ? "" : std::string(preset) + ": ";
    title += view.variant.map_kind == MapKind::logistic ? "logistic map" : "quadratic map";
    title += ", param " + std::string(param_low) + " to " + std::string(param_high);
    title += ", start " + std::string(start_low) + " to " + std::string(start_high);
    title += ", " + std::to_string(view.variant.iterations) + " iterations";
    return title;
}

std::vector<LegendEntry> legend_entries(const View& view, const Canvas& picture)
{
    // Only colours that occur in the picture get an entry, so the legend depends on the pixels as
    // well as on the variant.
    std::array<bool, overflow_colour + 1> seen{};
    // A value above overflow_colour is counted as colour 0, which keeps the index inside the
    // array.
    for (const std::uint8_t p : picture.pixels())
        seen[p <= overflow_colour ? p : 0] = true;
    const SweepVariant& v = view.variant;
    // -1 equals no colour, so without the test no entry says "diverged".
    const int divergence = v.divergence_test ? (v.divergence_colour & 0x0F) : -1;
    std::vector<LegendEntry> entries;
    for (int c = 0; c <= overflow_colour; ++c) {
        if (!seen[static_cast<std::size_t>(c)])
            continue;
        // One colour can stand for several things; they are collected here and joined by "or"
        // below, as in "k = 3, 18 or diverged".
        std::vector<std::string> meanings;
        if (c == overflow_colour) {
            meanings.push_back("overflowed");
        } else {
            if (c == 0)
                meanings.push_back("no change");
            // Colour 2 with 40 iterations gives "k = 2, 17, 32". The test k >= 1 keeps colour 0
            // out, which marks no k.
            std::string ks;
            // The colours repeat from k = 16 on: k = c, c + 15, ... below iterations.
            for (int k = c; k >= 1 && k < v.iterations; k += 15)
                ks += (ks.empty() ? "k = " : ", ") + std::to_string(k);
            if (!ks.empty())
                meanings.push_back(ks);
            if (c == divergence)
                meanings.push_back("diverged");
        }
        if (meanings.empty())  // such as a program's label
            meanings.push_back(view.label ? "label" : "colour " + std::to_string(c));
        std::string text;
        for (const std::string& m : meanings)
            text += (text.empty() ? "" : " or ") + m;
        entries.push_back({c, text});
    }
    return entries;
}

std::string comparison_text(const FigureComparison& comparison, std::size_t pixels)
{
    const auto grouped = [](std::uint64_t n) {
        std::string digits = std::to_string(n);
        // Works from the right, so the positions still to come do not shift: 2073600 becomes
        // 2073,600 at i = 4 and 2,073,600 at i = 1. The index is signed so that it can pass below
        // 0 and end the loop.
        for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<std::size_t>(i), ",");
        return digits;
    };
    return comparison.name + " differs in " + grouped(comparison.count) + " of " + grouped(pixels) + " pixels";
}

// Makes the whole layout, measuring included, so it costs as much as that step of a drawing and
// can throw the same errors.
FigurePlace figure_place(const Figure& figure)
{
    const Layout l = layout_of(figure);
    return {static_cast<int>(l.diagram_x), static_cast<int>(l.diagram_y), static_cast<int>(l.width),
            static_cast<int>(l.height)};
}

std::string figure_svg(const Figure& figure)
{
    const Layout l = layout_of(figure);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
           "width=\""
        + number(l.width) + "\" height=\"" + number(l.height) + "\" viewBox=\"0 0 " + number(l.width) + " "
        + number(l.height) + "\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n";
    const std::string diagram = base64(encode_png(*figure.picture));
    // Adds an image at the diagram's place. What comes later in an SVG covers what came before, so
    // the calls must keep the order diagram, differences, rings. The pixelated style asks for hard
    // pixel edges when the figure is enlarged.
    const auto image = [&](const std::string& id, const std::string& data) {
        svg += "<image id=\"" + id + "\" x=\"" + number(l.diagram_x) + "\" y=\"" + number(l.diagram_y) + "\" width=\""
            + std::to_string(l.diagram_width) + "\" height=\"" + std::to_string(l.diagram_height)
            + "\" preserveAspectRatio=\"none\" style=\"image-rendering:pixelated\" xlink:href=\"data:image/png;base64,"
            + data + "\"/>\n";
    };
    image("diagram", diagram);
    if (figure.comparison) {
        // Transparent except at the marks, so the diagram shows through everywhere else.
        const Surface overlay = overlay_surface(*figure.comparison, l.diagram_width, l.diagram_height);
        image("differences", base64(png_of(overlay.get())));
        if (!l.rings.empty()) {
            svg += "<g id=\"rings\" fill=\"none\" stroke=\"" + hex_colour(mark_rgb) + "\" stroke-width=\"1.5\">\n";
            for (const auto& [x, y] : l.rings)
                svg += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"" + number(ring_radius)
                    + "\"/>\n";
            svg += "</g>\n";
        }
    }
    // Half a pixel outside the diagram on each side, so that the line, one unit wide, lies around
    // the outer pixels and covers none of them.
    svg += "<rect id=\"frame\" x=\"" + number(l.diagram_x - 0.5) + "\" y=\"" + number(l.diagram_y - 0.5) + "\" width=\""
        + std::to_string(l.diagram_width + 1) + "\" height=\"" + std::to_string(l.diagram_height + 1)
        + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    svg += "<g id=\"ticks\" stroke=\"#000000\" stroke-width=\"1\">\n";
    for (const Line& t : l.ticks)
        svg += "<line x1=\"" + number(t.x1) + "\" y1=\"" + number(t.y1) + "\" x2=\"" + number(t.x2) + "\" y2=\""
            + number(t.y2) + "\"/>\n";
    svg += "</g>\n<g id=\"legend\" stroke=\"#808080\" stroke-width=\"1\">\n";
    // Drawn half a unit inwards with a side of 11, so that fill and outline together take up
    // exactly the 12 x 12 square.
    for (const Swatch& s : l.swatches)
        svg += "<rect x=\"" + number(s.x + 0.5) + "\" y=\"" + number(s.y + 0.5) + "\" width=\"" + number(swatch - 1)
            + "\" height=\"" + number(swatch - 1) + "\" fill=\"" + hex_colour(s.fill) + "\"/>\n";
    svg += "</g>\n<g id=\"texts\" font-family=\"" + std::string(font_family) + ", sans-serif\" fill=\"#000000\">\n";
    // The viewer does the anchoring with its own font, so the measured width is not written; start
    // is SVG's default and needs no attribute.
    for (const Text& t : l.texts) {
        svg += "<text x=\"" + number(t.x) + "\" y=\"" + number(t.y) + "\" font-size=\"" + number(t.size) + "\"";
        if (t.anchor != Anchor::start)
            svg += t.anchor == Anchor::middle ? " text-anchor=\"middle\"" : " text-anchor=\"end\"";
        if (t.vertical)
            svg += " transform=\"rotate(-90 " + number(t.x) + " " + number(t.y) + ")\"";
        svg += ">" + xml_escaped(t.text) + "</text>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

std::vector<std::uint8_t> figure_png(const Figure& figure, int scale)
{
    if (scale < 1 || scale > max_figure_scale)
        throw FigureError("the figure's scale is " + std::to_string(scale) + ", not 1 to "
                          + std::to_string(max_figure_scale));
    const Layout l = layout_of(figure);
    // Checked before the surface is made, on the longer side: 8191 at scale 4 gives 32764 and
    // passes, 8192 gives 32768 and does not.
    const double side = std::max(l.width, l.height) * scale;
    if (side > 32767)
        throw FigureError("the figure would be " + number(l.width * scale) + " x " + number(l.height * scale)
                          + " pixels, more than a PNG of it can hold here (32767 a side)");
    Surface surface
        = image_surface(CAIRO_FORMAT_RGB24, static_cast<int>(l.width) * scale, static_cast<int>(l.height) * scale);
    Context context = context_of(surface.get());
    cairo_t* cr = context.get();
    // From here on coordinates are the layout's own, and Cairo enlarges lines and text along with
    // them, so nothing below multiplies by scale.
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    const auto paint_image = [&](cairo_surface_t* image) {
        cairo_save(cr);
        // Must come before the source is set, because Cairo fixes a source's position by the
        // transformation in force at that moment.
        cairo_translate(cr, l.diagram_x, l.diagram_y);
        cairo_set_source_surface(cr, image, 0, 0);
        // The filter belongs to the source just set, so it cannot be moved further up. Nearest
        // makes each diagram pixel a solid scale x scale block instead of a blurred one.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, 0, 0, l.diagram_width, l.diagram_height);
        cairo_fill(cr);
        cairo_restore(cr);
    };
    const Surface diagram = diagram_surface(*figure.picture);
    paint_image(diagram.get());
    if (figure.comparison) {
        const Surface overlay = overlay_surface(*figure.comparison, l.diagram_width, l.diagram_height);
        // On top of the diagram and under the rings, the same order as in the SVG.
        paint_image(overlay.get());
        set_colour(cr, mark_rgb);
        cairo_set_line_width(cr, 1.5);
        for (const auto& [x, y] : l.rings) {
            // Without a new sub-path, cairo_arc would draw a straight line from the end of one
            // ring to the start of the next.
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, ring_radius, 0, 2 * M_PI);
        }
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, l.diagram_x - 0.5, l.diagram_y - 0.5, l.diagram_width + 1, l.diagram_height + 1);
    cairo_stroke(cr);
    for (const Line& t : l.ticks) {
        cairo_move_to(cr, t.x1, t.y1);
        cairo_line_to(cr, t.x2, t.y2);
    }
    cairo_stroke(cr);
    for (const Swatch& s : l.swatches) {
        cairo_rectangle(cr, s.x + 0.5, s.y + 0.5, swatch - 1, swatch - 1);
        set_colour(cr, s.fill);
        // Keeps the path for the outline stroked next; a plain fill would clear it and leave
        // nothing to stroke.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const Text& t : l.texts) {
        use_font(cr, t.size);
        // How far the text begins before its anchor point: one 40 wide starts 20 before it when
        // centred and 40 when anchored at its end.
        const double shift = t.anchor == Anchor::start ? 0 : t.anchor == Anchor::middle ? t.width / 2 : t.width;
        cairo_save(cr);
        // The origin moves to the anchor point before any turn, so the shift runs along the text's
        // own direction and centres upright text as well.
        cairo_translate(cr, t.x, t.y);
        if (t.vertical)
            cairo_rotate(cr, -M_PI / 2);
        cairo_move_to(cr, -shift, 0);
        cairo_show_text(cr, t.text.c_str());
        cairo_restore(cr);
    }
    cairo_surface_flush(surface.get());
    // A Cairo context keeps its first error and ignores later calls, so this one check covers all
    // the drawing above.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        throw FigureError(std::string("cannot draw the figure: ") + cairo_status_to_string(cairo_status(cr)));
    return png_of(surface.get());
}

}  // namespace pd
