#include "web/web_platform.h"

#include <emscripten.h>

#include "console/exit.h"
#include "platform/palette.h"
#include "web/keyboard.h"

// The page's half. Each call goes to the hooks the page's script gave this
// instance of the module (Module.pdWeb); see web/page/page.js.

// 1 when the page has a canvas to draw on.
EM_JS(int, pd_web_open_canvas, (), { return Module.pdWeb.openCanvas() ? 1 : 0; });

// Draws the screen from 640 x 480 RGBA bytes at rgba.
EM_JS(void, pd_web_show, (const std::uint8_t* rgba),
      { Module.pdWeb.show(HEAPU8.subarray(rgba, rgba + 640 * 480 * 4)); });

// Takes the oldest key event the page has gathered: writes its key and code
// as text and returns its modifiers (1 Shift, 2 Ctrl, 4 Alt), or -1 when
// there is none.
EM_JS(int, pd_web_next_key, (char* key, int key_size, char* code, int code_size), {
    const event = Module.pdWeb.nextKey();
    if (!event)
        return -1;
    stringToUTF8(event.key, key, key_size);
    stringToUTF8(event.code, code, code_size);
    return (event.shift ? 1 : 0) | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0);
});

// Hands the thread to the page for one turn of its event loop.
EM_ASYNC_JS(void, pd_web_yield, (), { await Module.pdWeb.yieldToPage(); });

// Sleeps until the page has a key event.
EM_ASYNC_JS(void, pd_web_wait_for_key, (), { await Module.pdWeb.waitForKey(); });

// "running" or "waiting".
EM_JS(void, pd_web_set_waiting, (int waiting), { Module.pdWeb.setState(waiting ? "waiting" : "running"); });

namespace pd {
namespace {

// How long the sweep runs between two turns of the page.
constexpr auto yield_interval = std::chrono::milliseconds(16);

}  // namespace

bool WebPlatform::open_display()
{
    if (!m_open)
        m_open = pd_web_open_canvas() != 0;
    if (m_open)
        m_last_yield = Clock::now();
    return m_open;
}

// Keys come in only while the page has its turn.
void WebPlatform::poll_input(KeyBuffer&) { }

void WebPlatform::take_turn_if_due()
{
    if (!m_open || Clock::now() - m_last_yield < yield_interval)
        return;
    present();
    pd_web_yield();
    m_last_yield = Clock::now();
    take_key_events(keys());
}

void WebPlatform::wait_for_input(KeyBuffer& keys)
{
    present();
    take_key_events(keys);
    if (keys.key_waiting())
        return;
    pd_web_set_waiting(1);
    while (!keys.key_waiting()) {
        pd_web_wait_for_key();
        take_key_events(keys);
    }
    pd_web_set_waiting(0);
    m_last_yield = Clock::now();
}

void WebPlatform::take_key_events(KeyBuffer& keys)
{
    // Long enough for every key name and code the page can send.
    std::array<char, 64> key{};
    std::array<char, 64> code{};
    while (true) {
        const int modifiers
            = pd_web_next_key(key.data(), static_cast<int>(key.size()), code.data(), static_cast<int>(code.size()));
        if (modifiers < 0)
            return;
        web::deliver_key_down(keys,
                              {.key = key.data(),
                               .code = code.data(),
                               .shift = (modifiers & 1) != 0,
                               .ctrl = (modifiers & 2) != 0,
                               .alt = (modifiers & 4) != 0});
    }
}

// Copies the framebuffer to the canvas if it changed since the last time.
void WebPlatform::present()
{
    if (!m_open)
        return;
    const std::uint64_t generation = framebuffer().generation();
    if (m_shown_once && generation == m_shown_generation)
        return;
    const std::span<const std::uint8_t> pixels = framebuffer().pixels();
    std::size_t out = 0;
    for (const std::uint8_t index : pixels) {
        const Rgb32 colour = rgb_of(index & 0x0F);
        m_rgba[out++] = static_cast<std::uint8_t>(colour >> 16);
        m_rgba[out++] = static_cast<std::uint8_t>(colour >> 8);
        m_rgba[out++] = static_cast<std::uint8_t>(colour);
        m_rgba[out++] = 0xFF;
    }
    pd_web_show(m_rgba.data());
    m_shown_generation = generation;
    m_shown_once = true;
}

void WebPlatform::exit_process(int code, std::string_view console_line)
{
    present();  // the canvas keeps the program's last picture
    exit_with_console_line(code, console_line);
}

}  // namespace pd
