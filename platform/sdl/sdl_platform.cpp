#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/exit.h"
#include "platform/palette.h"
#include "platform/sdl/keyboard.h"
#include "platform/desktop.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/video_start.h"

namespace pd {
namespace {

constexpr int screen_width = Framebuffer::width;
constexpr int screen_height = Framebuffer::height;

constexpr std::uint64_t refresh_interval_ms = 16;  // about 60 refreshes a second
constexpr int wait_slice_ms = 50;                  // how soon a waiting read sees SIGINT

// Set by SIGINT, turned into a break request by the next keyboard call.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void note_interrupt(int) { interrupted.store(true, std::memory_order_relaxed); }

// Makes SIGINT a break request. A SIGINT that came while it was blocked (a
// launcher may hold it back until the program can take it) is pending, and
// arrives as soon as it is unblocked here.
void catch_interrupts()
{
    struct sigaction action { };
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
}

// SIGINT is a break request for the whole life of the process: it is taken
// while the program is being initialised, before main, so that one that
// comes before the window is even asked for is not lost. It stays a break
// request after a failed start too, which then still ends with its own line.
[[maybe_unused]] const bool interrupts_taken_at_start = (catch_interrupts(), true);

// The scale for a new window: the largest that fits the desktop, title bar
// and borders included.
int scale_for_desktop(const detail::SdlLibrary& sdl)
{
    SDL_Rect usable{};
    if (sdl.GetDisplayUsableBounds(0, &usable) != 0)
        return 1;
    return whole_scale(usable.w - decoration_width, usable.h - decoration_height);
}

SDL_Texture* create_screen_texture(const detail::SdlLibrary& sdl, SDL_Renderer* renderer)
{
    SDL_Texture* texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                             screen_width, screen_height);
    if (texture != nullptr)
        sdl.SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return texture;
}

}  // namespace

SdlPlatform::SdlPlatform(std::string_view title) : m_title(title) { }

SdlPlatform::~SdlPlatform() { close_display(); }

bool SdlPlatform::open_display()
{
    if (m_window != nullptr)
        return true;

    m_sdl = detail::load_sdl_library();
    if (m_sdl == nullptr)
        return false;
    m_sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT is ours
    m_sdl->SetHint(SDL_HINT_RENDER_VSYNC, "0");        // presenting must never wait
    m_sdl->SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    m_sdl->LogSetOutputFunction(sdl::discard_sdl_log, nullptr);

    const sdl::QuietStderr quiet;
    if (!sdl::choose_visible_drivers({m_sdl->GetNumVideoDrivers, m_sdl->GetVideoDriver, m_sdl->SetHint})
        || m_sdl->Init(SDL_INIT_VIDEO) != 0) {
        m_sdl->Quit();
        return false;
    }
    const int scale = scale_for_desktop(*m_sdl);
    m_window
        = m_sdl->CreateWindow(m_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * scale,
                              screen_height * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (m_window != nullptr) {
        m_renderer = m_sdl->CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
        if (m_renderer == nullptr)
            m_renderer = m_sdl->CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (m_renderer != nullptr)
        m_texture = create_screen_texture(*m_sdl, m_renderer);
    if (m_texture == nullptr) {
        close_display();
        return false;
    }

    // Shown only now: a renderer may have to make the window anew, and a
    // failed start leaves nothing on the screen.
    m_sdl->ShowWindow(m_window);
    m_sdl->StartTextInput();
    present();
    return true;
}

void SdlPlatform::close_display()
{
    if (m_sdl == nullptr)
        return;  // SDL was never loaded: nothing is open
    if (m_texture != nullptr)
        m_sdl->DestroyTexture(m_texture);
    if (m_renderer != nullptr)
        m_sdl->DestroyRenderer(m_renderer);
    if (m_window != nullptr)
        m_sdl->DestroyWindow(m_window);
    if (m_sdl->WasInit(SDL_INIT_VIDEO) != 0)
        m_sdl->Quit();
    m_texture = nullptr;
    m_renderer = nullptr;
    m_window = nullptr;
}

void SdlPlatform::poll_input(KeyBuffer& keys)
{
    take_interrupt(keys);
    if (m_sdl == nullptr)
        return;
    const std::uint64_t now = m_sdl->GetTicks64();
    if (now - m_last_refresh_ms < refresh_interval_ms)
        return;
    m_last_refresh_ms = now;

    SDL_Event event;
    while (m_sdl->PollEvent(&event) != 0)
        handle_event(event, keys);
    if (m_redraw_due || framebuffer().generation() != m_shown_generation)
        present();
}

void SdlPlatform::wait_for_input(KeyBuffer& keys)
{
    if (m_sdl == nullptr) {
        // No window and no SDL: only a SIGINT can come.
        while (true) {
            take_interrupt(keys);
            if (keys.key_waiting())
                return;
            ::usleep(wait_slice_ms * 1000);
        }
    }
    if (m_redraw_due || framebuffer().generation() != m_shown_generation)
        present();
    while (true) {
        take_interrupt(keys);
        if (keys.key_waiting())
            return;
        SDL_Event event;
        if (m_sdl->WaitEventTimeout(&event, wait_slice_ms) != 0) {
            handle_event(event, keys);
            while (m_sdl->PollEvent(&event) != 0)
                handle_event(event, keys);
        }
        if (m_redraw_due)
            present();
    }
}

void SdlPlatform::handle_event(const SDL_Event& event, KeyBuffer& keys)
{
    switch (event.type) {
    case SDL_QUIT:
        keys.request_break();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            keys.request_break();
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            m_redraw_due = true;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        detail::deliver_key_down(keys,
                                 {.scancode = event.key.keysym.scancode,
                                  .keycode = event.key.keysym.sym,
                                  .modifiers = event.key.keysym.mod});
        break;
    case SDL_TEXTINPUT:
        detail::deliver_text(keys, event.text.text);
        break;
    case SDL_RENDER_TARGETS_RESET:
        m_redraw_due = true;
        break;
    case SDL_RENDER_DEVICE_RESET:
        // Every texture is gone; make the screen's anew.
        m_sdl->DestroyTexture(m_texture);
        m_texture = create_screen_texture(*m_sdl, m_renderer);
        m_texture_filled = false;
        m_redraw_due = true;
        break;
    default:
        break;
    }
}

void SdlPlatform::take_interrupt(KeyBuffer& keys)
{
    if (interrupted.exchange(false, std::memory_order_relaxed))
        keys.request_break();
}

// Copies the framebuffer into the texture if it changed, then draws the
// texture at the largest whole scale that fits the window, centred on black.
void SdlPlatform::present()
{
    if (m_sdl == nullptr)
        return;
    m_last_refresh_ms = m_sdl->GetTicks64();
    if (m_texture == nullptr)
        return;
    if ((m_sdl->GetWindowFlags(m_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0)
        return;  // drawn again when it is shown

    const std::uint64_t generation = framebuffer().generation();
    if (!m_texture_filled || generation != m_shown_generation) {
        void* pixels = nullptr;
        int pitch = 0;
        if (m_sdl->LockTexture(m_texture, nullptr, &pixels, &pitch) != 0)
            return;
        const std::uint8_t* source = framebuffer().pixels().data();
        for (int y = 0; y < screen_height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels)
                                                         + static_cast<std::ptrdiff_t>(y) * pitch);
            for (int x = 0; x < screen_width; ++x) {
                row[x] = 0xFF000000u | rgb_of(*source++ & 0x0F);
            }
        }
        m_sdl->UnlockTexture(m_texture);
        m_texture_filled = true;
        m_shown_generation = generation;
    }

    int width = 0;
    int height = 0;
    m_sdl->GetRendererOutputSize(m_renderer, &width, &height);
    const int scale = whole_scale(width, height);
    const SDL_Rect target{(width - screen_width * scale) / 2, (height - screen_height * scale) / 2,
                          screen_width * scale, screen_height * scale};
    m_sdl->SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    m_sdl->RenderClear(m_renderer);
    m_sdl->RenderCopy(m_renderer, m_texture, nullptr, &target);
    m_sdl->RenderPresent(m_renderer);
    m_redraw_due = false;
}

void SdlPlatform::exit_process(int code, std::string_view console_line)
{
    // The last drawing may have come after the last refresh; show it, so the
    // window's final picture is the program's.
    if (m_window != nullptr && framebuffer().generation() != m_shown_generation)
        present();
    // SDL is left open: the window goes with the process, and whatever SDL
    // and the libraries below it hold stays reachable for a leak check.
    exit_with_console_line(code, console_line);
}

}  // namespace pd
