#pragma once

#include <cstdint>
#include <string_view>

namespace pd {

// Everything a sweep draws and reads goes through here. The SDL window and the
// in-memory recorder both draw into a Framebuffer, so what ends up on the
// screen does not depend on which one is running.
//
// Coordinates: x from 0 at the left edge, y from 0 at the top edge of a
// 640 x 480 screen in 16 colours.
class Platform {
public:
    virtual ~Platform() = default;

    // Opens the graphics screen: cleared to colour 0, standard palette, the
    // whole screen as drawing area with clipping. graph_driver is 0 to detect
    // the adapter; adapter and mode are written back. A failure is not
    // reported here: every later graphics operation ends the process instead.
    virtual void start_graphics(std::int16_t& graph_driver, std::int16_t& graph_mode, std::string_view driver_path) = 0;
    virtual void set_fill_style(int pattern, std::uint16_t colour) = 0;  // pattern 1 is solid
    virtual void set_colour(std::uint16_t colour) = 0;                   // used by draw_text
    virtual void put_pixel(int x, int y, std::uint16_t colour) = 0;      // off-screen: dropped
    virtual void fill_bar(int x1, int y1, int x2, int y2) = 0;           // both corners included
    virtual void draw_text(int x, int y, std::string_view text) = 0;     // top-left anchored

    virtual bool key_pressed() = 0;       // never blocks; the key stays waiting
    virtual std::uint8_t read_key() = 0;  // blocks; removes one character

    // Writes console_line (if any) to standard error exactly as given, line
    // end included, and ends the process with code.
    [[noreturn]] virtual void exit_process(int code, std::string_view console_line = {}) = 0;
};

}  // namespace pd
