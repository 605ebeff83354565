/*
 * Handles what a view render produces beyond its picture: a figure, the k values as .npy data and
 * a comparison with a render in double. check_view_outputs tries every target name before the long
 * computation, and write_view_outputs relies on it having accepted the figure's name. The double
 * render comes first, then the data files, then the figure, which can show the differing pixels.
 * Failures surface as std::runtime_error.
 */
#include "tools/sweep-render/view_outputs.h"

#include "figures/figure.h"
#include "figures/npy_file.h"
#include "number_types/double_arithmetic.h"
#include "platform/output_file.h"
#include "text/printable.h"

#include <span>
#include <vector>

namespace pd {

namespace {

std::runtime_error cannot_write(const std::string& path, const std::string& why)
{
    return std::runtime_error("cannot write " + printable_excerpt(path, path_excerpt) + ": " + why);
}

void write_bytes(const std::string& path, std::span<const std::uint8_t> bytes)
{
    try {
        write_output_file(path, bytes);
    } catch (const OutputFileError& e) {
        throw cannot_write(path, e.what());
    }
}

void check(const std::string& path)
{
    try {
        check_output_file(path);
    } catch (const OutputFileError& e) {
        throw cannot_write(path, e.what());
    }
}

}  // namespace

std::string double_data_name(const std::string& data)
{
    const std::string extension = ".npy";
    // The strict comparison keeps a bare ".npy" whole: "run.npy" gives "run.double.npy", but
    // ".npy" gives ".npy.double.npy".
    if (data.size() > extension.size() && data.ends_with(extension))
        return data.substr(0, data.size() - extension.size()) + ".double.npy";
    return data + ".double.npy";
}

void check_view_outputs(const ViewOutputs& outputs)
{
    if (!outputs.figure.empty()) {
        if (!figure_format_of(outputs.figure))
            throw std::runtime_error("--figure " + printable_excerpt(outputs.figure, path_excerpt)
                                     + ": expected a file name ending in .svg or .png");
        check(outputs.figure);
    }
    if (!outputs.data.empty()) {
        // Double's data file is written only when both --data and the comparison are asked for, so
        // its name is checked under the same two conditions.
        check(outputs.data);
        if (outputs.compare_double)
            check(double_data_name(outputs.data));
    }
}

ViewOutputsDone write_view_outputs(const ViewOutputs& outputs, const View& view, const Canvas& k, const Canvas& picture,
                                   const RenderControl& control)
{
    ViewOutputsDone done;
    std::vector<std::uint8_t> differs;
    std::optional<Canvas> double_k;
    if (outputs.compare_double) {
        double_k.emplace(view.width, view.height);
        // A copy, so the caller's control stays as it is: the second render must yield k values
        // for the .npy file, and it leaves the caller's columns_done out.
        RenderControl peer = control;
        peer.values = PixelValues::k;
        peer.columns_done = nullptr;
        const RenderOutcome outcome = render_view<DoubleArithmetic>(view, own_loop, *double_k, peer);
        // Thrown before any output is written, so a failed comparison leaves no data file or
        // figure from this call.
        if (!outcome.ok())
            throw std::runtime_error("double: " + outcome.error);
        // Compared as the pictures show them, colour with colour, outside
        // the label (which only the Real48 picture has).
        Canvas folded(view.width, view.height);
        // Different k values that share a colour therefore count as equal.
        colours_of_k(view, k, folded);
        const auto mine = folded.pixels();
        const auto theirs = double_k->pixels();
        differs.assign(mine.size(), 0);
        std::uint64_t count = 0;
        for (std::size_t i = 0; i < mine.size(); ++i)
            if (mine[i] != colour_of_k(view, theirs[i])) {
                differs[i] = 1;
                ++count;
            }
        // Set even when the count is 0: an empty optional means no comparison was made, so a
        // comparison without differences still reaches the figure below.
        done.differing = count;
    }
    if (!outputs.data.empty()) {
        write_bytes(outputs.data, npy_bytes(k.pixels(), view.width, view.height));
        if (double_k)
            write_bytes(double_data_name(outputs.data), npy_bytes(double_k->pixels(), view.width, view.height));
    }
    if (!outputs.figure.empty()) {
        Figure figure;
        figure.view = &view;
        figure.picture = &picture;
        const ViewReading& r = outputs.reading;
        // A title given as empty text is kept; only an absent one falls back to the default.
        figure.title = outputs.title.value_or(
            default_title(view, r.param[0], r.param[1], r.start[0], r.start[1], outputs.preset));
        if (done.differing)
            figure.comparison = FigureComparison{"double", differs, *done.differing};
        try {
            if (*figure_format_of(outputs.figure) == FigureFormat::svg) {
                const std::string svg = figure_svg(figure);
                // The span only views the text, so svg must stay alive until the write returns.
                write_bytes(outputs.figure, std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()));
            } else {
                // The scale applies to PNG figures alone.
                write_bytes(outputs.figure, figure_png(figure, outputs.scale));
            }
        } catch (const FigureError& e) {
            throw std::runtime_error(e.what());
        }
    }
    return done;
}

}  // namespace pd
