#pragma once

#include <SDL.h>

namespace pd::detail {

// The SDL2 functions the window uses, taken from the shared library when the
// window is first asked for rather than when the program starts. SDL and the
// fifty-odd libraries below it take the dynamic loader milliseconds to map;
// until a program's own code runs, nothing can make SIGINT a break request.
// Loaded this way, SDL's libraries come after that point, not before it.
struct SdlLibrary {
    decltype(&::SDL_CreateRenderer) CreateRenderer = nullptr;
    decltype(&::SDL_CreateTexture) CreateTexture = nullptr;
    decltype(&::SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&::SDL_DestroyRenderer) DestroyRenderer = nullptr;
    decltype(&::SDL_DestroyTexture) DestroyTexture = nullptr;
    decltype(&::SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&::SDL_GetDisplayUsableBounds) GetDisplayUsableBounds = nullptr;
    decltype(&::SDL_GetNumVideoDrivers) GetNumVideoDrivers = nullptr;
    decltype(&::SDL_GetRendererOutputSize) GetRendererOutputSize = nullptr;
    decltype(&::SDL_GetTicks64) GetTicks64 = nullptr;
    decltype(&::SDL_GetVideoDriver) GetVideoDriver = nullptr;
    decltype(&::SDL_GetWindowFlags) GetWindowFlags = nullptr;
    decltype(&::SDL_Init) Init = nullptr;
    decltype(&::SDL_LockTexture) LockTexture = nullptr;
    decltype(&::SDL_LogSetOutputFunction) LogSetOutputFunction = nullptr;
    decltype(&::SDL_PollEvent) PollEvent = nullptr;
    decltype(&::SDL_Quit) Quit = nullptr;
    decltype(&::SDL_RenderClear) RenderClear = nullptr;
    decltype(&::SDL_RenderCopy) RenderCopy = nullptr;
    decltype(&::SDL_RenderPresent) RenderPresent = nullptr;
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_SetRenderDrawColor) SetRenderDrawColor = nullptr;
    decltype(&::SDL_SetTextureScaleMode) SetTextureScaleMode = nullptr;
    decltype(&::SDL_ShowWindow) ShowWindow = nullptr;
    decltype(&::SDL_StartTextInput) StartTextInput = nullptr;
    decltype(&::SDL_UnlockTexture) UnlockTexture = nullptr;
    decltype(&::SDL_WaitEventTimeout) WaitEventTimeout = nullptr;
    decltype(&::SDL_WasInit) WasInit = nullptr;
};

// Loads SDL2 on the first call (it then stays loaded for the life of the
// process) and returns its functions; nullptr when the library or any of the
// functions cannot be found, which counts as no display.
const SdlLibrary* load_sdl_library();

}  // namespace pd::detail
