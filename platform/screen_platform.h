#pragma once

#include "platform/framebuffer.h"
#include "platform/key_buffer.h"
#include "platform/platform.h"

namespace pd {

// The behaviour both backends share: the framebuffer, the keyboard buffer,
// the fill style and drawing colour, and the failure paths (graphics used
// without a successful start; a break request at read_key). A backend supplies
// the display and the source of keys through the hooks below.
class ScreenPlatform : public Platform {
public:
    static constexpr std::string_view not_initialised_line =
        "BGI Error: Graphics not initialized (use InitGraph)\n";
    static constexpr std::string_view break_line = "^C\n";

    // The adapter and mode written back by a successful start: VGA, 640 x 480 x 16.
    static constexpr std::int16_t vga_driver = 9;
    static constexpr std::int16_t vga_high_mode = 2;

    void start_graphics(std::int16_t& graph_driver, std::int16_t& graph_mode,
                        std::string_view driver_path) final;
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
    virtual void on_draw() {}

    // Backends that record calls hook in here; the defaults do nothing.
    // The drawing hooks see every call that passed the start check, also one
    // that draws nothing because it lies off the screen.
    virtual void note_put_pixel(int /*x*/, int /*y*/, std::uint16_t /*colour*/) {}
    virtual void note_fill_bar(int, int, int, int) {}
    virtual void note_draw_text(int, int, std::string_view) {}
    virtual void note_start_graphics(bool /*opened*/) {}
    virtual void note_set_fill_style(int /*pattern*/, std::uint16_t /*colour*/) {}
    virtual void note_set_colour(std::uint16_t) {}
    // Called on entry to key_pressed, before poll_input, and to read_key.
    virtual void note_key_pressed() {}
    virtual void note_read_key() {}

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
