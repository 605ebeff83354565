#pragma once

#include "explorer/session.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pd::explorer {

struct WindowOptions {
    // The diagram's size asked for (--size, or a view file's own), shrunk to
    // fit the desktop where it does not, with a line on standard output
    // naming size_source; nothing: the largest that fits.
    std::optional<Size> diagram_size;
    std::string size_source = "--size";
    // With no size asked for: a whole multiple of 640 x 480 (a preset's own picture).
    bool whole_multiple = false;
};

// Makes the session once the window is open; wake() may be called from any
// thread to wake the window's event loop (when a picture has finished).
using SessionStart = std::function<std::unique_ptr<Session>(std::function<void()> wake)>;

// The explorer's SDL window: it turns events into session calls and paints
// what the session holds. Implemented:
//  [x] One resizable window: the diagram at the window's own pixel size on
//      top, the status area in the built-in font at a whole scale below it;
//      nearest-neighbour throughout, so every pixel is sharp.
//  [x] The keys and gestures of the bindings table; the zoom rectangle and
//      the picture following a right drag are drawn while the button is held.
//  [x] The event loop never waits for a render; finished columns appear as
//      the session takes them.
//  [x] Redrawn on expose, resize and restore; q, Esc or closing ends it.
//
// Returns the exit code: 0 after q, Esc or closing; 1 when there is no
// display to open a window on (after one line on standard error).
int run_explorer_window(const WindowOptions& options, const SessionStart& start);

}  // namespace pd::explorer
