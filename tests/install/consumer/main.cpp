// draw-view: draws a region of the logistic map with the installed views
// renderer and writes it as a binary PGM whose bytes are the colour indices.
//
//   draw-view PARAM_LOW PARAM_HIGH START_LOW START_HIGH WIDTHxHEIGHT ITERATIONS OUT.pgm

#include "real48/parse.h"
#include "views/view_renderer.h"
#include "views/view.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: draw-view A B C D WxH ITERATIONS OUT.pgm\n");
        return 2;
    }
    pd::RegionText region;
    region.map = pd::MapKind::logistic;
    region.param_low = argv[1];
    region.param_high = argv[2];
    region.start_low = argv[3];
    region.start_high = argv[4];
    pd::Size size;
    if (std::sscanf(argv[5], "%dx%d", &size.width, &size.height) != 2) {
        std::fprintf(stderr, "draw-view: size WxH, not %s\n", argv[5]);
        return 2;
    }
    region.iterations = std::stoi(argv[6]);
    // The exact type on its own: the low bound read as the views read it.
    const pd::ParsedReal48 low = pd::parse_real48(region.param_low);
    if (!low.ok()) {
        std::fprintf(stderr, "draw-view: %s\n", low.error.c_str());
        return 2;
    }

    const pd::Checked<pd::View> view = pd::region_view(region, size);
    if (!view.ok()) {
        std::fprintf(stderr, "draw-view: %s\n", view.error.c_str());
        return 2;
    }
    if (view.value->variant.param_first.words() != low.value.words()) {
        std::fprintf(stderr, "draw-view: the first column's param is not the low bound read alone\n");
        return 1;
    }
    pd::Canvas canvas(view.value->width, view.value->height);
    const pd::RenderOutcome outcome = pd::render_view(*view.value, canvas);
    if (!outcome.ok()) {
        std::fprintf(stderr, "draw-view: %s\n", outcome.error.c_str());
        return 1;
    }
    std::ofstream out(argv[7], std::ios::binary);
    out << "P5\n" << canvas.width() << ' ' << canvas.height() << "\n255\n";
    out.write(reinterpret_cast<const char*>(canvas.pixels().data()),
              static_cast<std::streamsize>(canvas.pixels().size()));
    return out ? 0 : 1;
}
