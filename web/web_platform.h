#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/framebuffer.h"
#include "platform/screen_platform.h"

namespace pd {

// The graphics screen as a <canvas> of a web page, the keyboard as that
// canvas's keys. Built for WebAssembly only; the page's script (web/page/)
// provides the other half.
//
// The sweep runs on the page's one thread. Every keyboard poll is cheap: it
// looks at the keys already taken. About every 16 ms, between two columns,
// the thread goes back to the page for a moment, which shows the picture
// drawn so far and lets key events in. A read that has to wait for a key
// sleeps until one comes. Both are suspensions of the running program (the
// build uses Asyncify), so the sweep itself is the same straight loop as
// everywhere else; a column itself never suspends, so the build leaves it
// out of Asyncify's instrumentation (web/CMakeLists.txt).
//
// Implemented:
//  [x] The canvas holds exactly the 640 x 480 screen; the page scales it.
//  [x] Keys as a PC keyboard buffer delivers them, the same characters as
//      the SDL window's (see keyboard.h); Ctrl+C and Ctrl+Break are break
//      requests.
//  [x] Console lines and the exit code go to the page, which shows them; the
//      picture stays on the canvas after the end.
// A page without a canvas to draw on is a failed start.
class WebPlatform final : public ScreenPlatform {
public:
    WebPlatform() = default;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    [[noreturn]] void exit_process(int code, std::string_view console_line = {}) override;

    // Hands the thread to the page for one turn if the last turn is about
    // 16 ms ago: shows the picture drawn so far, and takes the key events
    // that came in. Called between two columns (see ColumnTurns in
    // web/main.cpp), never inside one.
    void take_turn_if_due();

protected:
    bool open_display() override;
    void poll_input(KeyBuffer& keys) override;
    void wait_for_input(KeyBuffer& keys) override;

private:
    using Clock = std::chrono::steady_clock;

    void present();
    static void take_key_events(KeyBuffer& keys);

    bool m_open = false;
    std::uint64_t m_shown_generation = 0;
    bool m_shown_once = false;
    Clock::time_point m_last_yield{};
    // The screen as RGBA bytes, as the canvas takes them.
    std::array<std::uint8_t, static_cast<std::size_t>(Framebuffer::width) * Framebuffer::height * 4> m_rgba{};
};

}  // namespace pd
