/*
 * Sits between a program and an in-memory screen, tallying calls, optionally logging them, and
 * playing back scripted keys. Drawing calls are forwarded first and tallied afterwards. Scripted
 * keys reach the screen's buffer by two routes that share one position in the script: key_pressed
 * hands over those that are due, and wait_for_input hands over the next one regardless. Exits
 * raised by the screen and by the program both end in the recorder's exit_process.
 */
#include "platform/recording/recording_platform.h"

#include "console/exit.h"

#include <algorithm>

namespace pd {

// The base only keeps a reference to the screen, which is constructed next;
// nothing is called through it before the constructor has finished.
RecordingPlatform::RecordingPlatform(ExitMode mode) : ForwardingPlatform(m_screen), m_screen(*this), m_exit_mode(mode)
{
}

void RecordingPlatform::Screen::exit_process(int code, std::string_view console_line)
{
    m_recorder.exit_process(code, console_line);
}

// Searches from m_next_entry on, so entries already delivered are never moved and the undelivered
// rest stays sorted. With polls 3, 5, 5 still pending, a new 4 lands after the 3 and a new 5 at
// the end. An entry for a poll already past arrives at the next key_pressed.
void RecordingPlatform::add_key_at_poll(std::uint64_t poll, ScriptedKey key)
{
    // Keep the script sorted by poll; an entry goes after those already given
    // for the same poll, so entries for one poll arrive in the order added.
    const auto at = std::upper_bound(m_script.begin() + static_cast<std::ptrdiff_t>(m_next_entry), m_script.end(), poll,
                                     [](std::uint64_t p, const ScriptEntry& e) { return p < e.poll; });
    m_script.insert(at, ScriptEntry{poll, key});
}

std::uint64_t RecordingPlatform::put_pixel_calls_at_column(int column) const
{
    if (column < 0 || column >= counted_columns)
        return 0;
    return m_by_column[static_cast<std::size_t>(column)];
}

void RecordingPlatform::exit_process(int code, std::string_view console_line)
{
    // Logged before the mode is looked at, so the exit is the last line of the log either way.
    if (m_log_enabled)
        log_line("exit " + std::to_string(code));
    if (m_exit_mode == ExitMode::terminate)
        exit_with_console_line(code, console_line);
    // Stored before the throw, so the accessors still answer after ProcessExit has been caught.
    m_exited = true;
    m_exit_code = code;
    m_console_line = std::string(console_line);
    throw ProcessExit{code, m_console_line};
}

void RecordingPlatform::wait_for_input(KeyBuffer& keys)
{
    // The entry's poll number is ignored here: a key scripted for poll 50 is handed over even if
    // only three polls were made.
    ++m_waits;
    if (m_next_entry < m_script.size())
        deliver(keys, m_script[m_next_entry++].key);
    else
        deliver(keys, m_final_key);
}

void RecordingPlatform::deliver(KeyBuffer& keys, ScriptedKey key)
{
    switch (key.kind) {
    case ScriptedKey::Kind::ordinary:
        keys.push_char(key.code);
        break;
    case ScriptedKey::Kind::extended:
        keys.push_extended(key.code);
        break;
    case ScriptedKey::Kind::break_request:
        keys.request_break();
        break;
    }
}

void RecordingPlatform::put_pixel(int x, int y, std::uint16_t colour)
{
    ForwardingPlatform::put_pixel(x, y, colour);
    // The first call sets all four bounds, since widening the initial 0, 0, -1, -1 with a pixel at
    // (100, 50) would wrongly keep 0 as the minimum.
    if (m_put_pixel_calls == 0) {
        m_bounds = {x, y, x, y};
    } else {
        m_bounds.min_x = std::min(m_bounds.min_x, x);
        m_bounds.min_y = std::min(m_bounds.min_y, y);
        m_bounds.max_x = std::max(m_bounds.max_x, x);
        m_bounds.max_y = std::max(m_bounds.max_y, y);
    }
    ++m_put_pixel_calls;
    // Colour 20 is counted under 4 and also as above 15.
    ++m_by_colour[colour & 0x0F];
    if (colour > 15)
        ++m_colour_above_15;
    // Column 640 still has a slot; -1 and 641 go to the outside count.
    if (x >= 0 && x < counted_columns)
        ++m_by_column[static_cast<std::size_t>(x)];
    else
        ++m_outside_columns;
    if (m_log_enabled)
        log_line("put_pixel " + std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::to_string(colour));
}

void RecordingPlatform::fill_bar(int x1, int y1, int x2, int y2)
{
    ForwardingPlatform::fill_bar(x1, y1, x2, y2);
    ++m_fill_bar_calls;
    if (m_log_enabled)
        log_line("fill_bar " + std::to_string(x1) + ' ' + std::to_string(y1) + ' ' + std::to_string(x2) + ' '
                 + std::to_string(y2));
}

void RecordingPlatform::draw_text(int x, int y, std::string_view text)
{
    ForwardingPlatform::draw_text(x, y, text);
    m_labels.emplace_back(text);
    if (m_log_enabled)
        log_line("draw_text " + std::to_string(x) + ' ' + std::to_string(y) + ' ' + std::string(text));
}

void RecordingPlatform::start_graphics(std::int16_t& graph_driver, std::int16_t& graph_mode,
                                       std::string_view driver_path)
{
    ForwardingPlatform::start_graphics(graph_driver, graph_mode, driver_path);
    if (m_log_enabled)
        log_line(graphics_started() ? "start_graphics" : "start_graphics failed");
}

void RecordingPlatform::set_fill_style(int pattern, std::uint16_t colour)
{
    ForwardingPlatform::set_fill_style(pattern, colour);
    if (m_log_enabled)
        log_line("set_fill_style " + std::to_string(pattern) + ' ' + std::to_string(colour));
}

void RecordingPlatform::set_colour(std::uint16_t colour)
{
    ForwardingPlatform::set_colour(colour);
    if (m_log_enabled)
        log_line("set_colour " + std::to_string(colour));
}

bool RecordingPlatform::key_pressed()
{
    // Counted first, so an entry for poll 3 is delivered during the third call, and before
    // forwarding, because the screen then looks at its buffer.
    ++m_polls;
    while (m_next_entry < m_script.size() && m_script[m_next_entry].poll <= m_polls)
        deliver(m_screen.keys(), m_script[m_next_entry++].key);
    if (m_log_enabled)
        log_line("key_pressed");
    return ForwardingPlatform::key_pressed();
}

std::uint8_t RecordingPlatform::read_key()
{
    // Counted and logged before forwarding, because a break request makes the screen exit from
    // inside the call; the log then reads "read_key", "exit 255".
    ++m_reads;
    if (m_log_enabled)
        log_line("read_key");
    return ForwardingPlatform::read_key();
}

void RecordingPlatform::log_line(std::string line) { m_log.push_back(std::move(line)); }

}  // namespace pd
