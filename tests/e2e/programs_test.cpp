// The six programs as a user meets them: real executables in a window on a
// real (virtual) X server, compared pixel for pixel with the picture that
// sweep-render draws for the same program without a display.

#include <gtest/gtest.h>

#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e_test.h"
#include "platform/framebuffer.h"
#include "sweep/constants.h"
#include "sweep/sweep.h"

namespace pd::e2e {
namespace {

const std::string program_dir = PD_PROGRAM_DIR;
const std::string sweep_render = PD_SWEEP_RENDER;

constexpr Area label_strip{label_left, label_top, label_right, label_bottom};
constexpr std::string_view break_line = "^C\n";

std::string program_path(const std::string& name) { return program_dir + "/" + name; }

// A program's picture as sweep-render draws it: the complete one, or the
// one left when a key is first seen at keyboard poll key_at_poll.
Picture rendered(const std::string& name, const std::filesystem::path& dir, long key_at_poll = 0)
{
    const std::string stem = key_at_poll == 0 ? name : name + "-key-at-" + std::to_string(key_at_poll);
    const std::filesystem::path png = dir / (stem + ".png");
    const auto render_dir = dir / ("render-" + stem);
    std::filesystem::create_directories(render_dir);
    std::vector<std::string> arguments{name, "-o", png.string()};
    if (key_at_poll != 0) {
        arguments.push_back("--key-at-poll");
        arguments.push_back(std::to_string(key_at_poll));
    }
    Program render(sweep_render, arguments, "", render_dir.string());
    const std::optional<Program::Exit> end = render.wait_exit(picture_limit);
    if (!end || !end->exited || end->code != 0)
        throw std::runtime_error("sweep-render " + name + " failed: " + render.standard_error());
    return read_picture(png);
}

/*----------------------------------------------------------------------------
| A whole run: the complete picture, then a key ends the program.
*----------------------------------------------------------------------------*/

struct WholeRunCase {
    const char* program;
    std::vector<std::string_view> final_key;  // a chord of keysym names
};

void PrintTo(const WholeRunCase& c, std::ostream* os) { *os << c.program; }

class WholeRunTest : public testing::TestWithParam<WholeRunCase> { };

TEST_P(WholeRunTest, ShowsTheCompletePictureAndEndsOnAKey)
{
    const WholeRunCase& c = GetParam();
    const auto dir = make_work_dir();
    const Picture expected = rendered(c.program, dir);
    Desktop desktop;
    Program program(program_path(c.program), {}, desktop.xvfb.display_name(), dir.string());

    const std::optional<Window> window = desktop.x.wait_for_window(c.program, window_limit);
    ASSERT_TRUE(window) << "no window titled " << c.program;
    ASSERT_TRUE(shows_eventually(desktop.x, *window, expected, picture_limit));
    ASSERT_FALSE(program.wait_exit(milliseconds(0))) << "ended without a key";

    ASSERT_TRUE(desktop.x.press(*window, c.final_key));
    expect_exit(program, 0, "", "");
}

// Each program ends on a different kind of key: printable, control, shifted,
// function and cursor keys all count as a key.
INSTANTIATE_TEST_SUITE_P(Programs, WholeRunTest,
                         testing::Values(WholeRunCase{"logwide", {"space"}}, WholeRunCase{"logzoom", {"Return"}},
                                         WholeRunCase{"quadwide", {"F1"}}, WholeRunCase{"quadzoom", {"Escape"}},
                                         WholeRunCase{"logfine8", {"Shift_L", "x"}}, WholeRunCase{"logfine16", {"Up"}}),
                         [](const auto& info) { return std::string(info.param.program); });

/*----------------------------------------------------------------------------
| A key during the sweep stops it after that column's label.
*----------------------------------------------------------------------------*/

struct EarlyKeyCase {
    const char* program;
    int rows_per_column;  // keyboard polls per column
};

void PrintTo(const EarlyKeyCase& c, std::ostream* os) { *os << c.program; }

class EarlyKeyTest : public testing::TestWithParam<EarlyKeyCase> { };

// The first column, from the left, where shown falls short of full outside
// the label strip; Framebuffer::width when it falls short nowhere.
int first_unfinished_column(const Picture& full, const Picture& shown)
{
    for (int x = 0; x < shown.width; ++x)
        for (int y = 0; y < shown.height; ++y)
            if (!label_strip.contains(x, y) && shown.at(x, y) != full.at(x, y))
                return x;
    return shown.width;
}

// Runs the program and presses a key as soon as its window is mapped; returns
// the window's last picture, or nothing after a failure already reported.
std::optional<Picture> stopped_early(const EarlyKeyCase& c, const std::filesystem::path& dir)
{
    Desktop desktop;
    Program program(program_path(c.program), {}, desktop.xvfb.display_name(), dir.string());
    // The window's last contents are kept to look at after the program has gone.
    const std::optional<Window> window = desktop.x.wait_for_window(c.program, window_limit);
    EXPECT_TRUE(window) << "no window titled " << c.program;
    if (!window)
        return std::nullopt;
    EXPECT_TRUE(desktop.x.keep_contents(*window));
    EXPECT_TRUE(desktop.x.press(*window, {"a"}));
    expect_exit(program, 0, "", "");
    const std::optional<Picture> last = desktop.x.kept_contents();
    EXPECT_TRUE(last);
    if (!last)
        return std::nullopt;
    std::string problem;
    std::optional<Picture> screen = screen_in_window(*last, &problem);
    EXPECT_TRUE(screen) << problem;
    return screen;
}

TEST_P(EarlyKeyTest, StopsTheSweepAfterThatColumnsLabel)
{
    const EarlyKeyCase& c = GetParam();
    const auto dir = make_work_dir();
    const Picture full = rendered(c.program, dir);

    // The key goes in a few milliseconds into a sweep that takes a few tens
    // of them. On a fast machine it can come too late, after the last column:
    // then the run is repeated, a bounded number of times.
    constexpr int attempts = 5;
    std::optional<Picture> screen;
    int stop = Framebuffer::width;
    for (int attempt = 0; attempt < attempts && stop == Framebuffer::width; ++attempt) {
        screen = stopped_early(c, dir);
        ASSERT_TRUE(screen);
        if (testing::Test::HasFailure())
            return;
        stop = first_unfinished_column(full, *screen);
    }
    save_picture(*screen, dir / "last.ppm");

    // Columns before the stop are complete, the stop column is on its way to
    // its final pixels, the columns after it are blank.
    EXPECT_EQ(not_part_of(full, *screen, label_strip), "");
    ASSERT_LT(stop, screen->width) << "the whole picture was drawn in each of " << attempts << " runs";
    EXPECT_FALSE(has_drawing(*screen, {stop + 1, 0, screen->width - 1, label_top - 1}))
        << "drawing after column " << stop;

    // The label is that column's. Every column of the complete pictures has
    // some drawing, so the sweep stopped in column `stop` or, when the rest of
    // the stop column is blank anyway, in the one before.
    const Picture label = crop(*screen, label_strip);
    const Picture label_here = crop(rendered(c.program, dir, 1L + long{c.rows_per_column} * stop), label_strip);
    if (stop == 0 || difference(label_here, label).empty()) {
        EXPECT_EQ(difference(label_here, label), "") << "label of column " << stop;
    } else {
        const Picture label_before
            = crop(rendered(c.program, dir, 1L + long{c.rows_per_column} * (stop - 1)), label_strip);
        EXPECT_EQ(difference(label_before, label), "") << "label of column " << stop << " or " << stop - 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, EarlyKeyTest,
                         testing::Values(EarlyKeyCase{"logwide", 300}, EarlyKeyCase{"logzoom", 421},
                                         EarlyKeyCase{"quadwide", 461}, EarlyKeyCase{"quadzoom", 421},
                                         EarlyKeyCase{"logfine8", 401}, EarlyKeyCase{"logfine16", 401}),
                         [](const auto& info) { return std::string(info.param.program); });

/*----------------------------------------------------------------------------
| Break requests end the program with "^C" and exit code 255.
*----------------------------------------------------------------------------*/

enum class How { ctrl_c, ctrl_break, close_window, sigint };
enum class When { during_sweep, at_final_wait };

struct BreakCase {
    const char* name;
    const char* program;
    How how;
    When when;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name << " (" << c.program << ")"; }

class BreakTest : public testing::TestWithParam<BreakCase> { };

TEST_P(BreakTest, EndsWithCaretCAndCode255)
{
    const BreakCase& c = GetParam();
    const auto dir = make_work_dir();
    const Picture expected = c.when == When::at_final_wait ? rendered(c.program, dir) : Picture{};
    Desktop desktop;
    Program program(program_path(c.program), {}, desktop.xvfb.display_name(), dir.string());
    const std::optional<Window> window = desktop.x.wait_for_window(c.program, window_limit);
    ASSERT_TRUE(window) << "no window titled " << c.program;
    if (c.when == When::at_final_wait) {
        ASSERT_TRUE(shows_eventually(desktop.x, *window, expected, picture_limit));
    }

    switch (c.how) {
    case How::ctrl_c:
        ASSERT_TRUE(desktop.x.press(*window, {"Control_L", "c"}));
        break;
    case How::ctrl_break:
        ASSERT_TRUE(desktop.x.press(*window, {"Control_L", "Pause"}));
        break;
    case How::close_window:
        desktop.x.close(*window);
        break;
    case How::sigint:
        program.send_signal(SIGINT);
        break;
    }
    expect_exit(program, 255, "", std::string(break_line));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BreakTest,
    testing::Values(BreakCase{"ctrl_c_at_final_wait", "logwide", How::ctrl_c, When::at_final_wait},
                    BreakCase{"ctrl_c_during_sweep", "logfine16", How::ctrl_c, When::during_sweep},
                    BreakCase{"ctrl_break_at_final_wait", "logzoom", How::ctrl_break, When::at_final_wait},
                    BreakCase{"ctrl_break_during_sweep", "quadwide", How::ctrl_break, When::during_sweep},
                    BreakCase{"close_at_final_wait", "quadzoom", How::close_window, When::at_final_wait},
                    BreakCase{"close_during_sweep", "logfine8", How::close_window, When::during_sweep},
                    BreakCase{"sigint_at_final_wait", "logfine8", How::sigint, When::at_final_wait},
                    BreakCase{"sigint_during_sweep", "logwide", How::sigint, When::during_sweep}),
    [](const auto& info) { return std::string(info.param.name); });

// A SIGINT that reaches the program before any of its own code has run (sent
// the moment the process exists, and held pending until then) is a break
// request like any other, not the end of the process by the signal.
class BreakAtStartTest : public testing::TestWithParam<const char*> { };

TEST_P(BreakAtStartTest, SigintSentAtLaunchEndsWithCaretCAndCode255)
{
    const char* name = GetParam();
    const auto dir = make_work_dir();
    Desktop desktop;
    Program program(program_path(name), {}, desktop.xvfb.display_name(), dir.string(), SIGINT);
    expect_exit(program, 255, "", std::string(break_line));
}

INSTANTIATE_TEST_SUITE_P(Programs, BreakAtStartTest, testing::Values("logwide", "logfine16"),
                         [](const auto& info) { return std::string(info.param); });

/*----------------------------------------------------------------------------
| Without a display the program says so and ends with code 1.
*----------------------------------------------------------------------------*/

struct NoDisplayCase {
    const char* name;
    const char* program;
    const char* display;  // "" leaves DISPLAY unset
};

void PrintTo(const NoDisplayCase& c, std::ostream* os)
{
    *os << c.program << " with DISPLAY " << (*c.display == 0 ? "unset" : c.display);
}

class NoDisplayTest : public testing::TestWithParam<NoDisplayCase> { };

TEST_P(NoDisplayTest, PrintsTheGraphicsErrorAndEndsWithCode1)
{
    const NoDisplayCase& c = GetParam();
    const auto dir = make_work_dir();
    Program program(program_path(c.program), {}, c.display, dir.string());
    expect_exit(program, 1, "", "BGI Error: Graphics not initialized (use InitGraph)\n");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, NoDisplayTest,
    testing::Values(NoDisplayCase{"logwide_unset", "logwide", ""}, NoDisplayCase{"logzoom_unset", "logzoom", ""},
                    NoDisplayCase{"quadwide_unset", "quadwide", ""}, NoDisplayCase{"quadzoom_unset", "quadzoom", ""},
                    NoDisplayCase{"logfine8_unset", "logfine8", ""}, NoDisplayCase{"logfine16_unset", "logfine16", ""},
                    NoDisplayCase{"logwide_no_server", "logwide", ":9999"},
                    NoDisplayCase{"logfine16_malformed", "logfine16", "no-such-display"}),
    [](const auto& info) { return std::string(info.param.name); });

/*----------------------------------------------------------------------------
| The window: scale, resizing, hiding and showing keep the picture.
*----------------------------------------------------------------------------*/

// logwide on a fresh desktop, run until its picture is complete.
class CompletedWindowTest : public testing::Test {
protected:
    void start(int desktop_width, int desktop_height, XSession::Compositing compositing = XSession::Compositing::on)
    {
        m_dir = make_work_dir();
        m_expected = rendered("logwide", m_dir);
        m_desktop = std::make_unique<Desktop>(desktop_width, desktop_height, compositing);
        m_program = std::make_unique<Program>(program_path("logwide"), std::vector<std::string>{},
                                              m_desktop->xvfb.display_name(), m_dir.string());
        const std::optional<Window> window = m_desktop->x.wait_for_window("logwide", window_limit);
        ASSERT_TRUE(window) << "no window titled logwide";
        m_window = *window;
        ASSERT_TRUE(shows_eventually(x(), m_window, m_expected, picture_limit));
    }

    // Resizes the window and waits until it shows the picture at its new size.
    void resize_and_check(int width, int height)
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        x().resize(m_window, width, height);
        ASSERT_TRUE(eventually(redraw_limit, [&] {
            const auto contents = x().capture(m_window);
            return contents && contents->width == width && contents->height == height;
        }));
        EXPECT_TRUE(shows_eventually(x(), m_window, m_expected, redraw_limit));
    }

    void end_with_a_key()
    {
        ASSERT_TRUE(x().press(m_window, {"q"}));
        expect_exit(*m_program, 0, "", "");
    }

    XSession& x() { return m_desktop->x; }

    std::filesystem::path m_dir;
    Picture m_expected;
    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<Program> m_program;
    Window m_window = 0;
};

TEST_F(CompletedWindowTest, ResizingKeepsThePictureWholeAndCentred)
{
    ASSERT_NO_FATAL_FAILURE(start(1024, 768));
    const auto first = x().capture(m_window);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 640);  // 1280 x 960 does not fit 1024 x 768
    EXPECT_EQ(first->height, 480);

    // Larger, odd-sized, narrower than the screen, smaller than the screen.
    for (const auto& [width, height] :
         {std::pair{800, 600}, std::pair{901, 487}, std::pair{600, 700}, std::pair{500, 300}, std::pair{640, 480}})
        ASSERT_NO_FATAL_FAILURE(resize_and_check(width, height));
    end_with_a_key();
}

TEST_F(CompletedWindowTest, HidingAndShowingRedrawsThePicture)
{
    // Without compositing a window shown again is blank until it redraws.
    ASSERT_NO_FATAL_FAILURE(start(1024, 768, XSession::Compositing::off));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        x().unmap(m_window);
        ASSERT_TRUE(x().wait_viewable(m_window, false, redraw_limit));
        x().map(m_window);
        ASSERT_TRUE(x().wait_viewable(m_window, true, redraw_limit));
        EXPECT_TRUE(shows_eventually(x(), m_window, m_expected, redraw_limit));
    }
    end_with_a_key();
}

TEST_F(CompletedWindowTest, LargeDesktopShowsThePictureAtTwiceTheSize)
{
    ASSERT_NO_FATAL_FAILURE(start(1600, 1200));
    const auto first = x().capture(m_window);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 1280);
    EXPECT_EQ(first->height, 960);
    ASSERT_NO_FATAL_FAILURE(resize_and_check(1500, 1100));  // still twice, centred
    ASSERT_NO_FATAL_FAILURE(resize_and_check(1000, 800));   // back to once
    end_with_a_key();
}

}  // namespace
}  // namespace pd::e2e
