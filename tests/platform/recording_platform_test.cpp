/*
 * Drives RecordingPlatform the way a program would and then reads back its counters, labels, log
 * and exit state. Drawing tests need started graphics, while the key and exit tests work on a
 * fresh object. Scripted keys are tied to the count of key_pressed calls; read_key takes what has
 * already arrived, and otherwise a wait brings the next script entry or, once the script is empty,
 * the final key. An exit throws ProcessExit by default, so state can still be inspected, and
 * really ends the process in the death tests.
 */
#include "platform/recording/recording_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace pd {
namespace {

// Drawing without a successful start ends in an exit, so the drawing tests begin with this. The
// numbers written back to driver and mode are dropped here.
std::unique_ptr<RecordingPlatform> started_platform()
{
    auto p = std::make_unique<RecordingPlatform>();
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    p->start_graphics(driver, mode, " ");
    return p;
}

TEST(RecordingPlatformTest, CountsPutPixelCallsByColourAndColumn)
{
    auto p = started_platform();
    struct Call {
        int x, y;
        std::uint16_t colour;
    };
    // The ten calls sit on and around the edges: columns 0, 639 and 640, plus -1 and 700 beyond
    // both sides, a negative row, and colours above 15. Calls that cannot reach the screen must be
    // counted as well.
    const Call calls[] = {
        {0, 400, 14}, {0, 399, 14}, {640, 300, 14}, {640, 0, 1},   {639, 460, 7},
        {3, 5, 17},   {-1, 2, 15},  {700, 1, 0},    {5, -9, 0x1F}, {640, 479, 14},
    };
    for (const Call& c : calls)
        p->put_pixel(c.x, c.y, c.colour);

    EXPECT_EQ(p->put_pixel_calls(), std::size(calls));
    // Colours are tallied by their low four bits, so 17 lands in 1 and 0x1F in 15. The entries add
    // up to 10, one for each call.
    std::array<std::uint64_t, 16> by_colour{};
    by_colour[14] = 4;
    by_colour[1] = 2;  // 1 and 17
    by_colour[7] = 1;
    by_colour[15] = 2;  // 15 and 0x1F
    by_colour[0] = 1;
    EXPECT_EQ(p->put_pixel_calls_by_colour(), by_colour);
    EXPECT_EQ(p->put_pixel_calls_with_colour_above_15(), 2u);

    // Column 640 lies just past the last screen column, yet it has its own count: rows 300, 0 and
    // 479 give 3. Columns without a count, such as -1 and 700, answer 0 and go into the outside
    // total.
    EXPECT_EQ(p->put_pixel_calls_at_column(640), 3u);
    EXPECT_EQ(p->put_pixel_calls_at_column(0), 2u);
    EXPECT_EQ(p->put_pixel_calls_at_column(639), 1u);
    EXPECT_EQ(p->put_pixel_calls_at_column(1), 0u);
    EXPECT_EQ(p->put_pixel_calls_at_column(-1), 0u);
    EXPECT_EQ(p->put_pixel_calls_at_column(700), 0u);
    EXPECT_EQ(p->put_pixel_calls_outside_columns(), 2u);  // x = -1 and x = 700

    // The bounds take in off-screen calls too: -1 and 700 come from the two outside columns, and
    // -9 from the call at (5, -9).
    const RecordingPlatform::Bounds b = p->put_pixel_bounds();
    EXPECT_EQ(b.min_x, -1);
    EXPECT_EQ(b.max_x, 700);
    EXPECT_EQ(b.min_y, -9);
    EXPECT_EQ(b.max_y, 479);
}

TEST(RecordingPlatformTest, BoundsFollowTheFirstCall)
{
    auto p = started_platform();
    // Both coordinates are well above 0, so bounds that started at 0 and merely widened would show
    // up as a minimum of 0.
    p->put_pixel(300, 200, 1);
    const RecordingPlatform::Bounds b = p->put_pixel_bounds();
    EXPECT_EQ(b.min_x, 300);
    EXPECT_EQ(b.max_x, 300);
    EXPECT_EQ(b.min_y, 200);
    EXPECT_EQ(b.max_y, 200);
}

TEST(RecordingPlatformTest, KeepsEveryLabelInOrderAndCountsBars)
{
    auto p = started_platform();
    const std::vector<std::string> labels{"-5.0000000000E+00", "-4.9800000000E+00", "", "off screen"};
    p->set_fill_style(1, 0);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        p->fill_bar(0, 470, 200, 479);
        // The last label goes to row 480, one below the screen, and the third is empty. Both must
        // still be kept, in their places.
        p->draw_text(0, i + 1 == labels.size() ? 480 : 470, labels[i]);
    }
    EXPECT_EQ(p->labels(), labels);
    EXPECT_EQ(p->fill_bar_calls(), labels.size());
}

class KeyAtPollTest : public testing::TestWithParam<std::uint64_t> { };

TEST_P(KeyAtPollTest, AKeyForPollNIsFirstSeenByPollN)
{
    const std::uint64_t n = GetParam();
    RecordingPlatform p;
    p.add_key_at_poll(n, ScriptedKey::ordinary('s'));
    // An assertion stops at the first early key; with n = 192300 an expectation could report
    // 192299 failures.
    for (std::uint64_t poll = 1; poll < n; ++poll)
        ASSERT_FALSE(p.key_pressed()) << "poll " << poll;
    EXPECT_TRUE(p.key_pressed()) << "poll " << n;
    EXPECT_TRUE(p.key_pressed()) << "the key stays waiting";
    // The n - 1 empty polls plus the two that saw the key make n + 1; read_key adds nothing to
    // this count.
    EXPECT_EQ(p.polls(), n + 1);
    EXPECT_EQ(p.read_key(), 's');
    EXPECT_EQ(p.reads(), 1u);
    EXPECT_EQ(p.waits(), 0u);
}

INSTANTIATE_TEST_SUITE_P(RecordingPlatform, KeyAtPollTest, testing::Values(1, 2, 3, 1000, 192300));

TEST(RecordingPlatformTest, ScriptEntriesArriveByPollAndInTheOrderGivenForOnePoll)
{
    RecordingPlatform p;
    // Entries are added out of poll order on purpose: poll 3 before poll 2. Both entries for poll
    // 2 arrive together and are read in the order they were added.
    p.add_key_at_poll(3, ScriptedKey::ordinary('c'));
    p.add_key_at_poll(2, ScriptedKey::ordinary('a'));
    p.add_key_at_poll(2, ScriptedKey::ordinary('b'));
    p.add_key_at_poll(5, ScriptedKey::ordinary('d'));
    EXPECT_FALSE(p.key_pressed());
    EXPECT_TRUE(p.key_pressed());
    EXPECT_EQ(p.read_key(), 'a');
    EXPECT_EQ(p.read_key(), 'b');
    EXPECT_EQ(p.waits(), 0u);
    EXPECT_TRUE(p.key_pressed());  // poll 3 brings 'c'
    EXPECT_EQ(p.read_key(), 'c');
    EXPECT_FALSE(p.key_pressed());  // poll 4
    EXPECT_TRUE(p.key_pressed());   // poll 5
    EXPECT_EQ(p.read_key(), 'd');
}

TEST(RecordingPlatformTest, AWaitGetsTheFinalKeyWhenTheScriptIsDone)
{
    RecordingPlatform p;
    EXPECT_EQ(p.read_key(), 13);
    EXPECT_EQ(p.waits(), 1u);
    // One extended key gives two reads, 0 and then the scan code, but costs a single wait. With
    // the earlier default key 13 that makes 2 waits and 3 reads.
    p.set_final_key(ScriptedKey::extended(0x48));
    EXPECT_EQ(p.read_key(), 0);
    EXPECT_EQ(p.read_key(), 0x48);
    EXPECT_EQ(p.waits(), 2u) << "the scan code was already waiting";
    EXPECT_EQ(p.reads(), 3u);
    EXPECT_EQ(p.polls(), 0u) << "read_key is not a poll";
}

TEST(RecordingPlatformTest, AWaitGetsScriptEntriesForPollsThatNeverCame)
{
    RecordingPlatform p;
    p.set_final_key(ScriptedKey::ordinary('f'));
    p.add_key_at_poll(9, ScriptedKey::ordinary('x'));
    p.add_key_at_poll(4, ScriptedKey::ordinary('y'));
    // Two polls reach neither entry, so each read has to wait. Waits take entries by poll number,
    // 4 before 9 although 9 was added first, and the final key comes last.
    EXPECT_FALSE(p.key_pressed());
    EXPECT_FALSE(p.key_pressed());
    EXPECT_EQ(p.read_key(), 'y');
    EXPECT_EQ(p.read_key(), 'x');
    EXPECT_EQ(p.read_key(), 'f');
    EXPECT_EQ(p.waits(), 3u);
    EXPECT_EQ(p.polls(), 2u);
}

TEST(RecordingPlatformTest, TheLogIsOffUntilEnabledAndThenListsEveryCall)
{
    RecordingPlatform quiet;
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    quiet.start_graphics(driver, mode, " ");
    quiet.put_pixel(1, 2, 3);
    (void)quiet.key_pressed();
    EXPECT_TRUE(quiet.log().empty());

    RecordingPlatform p;
    p.enable_log();
    p.add_key_at_poll(2, ScriptedKey::ordinary(' '));
    p.start_graphics(driver, mode, " ");
    p.set_fill_style(1, 0);
    p.set_colour(15);
    p.put_pixel(0, 400, 14);
    p.put_pixel(640, 399, 1);
    (void)p.key_pressed();
    (void)p.key_pressed();
    p.fill_bar(0, 470, 200, 479);
    p.draw_text(0, 470, "-5.0000000000E+00");
    (void)p.read_key();
    EXPECT_THROW(p.exit_process(0), ProcessExit);
    const std::vector<std::string> expected{
        "start_graphics",
        "set_fill_style 1 0",
        "set_colour 15",
        "put_pixel 0 400 14",
        "put_pixel 640 399 1",
        "key_pressed",
        "key_pressed",
        "fill_bar 0 470 200 479",
        "draw_text 0 470 -5.0000000000E+00",
        "read_key",
        "exit 0",
    };
    EXPECT_EQ(p.log(), expected);
}

TEST(RecordingPlatformTest, AFailedStartIsLogged)
{
    RecordingPlatform p;
    p.enable_log();
    p.fail_start();
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    p.start_graphics(driver, mode, " ");
    // The refused drawing call leaves no log line of its own; the exit it causes is what gets
    // logged.
    EXPECT_THROW(p.set_fill_style(1, 0), ProcessExit);
    EXPECT_EQ(p.log(), (std::vector<std::string>{"start_graphics failed", "exit 1"}));
}

TEST(RecordingPlatformTest, ThrowingExitRecordsCodeAndLine)
{
    RecordingPlatform p;
    EXPECT_FALSE(p.exited());
    try {
        p.exit_process(207, "Runtime error 207 at 0000:0000.\n");
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.code, 207);
        EXPECT_EQ(exit.console_line, "Runtime error 207 at 0000:0000.\n");
    }
    EXPECT_TRUE(p.exited());
    EXPECT_EQ(p.exit_code(), 207);
    EXPECT_EQ(p.console_line(), "Runtime error 207 at 0000:0000.\n");
}

TEST(RecordingPlatformDeathTest, TerminatingExitWritesTheLineExactlyAndEndsWithTheCode)
{
    // This style runs the test program afresh for the child instead of continuing in a bare fork.
    // The platform is built inside the statement, so the exit happens in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RecordingPlatform p(ExitMode::terminate);
            p.exit_process(0);
        },
        testing::ExitedWithCode(0), "^$");
    EXPECT_EXIT(
        {
            RecordingPlatform p(ExitMode::terminate);
            p.exit_process(200, "Runtime error 200 at 0000:0000.\n");
        },
        testing::ExitedWithCode(200), "^Runtime error 200 at 0000:0000\\.\n$");
}

TEST(RecordingPlatformDeathTest, TerminatingExitFlushesStandardOutputFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Standard output goes to standard error here, so whatever is still
    // buffered must show before the console line.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            if (::dup2(2, 1) < 0)
                std::exit(98);
            std::fputs("unflushed", stdout);  // no line end: it stays in the buffer
            RecordingPlatform p(ExitMode::terminate);
            p.exit_process(1, "BGI Error: Graphics not initialized (use InitGraph)\n");
        },
        testing::ExitedWithCode(1), "^unflushedBGI Error");
}

}  // namespace
}  // namespace pd
