#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forwarding_platform.h"
#include "platform/screen_platform.h"

namespace pd {

// One key of a keyboard script: an ordinary character, a function or cursor
// key (delivered as 0 and then its scan code), or a break request.
struct ScriptedKey {
    enum class Kind : std::uint8_t { ordinary, extended, break_request };

    Kind kind = Kind::ordinary;
    std::uint8_t code = 13;  // the character, or the scan code of an extended key

    static constexpr ScriptedKey ordinary(std::uint8_t c) { return {Kind::ordinary, c}; }
    static constexpr ScriptedKey extended(std::uint8_t scan) { return {Kind::extended, scan}; }
    static constexpr ScriptedKey break_request() { return {Kind::break_request, 0}; }
};

// What exit_process throws in ExitMode::throw_exit. Deliberately not derived
// from std::exception, so that no catch (const std::exception&) on the way up
// can take an ended process for an ordinary error.
struct ProcessExit {
    int code;
    std::string console_line;
};

enum class ExitMode {
    throw_exit,  // record code and line, then throw ProcessExit
    terminate,   // write the line to standard error and end the process
};

// A backend without a display, for tests and for rendering pictures to
// files: a recorder in front of a screen of its own. The screen is a
// ScreenPlatform with no display and keys from a script; the recorder counts
// every call that reaches it (and, on request, logs it) and passes it on.
// A call counts once the screen has taken it: one that ends the process
// because graphics were never started is not counted, one that draws
// nothing because it lies off the screen is.
//
// The script: add_key_at_poll(n, key) makes key waiting just before the n-th
// call of key_pressed (counted from 1), so that poll is the first to see it.
// When read_key has to wait, it is given the script's remaining entries one
// by one, in order (entries for polls that never came), and after them the
// final key, so a program that waits at its end always gets its key.
class RecordingPlatform final : public ForwardingPlatform {
public:
    // Columns 0..640: the screen's columns and the first one right of it.
    static constexpr int counted_columns = Framebuffer::width + 1;

    struct Bounds {
        int min_x, min_y, max_x, max_y;  // inclusive; meaningful once a put_pixel was made
    };

    explicit RecordingPlatform(ExitMode mode = ExitMode::throw_exit);

    // Set-up.
    void add_key_at_poll(std::uint64_t poll, ScriptedKey key);
    void set_final_key(ScriptedKey key) { m_final_key = key; }
    void fail_start() { m_fail_start = true; }
    void enable_log(bool on = true) { m_log_enabled = on; }

    // Counters.
    std::uint64_t put_pixel_calls() const { return m_put_pixel_calls; }
    // By colour & 15, over all calls; calls_with_colour_above_15 counts the
    // calls whose colour needed that masking.
    const std::array<std::uint64_t, 16>& put_pixel_calls_by_colour() const { return m_by_colour; }
    std::uint64_t put_pixel_calls_with_colour_above_15() const { return m_colour_above_15; }
    // Calls whose x is column (0..640); put_pixel_calls_outside_columns counts the rest.
    std::uint64_t put_pixel_calls_at_column(int column) const;
    std::uint64_t put_pixel_calls_outside_columns() const { return m_outside_columns; }
    Bounds put_pixel_bounds() const { return m_bounds; }

    std::uint64_t polls() const { return m_polls; }  // key_pressed calls
    std::uint64_t reads() const { return m_reads; }  // read_key calls
    std::uint64_t waits() const { return m_waits; }  // times read_key found nothing waiting
    std::uint64_t fill_bar_calls() const { return m_fill_bar_calls; }
    const std::vector<std::string>& labels() const { return m_labels; }  // draw_text texts in order

    // Every call in order when the log is enabled, for example
    // "put_pixel 0 400 14", "fill_bar 0 470 200 479", "draw_text 0 470 -5.0E+00",
    // "key_pressed", "read_key", "exit 1".
    const std::vector<std::string>& log() const { return m_log; }

    // The screen as the calls left it.
    const Framebuffer& framebuffer() const { return m_screen.framebuffer(); }
    bool graphics_started() const { return m_screen.graphics_started(); }

    // The last exit_process call, in throw_exit mode.
    bool exited() const { return m_exited; }
    int exit_code() const { return m_exit_code; }
    const std::string& console_line() const { return m_console_line; }

    void start_graphics(std::int16_t& graph_driver, std::int16_t& graph_mode, std::string_view driver_path) override;
    void set_fill_style(int pattern, std::uint16_t colour) override;
    void set_colour(std::uint16_t colour) override;
    void put_pixel(int x, int y, std::uint16_t colour) override;
    void fill_bar(int x1, int y1, int x2, int y2) override;
    void draw_text(int x, int y, std::string_view text) override;
    bool key_pressed() override;
    std::uint8_t read_key() override;
    [[noreturn]] void exit_process(int code, std::string_view console_line = {}) override;

private:
    struct ScriptEntry {
        std::uint64_t poll;
        ScriptedKey key;
    };

    // The screen behind the recorder. It has no display to open (unless told
    // to fail), gathers no keys while polled, and when read_key has to wait
    // it takes the next key of the recorder's script. Its exits, also those
    // of its own failure paths, go through the recorder's exit_process.
    class Screen final : public ScreenPlatform {
    public:
        explicit Screen(RecordingPlatform& recorder) : m_recorder(recorder) { }
        [[noreturn]] void exit_process(int code, std::string_view console_line = {}) override;
        using ScreenPlatform::keys;

    private:
        bool open_display() override { return !m_recorder.m_fail_start; }
        void poll_input(KeyBuffer&) override { }
        void wait_for_input(KeyBuffer& keys) override { m_recorder.wait_for_input(keys); }

        RecordingPlatform& m_recorder;
    };

    void wait_for_input(KeyBuffer& keys);
    void log_line(std::string line);
    static void deliver(KeyBuffer& keys, ScriptedKey key);

    Screen m_screen;
    ExitMode m_exit_mode;
    bool m_fail_start = false;
    bool m_log_enabled = false;

    std::vector<ScriptEntry> m_script;  // sorted by poll, stable for equal polls
    std::size_t m_next_entry = 0;
    ScriptedKey m_final_key = ScriptedKey::ordinary(13);

    std::uint64_t m_put_pixel_calls = 0;
    std::array<std::uint64_t, 16> m_by_colour{};
    std::uint64_t m_colour_above_15 = 0;
    std::array<std::uint64_t, counted_columns> m_by_column{};
    std::uint64_t m_outside_columns = 0;
    Bounds m_bounds{0, 0, -1, -1};

    std::uint64_t m_polls = 0;
    std::uint64_t m_reads = 0;
    std::uint64_t m_waits = 0;
    std::uint64_t m_fill_bar_calls = 0;
    std::vector<std::string> m_labels;
    std::vector<std::string> m_log;

    bool m_exited = false;
    int m_exit_code = 0;
    std::string m_console_line;
};

}  // namespace pd
