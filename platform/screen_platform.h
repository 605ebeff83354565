#pragma once

#include "platform/framebuffer.h"
#include "platform/key_buffer.h"
#include "platform/platform.h"

namespace pd {

// The behaviour every backend shares: the framebuffer, the keyboard buffer,
// the fill style and drawing colour, and the failure paths (graphics used
// without a successful start; a break request at read_key). A backend supplies
// the display and the source of keys through the hooks below. Watching the
// calls is not its business: a ForwardingPlatform in front does that.
class ScreenPlatform : public Platform {
public:
    static constexpr std::string_view not_initialised_line = "BGI Error: Graphics not initialized (use InitGraph)\n";
    static constexpr std::string_view break_line = "^C\n";

    // What a successful start writes back as adapter and mode. This platform
    // has one screen, 640 x 480 in 16 colours, and numbers it adapter 1,
    // mode 0: numbers of our own, which say only that the screen is open. No
    // caller reads them; they are written so that a start leaves defined
    // values behind.
    static constexpr std::int16_t screen_adapter = 1;
    static constexpr std::int16_t screen_mode = 0;

    void start_graphics(std::int16_t& graph_driver, std::int16_t& graph_mode, std::string_view driver_path) final;
    void set_fill_style(int pattern, std::uint16_t colour) final;
    void set_colour(std::uint16_t colour) final;
    void put_pixel(int x, int y, std::uint16_t colour) final;
    void fill_bar(int x1, int y1, int x2, int y2) final;
    void draw_text(int x, int y, std::string_view text) final;
    bool key_pressed() final;
    std::uint8_t read_key() final;

    const Framebuffer& framebuffer() const { return m_framebuffer; }
    bool graphics_started() const { return m_started; }

protected:
    // Opens the display; false when there is none.
    virtual bool open_display() = 0;
    // Called by every key_pressed, before the buffer is looked at: gather keys
    // without waiting (and, for a window, refresh it when due).
    virtual void poll_input(KeyBuffer& keys) = 0;
    // Called by read_key when nothing is waiting: block until keys has a key.
    virtual void wait_for_input(KeyBuffer& keys) = 0;
    // Called after each drawing operation has changed the framebuffer.
    virtual void on_draw() { }

    KeyBuffer& keys() { return m_keys; }

private:
    void require_graphics();  // ends the process unless the start succeeded
    void after_drawing(std::uint64_t generation_before);

    Framebuffer m_framebuffer;
    KeyBuffer m_keys;
    bool m_started = false;
    std::uint16_t m_fill_colour = 0;
    int m_fill_pattern = 0;
    std::uint16_t m_colour = 15;
};

}  // namespace pd
