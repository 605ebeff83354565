/*
 * Opens the SDL 2 shared library on the first request and looks up its functions by name into one
 * static table. Callers get the complete table or nullptr, and either result is kept, so a failed
 * load is not tried again.
 */
#include "platform/sdl/sdl_library.h"

#include <dlfcn.h>

namespace pd::detail {

namespace {

template <class Function>
bool bind(void* library, const char* name, Function& function)
{
    // The cast takes its type from the table's field, so the compiler cannot notice a name that
    // belongs to another function.
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

bool bind_all(void* library, SdlLibrary& s)
{
    // Stops at the first name not found, leaving later fields null. A field added to SdlLibrary
    // needs its own bind here; without one it stays nullptr although loading succeeds.
    return bind(library, "SDL_CreateRenderer", s.CreateRenderer) && bind(library, "SDL_CreateTexture", s.CreateTexture)
        && bind(library, "SDL_CreateWindow", s.CreateWindow) && bind(library, "SDL_DestroyRenderer", s.DestroyRenderer)
        && bind(library, "SDL_DestroyTexture", s.DestroyTexture) && bind(library, "SDL_DestroyWindow", s.DestroyWindow)
        && bind(library, "SDL_GetDisplayUsableBounds", s.GetDisplayUsableBounds)
        && bind(library, "SDL_GetNumVideoDrivers", s.GetNumVideoDrivers)
        && bind(library, "SDL_GetRendererOutputSize", s.GetRendererOutputSize)
        && bind(library, "SDL_GetTicks64", s.GetTicks64) && bind(library, "SDL_GetVideoDriver", s.GetVideoDriver)
        && bind(library, "SDL_GetWindowFlags", s.GetWindowFlags) && bind(library, "SDL_Init", s.Init)
        && bind(library, "SDL_LockTexture", s.LockTexture)
        && bind(library, "SDL_LogSetOutputFunction", s.LogSetOutputFunction)
        && bind(library, "SDL_PollEvent", s.PollEvent) && bind(library, "SDL_Quit", s.Quit)
        && bind(library, "SDL_RenderClear", s.RenderClear) && bind(library, "SDL_RenderCopy", s.RenderCopy)
        && bind(library, "SDL_RenderPresent", s.RenderPresent) && bind(library, "SDL_SetHint", s.SetHint)
        && bind(library, "SDL_SetRenderDrawColor", s.SetRenderDrawColor)
        && bind(library, "SDL_SetTextureScaleMode", s.SetTextureScaleMode)
        && bind(library, "SDL_ShowWindow", s.ShowWindow) && bind(library, "SDL_StartTextInput", s.StartTextInput)
        && bind(library, "SDL_UnlockTexture", s.UnlockTexture)
        && bind(library, "SDL_WaitEventTimeout", s.WaitEventTimeout) && bind(library, "SDL_WasInit", s.WasInit);
}

const SdlLibrary* load()
{
    // The soname of SDL 2, as the package installs it; never unloaded.
    void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    // Static because callers keep the returned pointer for as long as they use SDL.
    static SdlLibrary functions;
    if (!bind_all(library, functions))
        return nullptr;
    return &functions;
}

}  // namespace

const SdlLibrary* load_sdl_library()
{
    // Initialised once even if several threads make the first call together; the others wait for
    // load to finish.
    static const SdlLibrary* const loaded = load();
    return loaded;
}

}  // namespace pd::detail
