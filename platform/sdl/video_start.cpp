#include "platform/sdl/video_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace pd::sdl {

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

bool shows_nothing(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

bool choose_visible_drivers(const VideoDriverCalls& sdl)
{
    std::string drivers;
    for (int i = 0; i < sdl.GetNumVideoDrivers(); ++i) {
        const std::string_view name = sdl.GetVideoDriver(i);
        if (shows_nothing(name))
            continue;
        if (!drivers.empty())
            drivers += ',';
        drivers += name;
    }
    sdl.SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return !drivers.empty();
}

extern "C" void discard_sdl_log(void*, int, SDL_LogPriority, const char*) { }

}  // namespace pd::sdl

// For builds with the leak checker. Libraries below SDL keep some allocations
// to themselves after a failed start (libdbus its connection buffers); the
// check should not blame the program for them, nor report that it did not.
// The programs and the explorer both link this file, so the hooks are here
// once.
extern "C" const char* __lsan_default_suppressions()  // NOLINT(bugprone-reserved-identifier): the leak checker's hook
{
    return "leak:libdbus-1.so\n";
}

extern "C" const char* __lsan_default_options()  // NOLINT(bugprone-reserved-identifier): the leak checker's hook
{
    return "print_suppressions=0";
}
