/*
 * Runs one variant's sweep against the recorder and turns the recording into figures. The sweep
 * talks to a forwarding platform that counts keyboard polls between labels, which yields the rows
 * of each column without any change to the sweep. Afterwards the pixel counts by colour are parted
 * into divergence marks and crossings, and the result can be written out as JSON.
 */
#include "tools/sweep-render/render.h"

#include "sweep/sweep.h"

#include <chrono>
#include <cstdlib>
#include <memory>

namespace pd {

namespace {

// Passes every call on to the recorder and counts the rows of each column:
// the sweep polls the keyboard once per row and labels once per column.
class ColumnCounter final : public Platform {
public:
    explicit ColumnCounter(RenderResult& result) : m_result(result), m_inner(result.platform) { }

    void start_graphics(std::int16_t& d, std::int16_t& m, std::string_view path) override
    {
        m_inner.start_graphics(d, m, path);
    }
    void set_fill_style(int pattern, std::uint16_t colour) override { m_inner.set_fill_style(pattern, colour); }
    void set_colour(std::uint16_t colour) override { m_inner.set_colour(colour); }
    void put_pixel(int x, int y, std::uint16_t colour) override { m_inner.put_pixel(x, y, colour); }
    void fill_bar(int x1, int y1, int x2, int y2) override { m_inner.fill_bar(x1, y1, x2, y2); }
    void draw_text(int x, int y, std::string_view text) override
    {
        // The label closes a column: the polls since the last label are its rows, 641 polls giving
        // an entry of 641. Rows that no label follows stay out of the list.
        m_result.rows_per_column.push_back(m_rows);
        m_rows = 0;
        m_inner.draw_text(x, y, text);
    }
    bool key_pressed() override
    {
        // Counted before the answer is known, so a poll that finds a key counts as well.
        ++m_rows;
        return m_inner.key_pressed();
    }
    std::uint8_t read_key() override { return m_inner.read_key(); }
    [[noreturn]] void exit_process(int code, std::string_view line) override
    {
        m_inner.exit_process(code, line);
        std::abort();  // the recorder's exit_process does not return
    }

private:
    RenderResult& m_result;
    Platform& m_inner;
    std::uint32_t m_rows = 0;
};

}  // namespace

std::unique_ptr<RenderResult> render(const SweepVariant& variant, const RenderOptions& options)
{
    auto result = std::make_unique<RenderResult>();
    // Has to be scripted before run_sweep, which runs the whole sweep in one call.
    if (options.key_at_poll)
        result->platform.add_key_at_poll(*options.key_at_poll, ScriptedKey::ordinary(' '));
    ColumnCounter counter(*result);
    const auto began = std::chrono::steady_clock::now();
    try {
        // A ProcessExit is one way for a sweep to end: what was recorded until then stays in the
        // result and is evaluated below.
        run_sweep(counter, variant);
    } catch (const ProcessExit&) {
        // The recorder keeps the exit code and line.
    }
    const auto ended = std::chrono::steady_clock::now();
    result->wall_time_us = std::chrono::duration_cast<std::chrono::microseconds>(ended - began).count();

    // Crossing colours are 1..15 in turn by index; the divergence colour is
    // the one colour of a build that no crossing below index 14 can take.
    const auto& by_colour = result->platform.put_pixel_calls_by_colour();
    // Without a divergence test each colour counts as crossings, whatever divergence_colour holds.
    for (std::size_t c = 0; c < by_colour.size(); ++c) {
        if (variant.divergence_test && c == variant.divergence_colour)
            result->divergence_marks = by_colour[c];
        else
            result->crossing_pixels_by_colour[c] = by_colour[c];
    }
    return result;
}

nlohmann::ordered_json stats_json(const std::string& program, const SweepVariant& variant, const RenderResult& result)
{
    const RecordingPlatform& p = result.platform;
    nlohmann::ordered_json j;
    j["program"] = program;
    j["exit_code"] = p.exit_code();
    j["columns"] = result.rows_per_column.size();
    j["rows_per_column"] = result.rows_per_column;
    j["polls"] = p.polls();
    j["reads"] = p.reads();
    j["put_pixel_calls"] = p.put_pixel_calls();
    // null says that the variant has no such test; 0 says that it has one and made no marks.
    if (variant.divergence_test)
        j["divergence_marks"] = result.divergence_marks;
    else
        j["divergence_marks"] = nullptr;
    std::uint64_t crossings = 0;
    nlohmann::ordered_json by_colour = nlohmann::ordered_json::object();
    // Counts of 3, 0 and 5 for colours 1 to 3 give {"1": 3, "3": 5} and a sum of 8: colours
    // without pixels are left out.
    for (std::size_t c = 0; c < result.crossing_pixels_by_colour.size(); ++c) {
        if (result.crossing_pixels_by_colour[c] != 0)
            by_colour[std::to_string(c)] = result.crossing_pixels_by_colour[c];
        crossings += result.crossing_pixels_by_colour[c];
    }
    j["crossing_pixels"] = crossings;
    j["crossing_pixels_by_colour"] = by_colour;
    j["calls_at_column_640"] = p.put_pixel_calls_at_column(640);
    j["labels"] = p.labels();
    j["wall_time_us"] = result.wall_time_us;
    return j;
}

}  // namespace pd
