#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_platform.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace pd {

namespace detail {
struct SdlLibrary;
}

// The graphics screen as a desktop window, the keyboard as that window's keys.
//
// Implemented:
//  [x] A window titled with the program's name, showing the 640 x 480 screen at
//      the largest whole scale that fits the desktop; resizable, the picture
//      kept at a whole scale, centred on black, nearest-neighbour.
//  [x] Refreshed while the program polls the keyboard (at most about 60 times
//      a second, never waiting for the display) and at once when it waits for
//      a key; exposing, resizing and restoring the window redraw it.
//  [x] Keys as a PC keyboard buffer delivers them (see keyboard.h).
//  [x] Break requests: Ctrl+Break, Ctrl+C, closing the window, SIGINT (taken
//      from the start of the process, before main).
// Not implemented:
//  [ ] Full-screen mode; the picture is not kept after the program ends.
//
// SDL itself is loaded when the window is first asked for (sdl_library.h).
// No display (no SDL library, no video device, no window, no renderer) is a
// failed start:
// nothing is opened and nothing is written until a graphics operation ends the
// program with the usual line.
class SdlPlatform final : public ScreenPlatform {
public:
    explicit SdlPlatform(std::string_view title);
    ~SdlPlatform() override;

    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    [[noreturn]] void exit_process(int code, std::string_view console_line = {}) override;

protected:
    bool open_display() override;
    void poll_input(KeyBuffer& keys) override;
    void wait_for_input(KeyBuffer& keys) override;

private:
    void close_display();
    void handle_event(const SDL_Event& event, KeyBuffer& keys);
    void take_interrupt(KeyBuffer& keys);
    void present();

    std::string m_title;
    const detail::SdlLibrary* m_sdl = nullptr;  // loaded by the first open_display
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    std::uint64_t m_shown_generation = 0;  // framebuffer generation in the texture
    bool m_texture_filled = false;
    bool m_redraw_due = false;  // the window lost its contents
    std::uint64_t m_last_refresh_ms = 0;
};

}  // namespace pd
