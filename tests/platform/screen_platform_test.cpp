/*
 * Checks the behaviour that ScreenPlatform gives its backends: starting graphics, drawing into the
 * framebuffer, refusing to draw without a start, and handing out keys and breaks. Most tests go
 * through RecordingPlatform and look at pixels, counters or exit state, whereas HookRecorder is
 * used where the order of backend hooks or the number of display refreshes matters. Graphics must
 * be started before anything is drawn, but keys can be read without a start. The same table of
 * drawing operations runs in both exit modes, once catching ProcessExit and once watching a child
 * process end.
 */
#include "platform/screen_platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/recording/recording_platform.h"

namespace pd {
namespace {

// The line feed is part of the expected text, because the tests compare the whole console line.
const std::string not_initialised = "BGI Error: Graphics not initialized (use InitGraph)\n";

// A backend that records the order in which ScreenPlatform calls its hooks.
class HookRecorder final : public ScreenPlatform {
public:
    bool display_available = true;
    std::vector<std::string> events;
    std::vector<std::uint8_t> keys_at_wait;  // handed over, one per wait
    int draws = 0;

    // The function is declared as not returning, so it has to leave by an exception; the test
    // carries on in the catching code.
    [[noreturn]] void exit_process(int code, std::string_view line) override
    {
        events.push_back("exit " + std::to_string(code));
        throw ProcessExit{code, std::string(line)};
    }

    // Puts a key straight into the buffer without passing through a hook, so a later read finds it
    // with no wait and no extra event.
    void press(std::uint8_t c) { keys().push_char(c); }

private:
    bool open_display() override
    {
        events.push_back("open_display");
        return display_available;
    }
    // Records the poll but delivers nothing, so keys come from press or from a wait and the two
    // paths stay distinguishable.
    void poll_input(KeyBuffer&) override { events.push_back("poll_input"); }
    void wait_for_input(KeyBuffer& keys) override
    {
        events.push_back("wait_for_input");
        // A real backend would block here. Throwing turns an unexpected wait into a test failure
        // instead of a hang.
        if (keys_at_wait.empty())
            throw std::logic_error("waited with no key to come");
        keys.push_char(keys_at_wait.front());
        keys_at_wait.erase(keys_at_wait.begin());
    }
    // Draws are counted apart from the events, so the event lists can be compared exactly whatever
    // was drawn.
    void on_draw() override { ++draws; }
};

void start(Platform& platform)
{
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    platform.start_graphics(driver, mode, " ");
}

TEST(ScreenPlatformTest, ASuccessfulStartReportsTheOneScreenAndClearsIt)
{
    auto p = std::make_unique<RecordingPlatform>();
    std::int16_t driver = 0;
    // The mode starts at -1, a value the start does not report, so finding 0 afterwards proves it
    // was written.
    std::int16_t mode = -1;
    p->start_graphics(driver, mode, " ");
    EXPECT_TRUE(p->graphics_started());
    // Adapter 1, mode 0: this platform's own numbers for its only screen.
    EXPECT_EQ(driver, 1);
    EXPECT_EQ(mode, 0);

    p->put_pixel(5, 5, 12);
    ASSERT_EQ(p->framebuffer().at(5, 5), 12);
    p->start_graphics(driver, mode, " ");
    EXPECT_EQ(p->framebuffer().at(5, 5), 0) << "a start leaves a cleared screen";
}

TEST(ScreenPlatformTest, AFailedStartWritesNothingBack)
{
    // A failed start must leave the caller's numbers alone. Neither 0 nor 3 is the adapter number
    // 1 that a successful start reports, and -7 is not its mode.
    for (const std::int16_t requested : {std::int16_t{0}, std::int16_t{3}}) {
        auto p = std::make_unique<RecordingPlatform>();
        p->fail_start();
        std::int16_t driver = requested;
        std::int16_t mode = -7;
        p->start_graphics(driver, mode, " ");
        EXPECT_FALSE(p->graphics_started());
        EXPECT_EQ(driver, requested);
        EXPECT_EQ(mode, -7);
    }
}

// The name also becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
struct GraphicsOperation {
    const char* name;
    std::function<void(Platform&)> call;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in reports; a
// std::function has no readable form of its own.
void PrintTo(const GraphicsOperation& operation, std::ostream* os) { *os << operation.name; }

// The off-screen pixel is listed separately because the check for started graphics has to come
// before any clipping: a point that would draw nothing must still end the process.
const GraphicsOperation graphics_operations[] = {
    {"set_fill_style", [](Platform& p) { p.set_fill_style(1, 0); }},
    {"set_colour", [](Platform& p) { p.set_colour(15); }},
    {"put_pixel", [](Platform& p) { p.put_pixel(0, 400, 14); }},
    {"put_pixel_off_screen", [](Platform& p) { p.put_pixel(640, 0, 14); }},
    {"fill_bar", [](Platform& p) { p.fill_bar(0, 470, 200, 479); }},
    {"draw_text", [](Platform& p) { p.draw_text(0, 470, "-5.0000000000E+00"); }},
};

class NotStartedTest : public testing::TestWithParam<GraphicsOperation> { };

TEST_P(NotStartedTest, EndsTheProcessWithTheLineAndCodeOne)
{
    for (const bool tried_and_failed : {false, true}) {
        SCOPED_TRACE(tried_and_failed ? "after a failed start" : "without a start");
        auto p = std::make_unique<RecordingPlatform>();
        if (tried_and_failed) {
            p->fail_start();
            start(*p);
        }
        try {
            GetParam().call(*p);
            ADD_FAILURE() << "the call returned";
        } catch (const ProcessExit& exit) {
            EXPECT_EQ(exit.code, 1);
            EXPECT_EQ(exit.console_line, not_initialised);
        }
        EXPECT_TRUE(p->exited());
        EXPECT_EQ(p->exit_code(), 1);
        EXPECT_EQ(p->console_line(), not_initialised);
        // The refused call must leave no trace: no count, no label and no changed pixel. The pixel
        // loop asserts, so it stops at the first wrong pixel.
        EXPECT_EQ(p->put_pixel_calls(), 0u);
        EXPECT_EQ(p->fill_bar_calls(), 0u);
        EXPECT_TRUE(p->labels().empty());
        for (const std::uint8_t pixel : p->framebuffer().pixels())
            ASSERT_EQ(pixel, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenPlatform, NotStartedTest, testing::ValuesIn(graphics_operations),
                         [](const testing::TestParamInfo<GraphicsOperation>& info) {
                             return std::string(info.param.name);
                         });

class NotStartedDeathTest : public testing::TestWithParam<GraphicsOperation> { };

TEST_P(NotStartedDeathTest, WritesTheLineToStandardErrorAndExitsWithCodeOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RecordingPlatform p(ExitMode::terminate);
            p.fail_start();
            start(p);
            GetParam().call(p);
            std::exit(99);  // not reached when the call ends the process
        },
        testing::ExitedWithCode(1), "^BGI Error: Graphics not initialized \\(use InitGraph\\)\n$");
}

INSTANTIATE_TEST_SUITE_P(ScreenPlatform, NotStartedDeathTest, testing::ValuesIn(graphics_operations),
                         [](const testing::TestParamInfo<GraphicsOperation>& info) {
                             return std::string(info.param.name);
                         });

TEST(ScreenPlatformTest, FillBarUsesTheFillStyle)
{
    struct Case {
        int pattern;
        std::uint16_t colour;
        std::uint8_t expected;
    };
    // Colours are cut to their low four bits, so 0x13 draws as 3. Pattern 0 gives 0 whatever
    // colour is set with it.
    const Case cases[] = {
        {1, 0, 0}, {1, 4, 4},  {1, 0x13, 3}, {0, 4, 0},  // pattern 0 is empty: background colour
        {2, 9, 9}, {11, 6, 6}, {12, 15, 15},             // other patterns are drawn solid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << ", colour " << c.colour);
        auto p = std::make_unique<RecordingPlatform>();
        start(*p);
        // The screen is first filled with 7, which no case expects, so a bar drawn in colour 0 can
        // be told from one that was not drawn.
        p->set_fill_style(1, 7);
        p->fill_bar(0, 0, 639, 479);
        p->set_fill_style(c.pattern, c.colour);
        // Both corners belong to the bar: it covers columns 10 to 12 and rows 20 to 21. The pixels
        // at (13, 21) and (12, 22) lie just outside and must keep the 7.
        p->fill_bar(10, 20, 12, 21);
        EXPECT_EQ(p->framebuffer().at(10, 20), c.expected);
        EXPECT_EQ(p->framebuffer().at(12, 21), c.expected);
        EXPECT_EQ(p->framebuffer().at(13, 21), 7);
        EXPECT_EQ(p->framebuffer().at(12, 22), 7);
    }
}

TEST(ScreenPlatformTest, TextIsDrawnInTheDrawingColourWhiteByDefault)
{
    auto p = std::make_unique<RecordingPlatform>();
    start(*p);
    const Glyph& one = glyph_for('1');
    const int row = 6;  // the foot of the 1
    // Looks for the leftmost set pixel in the glyph row rather than fixing a column, so the test
    // survives a change of font shape. The highest bit is column 0, hence 0x80 shifted right by c.
    int ink_column = -1;
    for (int c = 0; c < glyph_width && ink_column < 0; ++c)
        if (one[row] & (0x80 >> c))
            ink_column = c;
    // Without a set pixel the column would stay -1 and the framebuffer lookups below would be out
    // of range.
    ASSERT_GE(ink_column, 0);

    p->draw_text(0, 0, "1");
    EXPECT_EQ(p->framebuffer().at(ink_column, row), 15);
    p->set_colour(10);
    p->draw_text(100, 0, "1");
    EXPECT_EQ(p->framebuffer().at(100 + ink_column, row), 10);
    EXPECT_EQ(p->framebuffer().at(ink_column, row), 15) << "earlier text keeps its colour";
}

TEST(ScreenPlatformTest, KeyPressedLeavesTheKeyWaitingForReadKey)
{
    RecordingPlatform p;
    p.add_key_at_poll(1, ScriptedKey::ordinary('k'));
    EXPECT_TRUE(p.key_pressed());
    EXPECT_TRUE(p.key_pressed());
    EXPECT_EQ(p.read_key(), 'k');
    EXPECT_FALSE(p.key_pressed());
}

TEST(ScreenPlatformTest, AFunctionKeyIsReadAsTwoCharacters)
{
    RecordingPlatform p;
    p.add_key_at_poll(1, ScriptedKey::extended(0x44));  // F10
    EXPECT_TRUE(p.key_pressed());
    EXPECT_EQ(p.read_key(), 0);
    // Reading the 0 takes half of the key; the scan code remains in the buffer and still counts as
    // a waiting key.
    EXPECT_TRUE(p.key_pressed());
    EXPECT_EQ(p.read_key(), 0x44);
    EXPECT_FALSE(p.key_pressed());
    EXPECT_EQ(p.waits(), 0u);
}

TEST(ScreenPlatformTest, ABreakAtReadKeyDiscardsTheWaitingKeysAndExitsWith255)
{
    RecordingPlatform p;
    // All three entries arrive with the first poll, and the break stands behind an ordinary key.
    // It still wins: the first read exits instead of returning 'a', and the scan code behind it is
    // dropped too.
    p.add_key_at_poll(1, ScriptedKey::ordinary('a'));
    p.add_key_at_poll(1, ScriptedKey::break_request());
    p.add_key_at_poll(1, ScriptedKey::extended(0x48));
    EXPECT_TRUE(p.key_pressed());
    try {
        p.read_key();
        ADD_FAILURE() << "read_key returned";
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.code, 255);
        EXPECT_EQ(exit.console_line, "^C\n");
    }
    EXPECT_EQ(p.exit_code(), 255);
    EXPECT_FALSE(p.key_pressed()) << "the waiting keys were discarded";
}

TEST(ScreenPlatformTest, ABreakAloneIsAWaitingKey)
{
    RecordingPlatform p;
    p.add_key_at_poll(2, ScriptedKey::break_request());
    EXPECT_FALSE(p.key_pressed());
    EXPECT_TRUE(p.key_pressed());
    EXPECT_THROW(p.read_key(), ProcessExit);
    EXPECT_EQ(p.exit_code(), 255);
}

TEST(ScreenPlatformDeathTest, ABreakAtReadKeyWritesCaretCAndExitsWith255)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RecordingPlatform p(ExitMode::terminate);
            p.add_key_at_poll(1, ScriptedKey::ordinary(13));
            p.add_key_at_poll(1, ScriptedKey::break_request());
            (void)p.key_pressed();
            p.read_key();
            std::exit(99);
        },
        testing::ExitedWithCode(255), "^\\^C\n$");
}

// No poll happens before the read, so the break arrives through the wait itself and takes effect
// inside the same read_key call.
TEST(ScreenPlatformDeathTest, ABreakDeliveredWhileWaitingEndsTheProcessToo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RecordingPlatform p(ExitMode::terminate);
            p.set_final_key(ScriptedKey::break_request());
            p.read_key();
            std::exit(99);
        },
        testing::ExitedWithCode(255), "^\\^C\n$");
}

TEST(ScreenPlatformTest, ReadKeyPollsFirstAndWaitsOnlyWhenNothingIsThere)
{
    HookRecorder p;
    p.keys_at_wait = {'w'};
    // The first read finds 'p' after its poll and must not wait; the second finds nothing and gets
    // 'w' from the wait. Clearing the events in between keeps each list to one call.
    p.press('p');
    EXPECT_EQ(p.read_key(), 'p');
    EXPECT_EQ(p.events, (std::vector<std::string>{"poll_input"}));
    p.events.clear();
    EXPECT_EQ(p.read_key(), 'w');
    EXPECT_EQ(p.events, (std::vector<std::string>{"poll_input", "wait_for_input"}));
    p.events.clear();
    EXPECT_FALSE(p.key_pressed());
    EXPECT_EQ(p.events, (std::vector<std::string>{"poll_input"}));
}

TEST(ScreenPlatformTest, OnlyDrawingThatChangesTheScreenRefreshesTheDisplay)
{
    HookRecorder p;
    start(p);
    EXPECT_EQ(p.events, (std::vector<std::string>{"open_display"}));
    // The start clears the screen and refreshes once, so later counts are taken relative to it.
    const int draws_after_start = p.draws;
    EXPECT_EQ(draws_after_start, 1);
    p.events.clear();

    p.put_pixel(640, 10, 3);  // off the screen: nothing to show
    EXPECT_EQ(p.draws, draws_after_start);
    // 0x23 is stored as 3, its low four bits. Setting 3 at the same point next therefore changes
    // nothing and causes no refresh.
    p.put_pixel(639, 10, 0x23);
    EXPECT_EQ(p.draws, draws_after_start + 1);
    p.put_pixel(639, 10, 3);  // same colour on the screen
    EXPECT_EQ(p.draws, draws_after_start + 1);
    EXPECT_TRUE(p.events.empty()) << "drawing opens nothing and polls nothing";
    p.fill_bar(0, 0, 1, 1);  // fill style not set yet: empty pattern, colour 0, no change
    EXPECT_EQ(p.draws, draws_after_start + 1);
    p.draw_text(0, 0, "#");
    EXPECT_EQ(p.draws, draws_after_start + 2);
}

TEST(ScreenPlatformTest, ASecondStartDoesNotOpenTheDisplayAgain)
{
    HookRecorder p;
    start(p);
    start(p);
    EXPECT_EQ(p.events, (std::vector<std::string>{"open_display"}));
}

}  // namespace
}  // namespace pd
