#pragma once

#include "explorer/navigator.h"
#include "explorer/rendering.h"
#include "explorer/save_names.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pd::explorer {

// What the window needs from the rest of the program.
struct Engine {
    Renderer render;  // computes a picture in any of the number types
    // Writes a finished Real48 picture and its view into the claimed files;
    // a failure line, or nothing.
    std::function<std::optional<std::string>(const Rendering&, const SaveNames&)> save;
};

struct WindowOptions {
    std::optional<Size> diagram_size;  // nothing: the largest whole multiple of 640 x 480 that fits
    std::filesystem::path save_dir = ".";
    std::string home_name;             // the preset's or the view file's name, for the status line
};

// The explorer's window. Implemented:
//  [x] One resizable window: the diagram at the window's own pixel size on
//      top, the status area in the built-in font at a whole scale below it;
//      nearest-neighbour throughout, so every pixel is sharp.
//  [x] Rendering on a worker thread; finished columns appear as they come;
//      a new view cancels the render in progress; the event loop never waits
//      for a render.
//  [x] Left drag zooms to the rectangle, the wheel zooms x2 around the
//      pointer, arrows and right drag pan, Backspace goes back, Home and 1-6
//      choose the home region or a preset, + and - change the iterations,
//      i toggles the divergence test.
//  [x] d and m overlay the pixels where double or MPFR at 53 bits differ,
//      with their count; s saves the picture and its view.
//  [x] Redrawn on expose, resize and restore; q, Esc or closing ends it.
//
// Returns the exit code: 0 after q, Esc or closing; 1 when there is no
// display to open a window on (after one line on standard error).
int run_explorer_window(Navigator navigator, const WindowOptions& options, Engine engine);

// The keys and the mouse, one line each, for --help.
std::string_view key_help();

}  // namespace pd::explorer
