#include "platform/screen_platform.h"

namespace pd {

void ScreenPlatform::start_graphics(std::int16_t& graph_driver, std::int16_t& graph_mode,
                                    std::string_view /*driver_path*/)
{
    // There is no driver file to look for: the path is accepted and unused.
    const bool opened = m_started || open_display();
    if (!opened)
        return;  // nothing is written back; drawing will end the process

    const std::uint64_t before = m_framebuffer.generation();
    m_framebuffer.clear(0);
    m_started = true;
    graph_driver = screen_adapter;
    graph_mode = screen_mode;
    after_drawing(before);
}

void ScreenPlatform::set_fill_style(int pattern, std::uint16_t colour)
{
    require_graphics();
    m_fill_pattern = pattern;
    m_fill_colour = colour;
}

void ScreenPlatform::set_colour(std::uint16_t colour)
{
    require_graphics();
    m_colour = colour;
}

void ScreenPlatform::put_pixel(int x, int y, std::uint16_t colour)
{
    require_graphics();
    const std::uint64_t before = m_framebuffer.generation();
    m_framebuffer.put_pixel(x, y, colour);
    after_drawing(before);
}

void ScreenPlatform::fill_bar(int x1, int y1, int x2, int y2)
{
    require_graphics();
    // Pattern 0 is the empty pattern, which fills with the background colour 0.
    // Every other pattern is drawn solid in the fill colour.
    const std::uint16_t colour = m_fill_pattern == 0 ? 0 : m_fill_colour;
    const std::uint64_t before = m_framebuffer.generation();
    m_framebuffer.fill_bar(x1, y1, x2, y2, colour);
    after_drawing(before);
}

void ScreenPlatform::draw_text(int x, int y, std::string_view text)
{
    require_graphics();
    const std::uint64_t before = m_framebuffer.generation();
    m_framebuffer.draw_text(x, y, text, m_colour);
    after_drawing(before);
}

bool ScreenPlatform::key_pressed()
{
    poll_input(m_keys);
    return m_keys.key_waiting();
}

std::uint8_t ScreenPlatform::read_key()
{
    poll_input(m_keys);
    while (!m_keys.key_waiting())
        wait_for_input(m_keys);
    if (m_keys.break_requested()) {
        m_keys.discard_all();
        exit_process(255, break_line);
    }
    return m_keys.take();
}

void ScreenPlatform::require_graphics()
{
    if (!m_started)
        exit_process(1, not_initialised_line);
}

void ScreenPlatform::after_drawing(std::uint64_t generation_before)
{
    if (m_framebuffer.generation() != generation_before)
        on_draw();
}

}  // namespace pd
