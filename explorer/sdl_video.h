#pragma once

// Starting SDL's video, linked in, on a display that shows windows.
namespace pd::explorer {

// Initialises SDL's video subsystem with the drivers that show a window, in
// SDL's own order (a driver named in SDL_VIDEODRIVER still wins); false,
// with SDL shut down again, when there is no such display. SDL's log goes
// nowhere. Call with standard error quiet (sdl::QuietStderr).
bool start_visible_video();

}  // namespace pd::explorer
