/*
 * Saves a rendering as a PNG picture plus a view file, and reads a view file back into a region
 * and size, reporting failures as text.
 */
#include "explorer/engine.h"

#include "platform/output_file.h"
#include "platform/png_encode.h"
#include "views/view_file.h"

namespace pd::explorer {

std::optional<std::string> save_picture_and_view(const Rendering& rendering, const SaveNames& names)
{
    // Checked first, so that a view that cannot be expressed leaves no picture behind.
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
    ViewRegion result;
    result.region = variant_region(view.variant);
    result.size = {view.width, view.height};
    // Converts the region back to a view and compares: exact is true only if nothing in the file
    // was lost on the way.
    const Checked<View> same = view_of(result.region, result.size);
    result.exact = same.ok() && same_view(*same.value, view);
    return result;
}

}  // namespace pd::explorer
