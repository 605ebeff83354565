#pragma once

#include <string_view>

// Starting SDL's video on a display that shows windows, with what the
// libraries below SDL print kept off the console.
namespace pd::explorer {

// Sends whatever is written to standard error to /dev/null while it lives.
// Opening a display makes libraries below SDL (Xlib, Wayland, Mesa) print
// their own diagnostics, and a program's only console output must be its own.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved = -1;
};

// SDL's video drivers that show nothing on a screen. Without a real display
// SDL would fall back to one of them; for us that is no display at all.
bool shows_nothing(std::string_view driver);

// Initialises SDL's video subsystem with the drivers that show a window, in
// SDL's own order (a driver named in SDL_VIDEODRIVER still wins); false,
// with SDL shut down again, when there is no such display. SDL's log goes
// nowhere. Call with standard error quiet.
bool start_visible_video();

}  // namespace pd::explorer
