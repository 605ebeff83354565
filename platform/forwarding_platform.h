#pragma once

#include "platform/platform.h"

#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace pd {

// A platform that passes every call on, unchanged, to the platform behind
// it. A class that only watches calls (counts them, logs them, hands a key
// over at a given poll) derives from this one and overrides just the calls
// it watches, passing each on through the base; the platform behind it does
// the work. A call that ends the process there never returns to the watcher.
class ForwardingPlatform : public Platform {
public:
    // A template, so that a target which is itself a ForwardingPlatform is
    // taken as the target and not mistaken for a copy's source.
    template <std::derived_from<Platform> Target>
    explicit ForwardingPlatform(Target& target) : m_target(target)
    {
    }
    ForwardingPlatform(const ForwardingPlatform&) = delete;
    ForwardingPlatform& operator=(const ForwardingPlatform&) = delete;

    void start_graphics(std::int16_t& graph_driver, std::int16_t& graph_mode, std::string_view driver_path) override
    {
        m_target.start_graphics(graph_driver, graph_mode, driver_path);
    }
    void set_fill_style(int pattern, std::uint16_t colour) override { m_target.set_fill_style(pattern, colour); }
    void set_colour(std::uint16_t colour) override { m_target.set_colour(colour); }
    void put_pixel(int x, int y, std::uint16_t colour) override { m_target.put_pixel(x, y, colour); }
    void fill_bar(int x1, int y1, int x2, int y2) override { m_target.fill_bar(x1, y1, x2, y2); }
    void draw_text(int x, int y, std::string_view text) override { m_target.draw_text(x, y, text); }
    bool key_pressed() override { return m_target.key_pressed(); }
    std::uint8_t read_key() override { return m_target.read_key(); }
    [[noreturn]] void exit_process(int code, std::string_view console_line = {}) override
    {
        m_target.exit_process(code, console_line);
        std::abort();  // not reached: exit_process does not return
    }

private:
    Platform& m_target;
};

}  // namespace pd
