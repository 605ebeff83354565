/*
 * Puts pictures and views on disk and reads a view file back as a region and a size. saver_into
 * and bookmarker_into return callables that own their folder; each call claims a pair of names,
 * writes into them and returns a text for the status line. The view written is computed anew by
 * region_view from region and size, and read_view_region uses the same function to tell whether a
 * file holds exactly that view.
 */
#include "explorer/files.h"

#include "figures/figure.h"
#include "platform/output_file.h"
#include "platform/png_encode.h"
#include "text/printable.h"
#include "views/view_file.h"

#include <cstdio>

namespace pd::explorer {

// Writes the PNG, then the view file, then the figure, and stops at the first failure without
// removing what is already there; cleaning up is the caller's part, as saver_into does for the PNG
// and the view file.
std::optional<std::string> save_picture_and_view(const Picture& picture, const SaveNames& names)
{
    const Checked<View> view = region_view(picture.region(), picture.size());
    if (!view.ok())
        return view.error;
    try {
        write_output_file(names.png, encode_png(picture.canvas()));
    } catch (const std::exception& e) {
        return "cannot write " + printable_excerpt(names.png.string(), path_excerpt) + ": " + e.what();
    }
    // The explorer marks overflowed orbits; the file says so, to draw the same picture.
    if (std::string error = write_view_file(names.json, *view.value, reading_of(*view.value), ViewOverflow::mark);
        !error.empty())
        return error;
    // The figure beside them, as sweep-render --figure FILE.svg draws it.
    const ViewReading r = reading_of(*view.value);
    // The figure points at the view and the canvas, so both must outlive the call of figure_svg.
    const Figure figure{&*view.value, &picture.canvas(),
                        default_title(*view.value, r.param[0], r.param[1], r.start[0], r.start[1]), std::nullopt};
    const std::filesystem::path svg = figure_name(names);
    // With an error code, exists does not throw: if it cannot tell, it answers false and the write
    // below is tried, which reports its own failure.
    std::error_code ignored;
    if (std::filesystem::exists(svg, ignored))
        return std::nullopt;  // an earlier file of that name is kept
    try {
        const std::string text = figure_svg(figure);
        write_output_file(svg, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } catch (const std::exception& e) {
        return "cannot write " + printable_excerpt(svg.string(), path_excerpt) + ": " + e.what();
    }
    return std::nullopt;
}

std::filesystem::path figure_name(const SaveNames& names)
{
    // A copy, since replace_extension changes the path in place; picture.png gives picture.svg.
    std::filesystem::path svg = names.png;
    return svg.replace_extension(".svg");
}

std::function<std::string(const Picture&)> saver_into(std::filesystem::path folder)
{
    return [folder = std::move(folder)](const Picture& picture) -> std::string {
        std::string problem;
        const std::optional<SaveNames> names = claim_save_names(folder, &problem);
        if (!names) {
            std::fputs(message_line("period-explorer", problem).c_str(), stderr);
            return problem;
        }
        if (const auto failure = save_picture_and_view(picture, *names)) {
            // With an error code, remove does not throw, so a failed clean-up cannot hide the
            // failure being reported.
            std::error_code ignored;
            std::filesystem::remove(names->png, ignored);
            std::filesystem::remove(names->json, ignored);
            std::fputs(message_line("period-explorer", *failure).c_str(), stderr);
            return *failure;
        }
        std::printf("%s\n%s\n", names->png.c_str(), names->json.c_str());
        std::fflush(stdout);
        return "saved " + names->png.filename().string() + " and " + names->json.filename().string();
    };
}

std::function<std::string(const Region&, Size)> bookmarker_into(std::filesystem::path folder)
{
    return [folder = std::move(folder)](const Region& region, Size size) -> std::string {
        // Checked before any name is claimed, so a region that cannot be drawn leaves no files
        // behind.
        const Checked<View> view = region_view(region, size);
        if (!view.ok())
            return view.error;
        std::string problem;
        const std::optional<SaveNames> names = claim_save_names(folder, &problem);
        if (!names) {
            std::fputs(message_line("period-explorer", problem).c_str(), stderr);
            return problem;
        }
        std::error_code ignored;
        std::filesystem::remove(names->png, ignored);  // a bookmark is the view alone
        if (std::string error = write_view_file(names->json, *view.value, reading_of(*view.value), ViewOverflow::mark);
            !error.empty()) {
            std::filesystem::remove(names->json, ignored);
            std::fputs(message_line("period-explorer", error).c_str(), stderr);
            return error;
        }
        std::printf("%s\n", names->json.c_str());
        std::fflush(stdout);
        return "bookmarked " + names->json.filename().string();
    };
}

std::optional<ViewRegion> read_view_region(const std::string& path, std::string* problem)
{
    const Checked<View> file = path == "-" ? read_view_input(0, "standard input") : read_view_file(path);
    if (!file.ok()) {
        *problem = file.error;
        return std::nullopt;
    }
    const View& view = *file.value;
    ViewRegion result;
    result.region = variant_region(view.variant);
    result.size = {view.width, view.height};
    // Builds the view afresh from the region and size just read and compares: exact stays false
    // when that view cannot be built or differs from the file's, yet the region is still returned.
    const Checked<View> same = region_view(result.region, result.size);
    result.exact = same.ok() && same_view(*same.value, view);
    return result;
}

}  // namespace pd::explorer
