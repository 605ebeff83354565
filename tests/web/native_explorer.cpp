// The native explorer's side of the page's explorer tests, without a window:
//
//   web-native-explorer double-count VIEW.json
//       the view rendered exactly and swept wholly in double, as the
//       explorer's engine renders them: the number of pixels whose colours
//       differ
//   web-native-explorer preset-region NAME WxH
//       the view file (JSON) of a preset's region at that size, as the
//       explorer opens a preset
#include <cstdio>
#include <string>
#include <string_view>

#include "bench/sweep/double_arithmetic.h"
#include "explorer/peer_sweep.h"
#include "explorer/region.h"
#include "views/render.h"
#include "views/view_file.h"

namespace {

int usage()
{
    std::fputs("usage: web-native-explorer double-count VIEW.json | preset-region NAME WxH\n", stderr);
    return 2;
}

int fail(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    return 2;
}

int double_count(const char* file)
{
    const pd::Checked<pd::View> view = pd::read_view_file(file);
    if (!view.ok())
        return fail(view.error);
    pd::Canvas exact(view.value->width, view.value->height);
    pd::Canvas peer(view.value->width, view.value->height);
    const pd::RenderOutcome a = pd::render_view(*view.value, exact);
    if (!a.ok())
        return fail(a.error);
    const pd::RenderOutcome b = pd::explorer::render_view_in<pd::bench::DoubleArithmetic>(*view.value, peer, {});
    if (!b.ok())
        return fail(b.error);
    std::size_t differs = 0;
    for (std::size_t i = 0; i < exact.pixels().size(); ++i)
        differs += exact.pixels()[i] != peer.pixels()[i] ? 1 : 0;
    std::printf("%zu\n", differs);
    return 0;
}

int preset_region(std::string_view name, const char* size)
{
    const auto index = pd::explorer::preset_index(name);
    int width = 0;
    int height = 0;
    char end = 0;
    if (!index || std::sscanf(size, "%dx%d%c", &width, &height, &end) != 2)
        return usage();
    const auto view = pd::explorer::view_of(pd::explorer::presets()[*index].region, {width, height});
    if (!view.ok())
        return fail(view.error);
    std::printf("%s\n", pd::view_to_json(*view.value).dump().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "double-count" && argc == 3)
        return double_count(argv[2]);
    if (command == "preset-region" && argc == 4)
        return preset_region(argv[2], argv[3]);
    return usage();
}
