#pragma once

#include "platform/canvas.h"
#include "views/view.h"
#include "views/view_file.h"
#include "views/view_renderer.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace pd {

// What a view command writes besides its PNG picture: the annotated figure
// (--figure, --title, --scale), the k of every pixel (--data) and, with
// --compare double, double's picture beside it.
struct ViewOutputs {
    std::string figure;                // FILE.svg or FILE.png; empty for none
    std::optional<std::string> title;  // the figure's, instead of default_title
    int scale = 1;
    std::string data;  // FILE.npy; empty for none
    bool compare_double = false;
    std::string preset;   // the preset's name, for the title
    ViewReading reading;  // the region's texts, for the title

    bool wanted() const { return !figure.empty() || !data.empty() || compare_double; }
};

// FILE.double.npy beside FILE.npy (FILE.npy.double.npy for a name that does
// not end in .npy).
std::string double_data_name(const std::string& data);

// Each output's file can be written, before anything is computed; throws
// std::runtime_error with the line that says why not.
void check_view_outputs(const ViewOutputs& outputs);

struct ViewOutputsDone {
    std::optional<std::uint64_t> differing;  // pixels where double draws otherwise, when compared
};

// Writes the outputs of a finished render: k holds the Real48 render's k
// values (PixelValues::k), picture its colours. Double's picture is
// rendered here with the same control (its own loop, as a program in
// double draws it). Throws std::runtime_error with one line on a failure.
ViewOutputsDone write_view_outputs(const ViewOutputs& outputs, const View& view, const Canvas& k, const Canvas& picture,
                                   const RenderControl& control);

}  // namespace pd
