#include "explorer/sdl_video.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace pd::explorer {
namespace {

extern "C" void discard_log(void*, int, SDL_LogPriority, const char*) {}

// Restricts SDL to the video drivers that show a window; false when it has none.
bool choose_visible_drivers()
{
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string_view name = SDL_GetVideoDriver(i);
        if (shows_nothing(name))
            continue;
        if (!drivers.empty())
            drivers += ',';
        drivers += name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return !drivers.empty();
}

}  // namespace

QuietStderr::QuietStderr()
{
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

QuietStderr::~QuietStderr()
{
    std::fflush(stderr);
    if (m_saved >= 0) {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
}

bool shows_nothing(std::string_view driver)
{
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool start_visible_video()
{
    SDL_LogSetOutputFunction(discard_log, nullptr);
    if (!choose_visible_drivers() || SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();
        return false;
    }
    return true;
}

}  // namespace pd::explorer

// For builds with the leak checker. Libraries below SDL keep some allocations
// to themselves after a failed start (libdbus its connection buffers); the
// check should not blame the program for them, nor report that it did not.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
