// How a sweep ends: by a key during the sweep, by a key after it, by a break
// request, or at once when the graphics screen could not be started.

#include "run_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pd {
namespace {

using testing_support::run_recorded;

TEST(KeyDuringSweep, KeyWaitingAtTheStartStopsAfterTheFirstRow)
{
    const auto p = run_recorded(variants::logwide, [](RecordingPlatform& p) {
        p.enable_log();
        p.add_key_at_poll(1, ScriptedKey::ordinary('x'));
    });
    EXPECT_EQ(p->exit_code(), 0);
    EXPECT_EQ(p->console_line(), "");
    EXPECT_EQ(p->polls(), 1u);
    EXPECT_EQ(p->reads(), 1u);
    EXPECT_EQ(p->waits(), 0u);  // the key was already waiting
    const std::vector<std::string> expected{
        "start_graphics",
        "set_fill_style 1 0",
        "set_colour 15",
        "put_pixel 0 400 14",  // the divergence mark of the first row
        "key_pressed",
        "fill_bar 0 470 200 479",
        "draw_text 0 470 -5.0000000000E+00",
        "read_key",
        "exit 0",
    };
    EXPECT_EQ(p->log(), expected);
}

TEST(KeyDuringSweep, KeyAtPoll1000FinishesTheRowAndLabelsItsColumn)
{
    const auto p = run_recorded(variants::logwide,
                                [](RecordingPlatform& p) { p.add_key_at_poll(1000, ScriptedKey::ordinary(' ')); });
    EXPECT_EQ(p->exit_code(), 0);
    EXPECT_EQ(p->polls(), 1000u);  // columns 0..2 have 300 rows, column 3 has 100
    EXPECT_EQ(p->reads(), 1u);
    EXPECT_EQ(p->waits(), 0u);
    EXPECT_EQ(p->put_pixel_calls(), 1044u);
    const std::vector<std::string> labels{"-5.0000000000E+00", "-4.9800000000E+00", "-4.9600000000E+00",
                                          "-4.9400000000E+00"};
    EXPECT_EQ(p->labels(), labels);
    // Column 3 got rows 400 down to 301 and nothing above.
    const auto bounds = p->put_pixel_bounds();
    EXPECT_EQ(bounds.max_x, 3);
    EXPECT_EQ(p->put_pixel_calls_at_column(4), 0u);
    EXPECT_GT(p->put_pixel_calls_at_column(3), 0u);
}

TEST(KeyDuringSweep, RowsOfTheStoppedColumnAfterTheKeyAreNotComputed)
{
    // The key comes at the first row of column 1: that row is plotted in full,
    // the rest of the column is not, and the label is that of column 1.
    const auto p = run_recorded(variants::logwide, [](RecordingPlatform& p) {
        p.enable_log();
        p.add_key_at_poll(301, ScriptedKey::ordinary('q'));
    });
    EXPECT_EQ(p->polls(), 301u);
    EXPECT_EQ(p->labels().back(), "-4.9800000000E+00");
    const auto& log = p->log();
    const auto last_poll = std::find(log.rbegin(), log.rend(), "key_pressed");
    ASSERT_NE(last_poll, log.rend());
    // Between the last poll and the read there is only the label.
    const std::vector<std::string> tail(last_poll.base(), log.end());
    const std::vector<std::string> expected{"fill_bar 0 470 200 479", "draw_text 0 470 -4.9800000000E+00", "read_key",
                                            "exit 0"};
    EXPECT_EQ(tail, expected);
}

TEST(KeyDuringSweep, FunctionKeyStopsTheSweepAndOnlyItsFirstCharacterIsRead)
{
    const auto p = run_recorded(variants::quadzoom,
                                [](RecordingPlatform& p) { p.add_key_at_poll(10, ScriptedKey::extended(59)); });
    EXPECT_EQ(p->exit_code(), 0);
    EXPECT_EQ(p->polls(), 10u);
    EXPECT_EQ(p->reads(), 1u);
    EXPECT_EQ(p->labels().size(), 1u);
}

TEST(KeyDuringSweep, BreakRequestStopsTheSweepAndEndsWithTheCaretLine)
{
    const auto p = run_recorded(variants::logfine8, [](RecordingPlatform& p) {
        p.add_key_at_poll(500, ScriptedKey::ordinary('a'));
        p.add_key_at_poll(500, ScriptedKey::break_request());
    });
    EXPECT_EQ(p->exit_code(), 255);
    EXPECT_EQ(p->console_line(), "^C\n");
    EXPECT_EQ(p->polls(), 500u);
    EXPECT_EQ(p->reads(), 1u);
    // The column in which the break came is labelled like any other.
    EXPECT_EQ(p->labels().size(), 2u);
}

TEST(KeyAfterSweep, BreakWhileWaitingAtTheEndEndsWith255)
{
    const auto p = run_recorded(variants::logfine16,
                                [](RecordingPlatform& p) { p.set_final_key(ScriptedKey::break_request()); });
    EXPECT_EQ(p->exit_code(), 255);
    EXPECT_EQ(p->console_line(), "^C\n");
    EXPECT_EQ(p->labels().size(), 400u);
    EXPECT_EQ(p->waits(), 1u);
}

TEST(FailedStart, EndsBeforeAnySweepWorkWithTheGraphicsLine)
{
    const auto p = run_recorded(variants::logwide, [](RecordingPlatform& p) {
        p.enable_log();
        p.fail_start();
    });
    EXPECT_EQ(p->exit_code(), 1);
    EXPECT_EQ(p->console_line(), "BGI Error: Graphics not initialized (use InitGraph)\n");
    EXPECT_EQ(p->put_pixel_calls(), 0u);
    EXPECT_EQ(p->polls(), 0u);
    EXPECT_EQ(p->reads(), 0u);
    EXPECT_TRUE(p->labels().empty());
    const std::vector<std::string> expected{"start_graphics failed", "exit 1"};
    EXPECT_EQ(p->log(), expected);
}

TEST(FailedStart, RealExitWritesTheLineAndCode1)
{
    EXPECT_EXIT(
        {
            RecordingPlatform p(ExitMode::terminate);
            p.fail_start();
            run_sweep(p, variants::logzoom);
        },
        testing::ExitedWithCode(1), "^BGI Error: Graphics not initialized \\(use InitGraph\\)\n$");
}

}  // namespace
}  // namespace pd
