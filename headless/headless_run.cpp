/*
 * Runs a sweep against a recording platform and turns the record into JSON statistics.
 * run_headless puts a forwarding counter between the sweep and the recorder, then sorts the
 * recorder's pixel counts by colour into the result that stats_json reads. Both depend on the
 * variant's divergence test, so pass the same variant to each.
 */
#include "headless/headless_run.h"

#include "platform/forwarding_platform.h"
#include "sweep/sweep.h"

#include <chrono>
#include <memory>

namespace pd {

namespace {

// Counts the rows of each column on the way to the recorder: the sweep polls
// the keyboard once per row and labels once per column.
class ColumnCounter final : public ForwardingPlatform {
public:
    explicit ColumnCounter(HeadlessRun& result) : ForwardingPlatform(result.platform), m_result(result) { }

    void draw_text(int x, int y, std::string_view text) override
    {
        // The label closes a column: 3 polls, a label, 2 polls and a label give {3, 2}. Polls
        // after the last label enter no entry.
        m_result.rows_per_column.push_back(m_rows);
        m_rows = 0;
        ForwardingPlatform::draw_text(x, y, text);
    }
    bool key_pressed() override
    {
        // Counted whatever the answer, so the poll that reports a key is a row too.
        ++m_rows;
        return ForwardingPlatform::key_pressed();
    }

private:
    HeadlessRun& m_result;
    std::uint32_t m_rows = 0;
};

}  // namespace

std::unique_ptr<HeadlessRun> run_headless(const SweepVariant& variant, const HeadlessOptions& options)
{
    auto result = std::make_unique<HeadlessRun>();
    if (options.key_at_poll)
        result->platform.add_key_at_poll(*options.key_at_poll, ScriptedKey::ordinary(' '));
    const lanes::Kernel& kernel = options.kernel != nullptr ? *options.kernel : lanes::best_kernel();
    result->kernel = kernel.name;
    ColumnCounter counter(*result);
    const auto began = std::chrono::steady_clock::now();
    try {
        // Only ProcessExit counts as an end of the run; any other exception leaves run_headless
        // and the result is freed.
        run_sweep(counter, variant, kernel);
    } catch (const ProcessExit&) {
        // The recorder keeps the exit code and line.
    }
    const auto ended = std::chrono::steady_clock::now();
    result->wall_time_us = std::chrono::duration_cast<std::chrono::microseconds>(ended - began).count();

    // Crossing colours are 1..15 in turn by index; the divergence colour is
    // the one colour of a build that no crossing below index 14 can take.
    const auto& by_colour = result->platform.put_pixel_calls_by_colour();
    // Each colour's count goes to one place: with divergence colour 4, by_colour[4] becomes
    // divergence_marks and crossing entry 4 is not written.
    for (std::size_t c = 0; c < by_colour.size(); ++c) {
        if (variant.divergence_test && c == variant.divergence_colour)
            result->divergence_marks = by_colour[c];
        else
            result->crossing_pixels_by_colour[c] = by_colour[c];
    }
    return result;
}

nlohmann::ordered_json stats_json(const std::string& program, const SweepVariant& variant, const HeadlessRun& result)
{
    const RecordingPlatform& p = result.platform;
    // The ordered type keeps the keys in the order assigned below.
    nlohmann::ordered_json j;
    j["program"] = program;
    j["exit_code"] = p.exit_code();
    j["columns"] = result.rows_per_column.size();
    j["rows_per_column"] = result.rows_per_column;
    j["polls"] = p.polls();
    j["reads"] = p.reads();
    j["put_pixel_calls"] = p.put_pixel_calls();
    // Null means the variant has no divergence test; 0 means it tested and marked nothing.
    if (variant.divergence_test)
        j["divergence_marks"] = result.divergence_marks;
    else
        j["divergence_marks"] = nullptr;
    std::uint64_t crossings = 0;
    nlohmann::ordered_json by_colour = nlohmann::ordered_json::object();
    for (std::size_t c = 0; c < result.crossing_pixels_by_colour.size(); ++c) {
        // Colours without pixels get no key: 5 of colour 1 and 7 of colour 3 give {"1": 5, "3": 7}
        // and a total of 12.
        if (result.crossing_pixels_by_colour[c] != 0)
            by_colour[std::to_string(c)] = result.crossing_pixels_by_colour[c];
        crossings += result.crossing_pixels_by_colour[c];
    }
    j["crossing_pixels"] = crossings;
    j["crossing_pixels_by_colour"] = by_colour;
    j["calls_at_column_640"] = p.put_pixel_calls_at_column(640);
    j["labels"] = p.labels();
    j["wall_time_us"] = result.wall_time_us;
    j["kernel"] = result.kernel;
    return j;
}

}  // namespace pd
