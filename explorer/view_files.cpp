#include "explorer/engine.h"

#include "platform/output_file.h"
#include "platform/png_encode.h"
#include "views/view_file.h"

namespace pd::explorer {

std::optional<std::string> save_picture_and_view(const Rendering& rendering, const SaveNames& names)
{
    const Checked<View> view = view_of(rendering.region(), rendering.size());
    if (!view.ok())
        return view.error;
    try {
        write_output_file(names.png, encode_png(rendering.canvas()));
    } catch (const std::exception& e) {
        return "cannot write " + names.png.string() + ": " + e.what();
    }
    if (std::string error = write_view_file(names.json, *view.value, reading_of(*view.value)); !error.empty())
        return error;
    return std::nullopt;
}

std::optional<ViewRegion> read_view_region(const std::string& path, std::string* problem)
{
    const Checked<View> file = read_view_file(path);
    if (!file.ok()) {
        *problem = file.error;
        return std::nullopt;
    }
    const View& view = *file.value;
    const SweepVariant& v = view.variant;
    ViewRegion result;
    result.region.map = v.map_kind;
    result.region.param_low = v.param_first;
    result.region.param_high = v.param_end;
    result.region.start_low = v.start_first;
    result.region.start_high = v.start_end;
    result.region.iterations = v.iterations;
    if (v.divergence_test)
        result.region.divergence_colour = v.divergence_colour;
    result.size = {view.width, view.height};
    const Checked<View> same = view_of(result.region, result.size);
    result.exact = same.ok() && same_view(*same.value, view);
    return result;
}

}  // namespace pd::explorer
