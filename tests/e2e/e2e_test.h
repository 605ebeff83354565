#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "screen_check.h"
#include "x_session.h"

// What the end-to-end tests share: bounds on every wait, a folder per test,
// a fresh X server per test, and the checks on a program's end.
namespace pd::e2e {

inline constexpr milliseconds window_limit{30'000};    // from start to a mapped window
inline constexpr milliseconds picture_limit{120'000};  // from start to the complete picture
inline constexpr milliseconds exit_limit{10'000};      // from the last key to the exit
inline constexpr milliseconds redraw_limit{10'000};    // from a window change to the redrawn picture

// The folder of this test process's test folders under the test temporary folder.
inline std::filesystem::path run_dir()
{
    return std::filesystem::path(testing::TempDir()) / ("pd_e2e_" + std::to_string(::getpid()));
}

// The folder of one test: its programs' output, expected pictures and, when a
// check fails, the last picture of the window.
inline std::filesystem::path work_dir_of(const testing::TestInfo& info)
{
    std::string name = std::string(info.test_suite_name()) + "." + info.name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return run_dir() / name;
}

// A folder of this test's own under the test temporary folder. It stays only
// when the test fails, for the files to tell why.
inline std::filesystem::path make_work_dir()
{
    auto dir = work_dir_of(*testing::UnitTest::GetInstance()->current_test_info());
    std::filesystem::create_directories(dir);
    return dir;
}

// Removes the folder of every test that did not fail, and the process's
// folder once it is empty.
class RemoveWorkDirsOfPassedTests : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override
    {
        if (info.result()->Failed())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(work_dir_of(info), ignored);
    }
    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        std::error_code ignored;
        std::filesystem::remove(run_dir(), ignored);  // only if empty
    }
};

inline const bool work_dirs_of_passed_tests_are_removed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new RemoveWorkDirsOfPassedTests);
    return true;
}();

// An X server of the given size and a session on it.
struct Desktop {
    explicit Desktop(int width = 1024, int height = 768, XSession::Compositing compositing = XSession::Compositing::on)
        : xvfb(width, height), x(xvfb.display_name(), compositing)
    {
    }
    Xvfb xvfb;
    XSession x;
};

// Waits until the window shows expected (outside skip) at a whole scale,
// centred on black; the failure tells what it showed last, and leaves that
// picture in the test's folder as last-window.ppm.
inline testing::AssertionResult shows_eventually(XSession& x, Window window, const Picture& expected,
                                                 milliseconds limit, Area skip = nowhere)
{
    std::string last = "no picture of the window";
    std::optional<Picture> contents;
    const bool shown = eventually(limit, [&] {
        contents = x.capture(window);
        if (!contents)
            return false;
        std::string problem;
        const std::optional<Picture> screen = screen_in_window(*contents, &problem);
        if (!screen) {
            last = problem;
            return false;
        }
        last = difference(expected, *screen, skip);
        return last.empty();
    });
    if (shown)
        return testing::AssertionSuccess();
    if (contents)
        save_picture(*contents, make_work_dir() / "last-window.ppm");
    return testing::AssertionFailure() << "the window did not show the expected picture: " << last;
}

// The program ends by itself within exit_limit with exactly this code and output.
inline void expect_exit(Program& program, int code, const std::string& out, const std::string& err)
{
    const std::optional<Program::Exit> end = program.wait_exit(exit_limit);
    ASSERT_TRUE(end) << "still running " << exit_limit.count() << " ms later";
    EXPECT_TRUE(end->exited) << "ended by signal " << end->code;
    EXPECT_EQ(end->code, code);
    EXPECT_EQ(program.standard_output(), out);
    EXPECT_EQ(program.standard_error(), err);
}

}  // namespace pd::e2e
