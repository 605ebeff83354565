// A region of the logistic map rendered to a PNG file with PeriodDiagrams::views.
#include "platform/png_encode.h"
#include "views/view_renderer.h"

#include <fstream>

int main(int argc, char** argv)
{
    const pd::Checked<pd::View> view
        = pd::region_view(pd::RegionText{pd::MapKind::logistic, "3.4", "4", "0", "1"}, {640, 480});
    pd::Canvas canvas(640, 480);
    if (argc != 2 || !view.ok() || !pd::render_view(*view.value, canvas).ok())
        return 1;
    const std::vector<std::uint8_t> png = pd::encode_png(canvas);
    std::ofstream(argv[1], std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}
