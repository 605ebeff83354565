/*
 * Starts SDL video on a visible driver, which has to be chosen before SDL_Init, and shuts SDL down
 * again on failure.
 */
#include "explorer/sdl_video.h"

#include "platform/sdl/video_start.h"

#include <SDL.h>

namespace pd::explorer {

bool start_visible_video()
{
    SDL_LogSetOutputFunction(sdl::discard_sdl_log, nullptr);
    if (!sdl::choose_visible_drivers({SDL_GetNumVideoDrivers, SDL_GetVideoDriver, SDL_SetHint})
        || SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();
        return false;
    }
    return true;
}

}  // namespace pd::explorer
