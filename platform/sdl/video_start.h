#pragma once

#include <SDL.h>

#include <string_view>

// Starting SDL's video on a display that shows windows, with what the
// libraries below SDL print kept off the console. Shared by the programs'
// window, which loads SDL at run time, and the explorer, which links it: the
// SDL functions come in as pointers.
namespace pd::sdl {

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

// The SDL functions that choose_visible_drivers calls.
struct VideoDriverCalls {
    decltype(&::SDL_GetNumVideoDrivers) GetNumVideoDrivers;
    decltype(&::SDL_GetVideoDriver) GetVideoDriver;
    decltype(&::SDL_SetHint) SetHint;
};

// Restricts SDL to the video drivers that show a window, in SDL's own order;
// false when it has none. A driver named in SDL_VIDEODRIVER still wins.
bool choose_visible_drivers(const VideoDriverCalls& sdl);

// An SDL log output function that writes nothing.
extern "C" void discard_sdl_log(void*, int, SDL_LogPriority, const char*);

}  // namespace pd::sdl
