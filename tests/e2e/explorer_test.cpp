// period-explorer as a user meets it: a real window on a private X server,
// the mouse and the keys through XTEST, the diagram compared pixel for pixel
// with what sweep-render draws for the same view.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_test.h"
#include "explorer/engine.h"
#include "explorer/files.h"
#include "explorer/region.h"
#include "explorer/session.h"
#include "explorer/bindings.h"
#include "explorer/status_line.h"
#include "explorer/window_fit.h"
#include "platform/palette.h"

namespace pd::e2e {
namespace {

using pd::Region;
using pd::Size;

// Both program paths are macros that have to be defined when this file is compiled, each as
// something a std::string can be made from. They are started as separate processes, so the tests
// see only windows, output, files and exit codes.
const std::string explorer_path = PD_EXPLORER;
const std::string sweep_render = PD_SWEEP_RENDER;
constexpr const char* title = "period-explorer";
// The size of the diagram alone, without axes and status area. It has to agree with the "640x480"
// in Explorer::arguments and with the literals derived from it below, such as 307,200 pixels (640
// * 480) and the column width 12.8 / 640.
constexpr Size diagram{640, 480};

// The diagram's first column in a window of the explorer with a diagram
// this wide (the start axis's margin lies to its left).
int diagram_left(Size size = diagram) { return explorer::layout_for(size).left; }
// Also bounds the waits for lines on standard output, because a save or a count is printed only
// after the render it depends on.
constexpr milliseconds render_limit{60'000};  // from a gesture to its finished picture

// A run of sweep-render that must succeed.
void run_sweep_render(const std::vector<std::string>& arguments, const std::filesystem::path& dir)
{
    // Numbers the runs across the whole test process, so two runs given the same dir work in
    // different folders, sweep-render-1 and sweep-render-2 for example.
    static int runs = 0;
    const auto run_dir = dir / ("sweep-render-" + std::to_string(++runs));
    std::filesystem::create_directories(run_dir);
    Program render(sweep_render, arguments, "", run_dir.string());
    const std::optional<Program::Exit> end = render.wait_exit(picture_limit);
    // The order matters: end is empty when the program still runs after picture_limit, and its
    // code is an exit code only when exited is true. A throw ends the calling test at once, where
    // an ASSERT here would only return from this helper and let the caller read a picture that was
    // never written.
    if (!end || !end->exited || end->code != 0)
        throw std::runtime_error("sweep-render failed: " + render.standard_error());
}

// logwide's data region as a region view of this size, as sweep-render draws it.
Picture logwide_region(const std::filesystem::path& dir, Size size = diagram)
{
    // Serves as the --size value and as part of the file name, so a test that asks for 640x480 and
    // then 800x500 gets two files and the second does not replace the first.
    const std::string size_text = std::to_string(size.width) + "x" + std::to_string(size.height);
    const auto png = dir / ("logwide-region-" + size_text + ".png");
    // The bounds are logwide's own, written in decimal: param -5 .. 7.8 and start -1 .. 2. Tests
    // compare the result pixel for pixel with a window opened on the preset, so a change to the
    // preset's region has to be made here too.
    run_sweep_render(
        {"--region", "logistic", "--param=-5:7.8", "--start=-1:2", "--size", size_text, "-o", png.string()}, dir);
    return read_picture(png);
}

// Draws a saved view again, independently of the explorer that saved it, so that the two pictures
// can be compared.
Picture view_picture(const std::filesystem::path& json, const std::filesystem::path& dir)
{
    // The suffix keeps the new file apart from the saved one: period-explorer-0001.json gives
    // period-explorer-0001-by-sweep-render.png, while the explorer's own picture stays in
    // period-explorer-0001.png.
    const auto png = dir / (json.stem().string() + "-by-sweep-render.png");
    run_sweep_render({"--view", json.string(), "-o", png.string()}, dir);
    return read_picture(png);
}

// The region a view file holds.
Region region_of_view(const std::filesystem::path& json)
{
    // An unreadable view ends the test with the reader's own explanation as the exception's text.
    // On success only the region is handed on; the view's size is dropped, so a caller that needs
    // it reads the file itself.
    std::string problem;
    const auto view = explorer::read_view_region(json.string(), &problem);
    if (!view)
        throw std::runtime_error(problem);
    return view->region;
}

// The explorer on logwide in a window whose diagram is 640 x 480, saving
// into its test folder.
struct Explorer {
    // Starts the server, then the program on its display, then waits for the window. The
    // constructor does not report a window that failed to appear: it leaves window empty, so a
    // test has to assert e.window before it uses *e.window or calls shows.
    explicit Explorer(const std::filesystem::path& dir, std::vector<std::string> extra = {},
                      XSession::Compositing compositing = XSession::Compositing::on)
        : desktop(1280, 1024, compositing),
          program(explorer_path, arguments(dir, std::move(extra)), desktop.xvfb.display_name(), dir.string())
    {
        window = desktop.x.wait_for_window(title, window_limit);
    }

    static std::vector<std::string> arguments(const std::filesystem::path& dir, std::vector<std::string> extra)
    {
        std::vector<std::string> all{"--size", "640x480", "--save-dir", dir.string()};
        all.insert(all.end(), extra.begin(), extra.end());
        // The two options and their values make four strings, so a size of 4 means that extra was
        // empty and logwide is opened. A caller that passes extra arguments has to name the preset
        // or view itself, if it wants a particular one.
        if (all.size() == 4)
            all.push_back("logwide");
        return all;
    }

    // The diagram area of the window now: the top left of this size.
    std::optional<Picture> diagram_shown(Size size = diagram)
    {
        // Needs window to be set. No result means "not yet" to the callers, which poll again
        // instead of failing, as right after a resize when the old, smaller window may still be
        // captured.
        const std::optional<Picture> contents = desktop.x.capture(*window);
        if (!contents || contents->width < size.width || contents->height < size.height)
            return std::nullopt;
        const int left = diagram_left(size);
        // The area's right and bottom edges belong to it: a diagram 640 wide covers the columns
        // left to left + 639, and 480 rows are 0 to 479.
        return crop(*contents, {left, 0, left + size.width - 1, size.height - 1});
    }

    // Waits until the diagram area shows expected.
    testing::AssertionResult shows(const Picture& expected, const std::filesystem::path& dir)
    {
        // Holds the reason of the latest comparison, so that a timeout reports how the final
        // picture differed and not just that time ran out.
        std::string last = "no picture of the window";
        std::optional<Picture> shown;
        const bool same = eventually(render_limit, [&] {
            // The size comes from the expected picture, so the same method works after a resize:
            // with an 800 x 500 picture it waits until the window has room for that diagram.
            shown = diagram_shown({expected.width, expected.height});
            if (!shown)
                return false;
            last = difference(expected, *shown);
            return last.empty();
        });
        if (same)
            return testing::AssertionSuccess();
        // The last attempt may have captured nothing, so there may be no picture to save. The file
        // is written only on failure, and the folder of a failed test is kept.
        if (shown)
            save_picture(*shown, dir / "last-diagram.ppm");
        return testing::AssertionFailure() << "the diagram did not show the expected picture: " << last;
    }

    // Waits until standard output has at least n lines; returns them.
    std::vector<std::string> output_lines(std::size_t n)
    {
        // The result of the wait is ignored on purpose: after a timeout the caller gets the lines
        // there are, possibly fewer than n, and has to check the size before indexing. More than n
        // lines can come back as well.
        std::vector<std::string> lines;
        eventually(render_limit, [&] {
            // Each poll splits the whole output again from its beginning, so the lines of the
            // previous poll must go first or they would be counted twice.
            lines.clear();
            std::istringstream out(program.standard_output());
            for (std::string line; std::getline(out, line);)
                lines.push_back(line);
            return lines.size() >= n;
        });
        return lines;
    }

    // The order of these members is part of the design. Members are built in this order and
    // destroyed in reverse, so the X server runs before the program needs its display name and is
    // still there while the program is being ended.
    Desktop desktop;
    Program program;
    std::optional<Window> window;
};

// The picture must first match, then change, then match again, which shows that Backspace undid a
// zoom that really happened.
TEST(Explorer, ShowsLogwide_sRegionAsSweepRenderDrawsItAndBackspaceReturnsToIt)
{
    const auto dir = make_work_dir();
    const Picture first = logwide_region(dir);
    Explorer e(dir);
    ASSERT_TRUE(e.window) << "no window titled " << title;
    ASSERT_TRUE(e.shows(first, dir));

    // Pointer positions count from the window's left edge, so a diagram column needs
    // diagram_left() added. Rows need no offset, because the diagram starts at the window's top.
    ASSERT_TRUE(e.desktop.x.drag(*e.window, 1, diagram_left() + 200, 100, diagram_left() + 420, 300));
    // Without this wait the test could prove nothing: the old picture might still be on screen
    // when shows looks for it, and the last check would pass even if the drag had never zoomed.
    ASSERT_TRUE(eventually(render_limit, [&] {
        const auto shown = e.diagram_shown();
        return shown && !difference(first, *shown).empty();
    })) << "the drag changed nothing";
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"BackSpace"}));
    EXPECT_TRUE(e.shows(first, dir));

    ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
    expect_exit(e.program, 0, "", "");
}

// Follows one zoom through every form it takes: the window, the saved picture, the figure, the
// view file and a separate render from that view file.
TEST(Explorer, ADraggedRectangleIsRenderedAndSavedAsSweepRenderReproducesIt)
{
    const auto dir = make_work_dir();
    const Picture first = logwide_region(dir);
    Explorer e(dir);
    ASSERT_TRUE(e.window);
    ASSERT_TRUE(e.shows(first, dir));

    constexpr int left = 150, top = 60, drag_right = 330, drag_bottom = 200;
    ASSERT_TRUE(e.desktop.x.drag(*e.window, 1, diagram_left() + left, top, diagram_left() + drag_right, drag_bottom));
    // The zoom keeps the diagram's shape: the box the drag stands for.
    const explorer::Pixel corner = explorer::zoom_corner({left, top}, {drag_right, drag_bottom}, diagram);
    // From here on the zoomed box ends at the corner zoom_corner gives, not where the pointer was
    // released, since the box is fitted to the diagram's shape. The bounds checked below use this
    // corner.
    const int right = corner.x;
    const int bottom = corner.y;
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"s"}));  // saves once the render is complete
    const std::vector<std::string> lines = e.output_lines(2);
    ASSERT_EQ(lines.size(), 2u) << e.program.standard_output();
    const std::filesystem::path png = lines[0];
    const std::filesystem::path json = lines[1];
    // The folder is new and holds no earlier save, so numbering starts at 0001. The lines come in
    // a fixed order, the picture's path and then the view's; the figure gets no line of its own.
    EXPECT_EQ(png, dir / "period-explorer-0001.png");
    EXPECT_EQ(json, dir / "period-explorer-0001.json");
    // The annotated figure beside them, its texts as text.
    std::ifstream figure(dir / "period-explorer-0001.svg");
    // The extra parentheses around the first iterator keep this a variable. Without them the line
    // would declare a function named svg.
    const std::string svg((std::istreambuf_iterator<char>(figure)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find(">logistic map, param "), std::string::npos);
    EXPECT_NE(svg.find(">param</text>"), std::string::npos);

    const Picture saved = read_picture(png);
    EXPECT_EQ(saved.width, diagram.width);
    EXPECT_EQ(saved.height, diagram.height);
    // Compared with the saved file and not with a fresh render, so window and file are tied
    // together here, and file and sweep-render in the next check.
    EXPECT_TRUE(e.shows(saved, dir)) << "the window shows the saved picture";
    EXPECT_EQ(difference(view_picture(json, dir), saved), "") << "sweep-render --view reproduces it";

    // The saved region lies inside what the rectangle's pixels showed: from
    // the param one column left of it to one column right, likewise in start.
    const Region& logwide = explorer::presets()[0].region;
    const Region zoomed = region_of_view(json);
    // One column is about 12.8 / 640 = 0.02 of param, so the low bound may lie at most about 0.02
    // below what column 150 showed. The checks allow this slack because the region's edges need
    // not fall exactly on a pixel's value.
    EXPECT_TRUE(compare(zoomed.param_low, explorer::param_at(logwide, diagram, left - 1)) > 0);
    EXPECT_TRUE(compare(zoomed.param_high, explorer::param_at(logwide, diagram, right + 1)) < 0);
    // Rows count downwards while start grows upwards, so the low start is held against the row
    // below the box and the high start against the row above it.
    EXPECT_TRUE(compare(zoomed.start_low, explorer::start_at(logwide, diagram, bottom + 1)) > 0);
    EXPECT_TRUE(compare(zoomed.start_high, explorer::start_at(logwide, diagram, top - 1)) < 0);
    EXPECT_EQ(zoomed.iterations, logwide.iterations);

    // With no drag in progress and no panel open, Escape quits. The exit check then also proves
    // that the two saved paths were all that was printed.
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"Escape"}));
    expect_exit(e.program, 0, lines[0] + "\n" + lines[1] + "\n", "");
}

// The wheel, the arrows and the iteration keys move the region exactly as
// the explorer's arithmetic says; the saved view holds the words.
struct GestureCase {
    const char* name;
    // Acts on the real window; expected is the same movement as a pure function of the starting
    // region. The two must describe the same pixels, the gesture with diagram_left() added to each
    // column and the function without it.
    std::function<void(XSession&, Window)> gesture;
    std::function<Region(const Region&)> expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. The functions
// inside a case have no readable form, so the name stands for the whole.
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

class ExplorerGesture : public testing::TestWithParam<GestureCase> { };

// Runs one gesture, saves, and compares the region in the view file with the one computed from
// logwide's preset, which is the region the explorer opened on.
TEST_P(ExplorerGesture, MovesTheRegionAsComputedInReal48)
{
    const GestureCase& c = GetParam();
    const auto dir = make_work_dir();
    const Picture first = logwide_region(dir);
    Explorer e(dir);
    ASSERT_TRUE(e.window);
    ASSERT_TRUE(e.shows(first, dir));
    c.gesture(e.desktop.x, *e.window);
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"s"}));
    const std::vector<std::string> lines = e.output_lines(2);
    ASSERT_EQ(lines.size(), 2u) << e.program.standard_output();
    const Region saved = region_of_view(lines[1]);
    const Region wanted = c.expected(explorer::presets()[0].region);
    // Compares the regions themselves and not their decimal texts; the texts are only built for
    // the message. A region one rounding step away would still look right on screen, so the
    // picture check alone would be weaker.
    EXPECT_TRUE(same_region(saved, wanted))
        << "saved param " << to_string(saved.param_low) << " .. " << to_string(saved.param_high) << ", start "
        << to_string(saved.start_low) << " .. " << to_string(saved.start_high) << ", iterations " << saved.iterations;
    EXPECT_EQ(difference(view_picture(lines[1], dir), read_picture(lines[0])), "");
    // Ends through the window's close request instead of a key, and still has to give exit code 0.
    e.desktop.x.close(*e.window);
    expect_exit(e.program, 0, lines[0] + "\n" + lines[1] + "\n", "");
}

// The last argument names each test after its case, such as
// Gestures/ExplorerGesture.MovesTheRegionAsComputedInReal48/WheelUp, so the names must be unique
// and made of letters, digits or underscores. work_dir_of replaces the slash in the part it uses
// as a folder name.
INSTANTIATE_TEST_SUITE_P(
    Gestures, ExplorerGesture,
    testing::Values(
        GestureCase{"WheelUp", [](XSession& x, Window w) { x.wheel(w, diagram_left() + 100, 300, true); },
                    [](const Region& r) {
                        return explorer::zoomed_in_at(r, diagram, {100, 300});
                    }},
        GestureCase{
            "WheelUpThenDown",
            [](XSession& x, Window w) {
                x.wheel(w, diagram_left() + 500, 40, true);
                x.wheel(w, diagram_left() + 10, 470, false);
            },
            [](const Region& r) {
                // Reads from the inside out: first the zoom in at (500, 40), then the zoom out at
                // (10, 470). The points differ, so the two steps do not simply cancel and the
                // result depends on both positions being used.
                return explorer::zoomed_out_at(explorer::zoomed_in_at(r, diagram, {500, 40}), diagram, {10, 470});
            }},
        GestureCase{"ArrowsLeftAndUp",
                    [](XSession& x, Window w) {
                        x.press(w, {"Left"});
                        x.press(w, {"Up"});
                    },
                    [](const Region& r) {
                        return explorer::panned(explorer::panned(r, explorer::Direction::left),
                                                explorer::Direction::up);
                    }},
        GestureCase{"RightDrag",
                    [](XSession& x, Window w) { x.drag(w, 3, diagram_left() + 300, 200, diagram_left() + 340, 180); },
                    [](const Region& r) { return explorer::dragged(r, diagram, 40, -20); }},
        // logfine8 has no divergence test; i gives it one, in the default colour.
        GestureCase{"IterationsAndDivergence",
                    [](XSession& x, Window w) {
                        // Key 5 opens the fifth preset, presets()[4], which runs 8 iterations. Two
                        // plus and one minus then give 8 + 1 + 1 - 1 = 9, the count expected
                        // below.
                        x.press(w, {"5"});
                        x.press(w, {"plus"});
                        x.press(w, {"plus"});
                        x.press(w, {"minus"});
                        x.press(w, {"i"});
                    },
                    [](const Region&) {
                        // The starting region is ignored because key 5 replaces it completely; the
                        // expected region is built from the preset instead.
                        Region next = explorer::presets()[4].region;
                        next.iterations = 9;
                        next.divergence_colour = explorer::default_divergence_colour;
                        return next;
                    }},
        GestureCase{"PresetThenHome",
                    [](XSession& x, Window w) {
                        // The wheel moves the view away from the preset so that Home has something
                        // to undo. Home must return to the preset opened last, not to the logwide
                        // region the explorer started on.
                        x.press(w, {"5"});
                        x.wheel(w, diagram_left() + 320, 240, true);
                        x.press(w, {"Home"});
                    },
                    [](const Region&) { return explorer::presets()[4].region; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Recomputes the comparison inside the test and holds it against both the printed count and the
// pixels of the overlay, then repeats the count for MPFR.
TEST(Explorer, DoubleOverlayMarksAndCountsThePixelsWhereDoubleDiffersAndMpfrCounts)
{
    const auto dir = make_work_dir();
    Explorer e(dir);
    ASSERT_TRUE(e.window);
    // Twice as close around param 1.74: there the row whose start is
    // nominally 0 holds a small positive value in Real48, and its crossings
    // are searched, where double's start row differs.
    ASSERT_TRUE(e.desktop.x.wheel(*e.window, diagram_left() + 337, 250, true));
    // Saving comes before the overlay for two reasons: the view file gives the test the exact
    // region to recompute, and the saved picture is the undimmed one that the overlay is checked
    // against. It also fixes the order of the output lines used by index below.
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"s"}));
    const std::vector<std::string> saved = e.output_lines(2);
    ASSERT_EQ(saved.size(), 2u) << e.program.standard_output();
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"d"}));
    const std::vector<std::string> lines = e.output_lines(3);
    ASSERT_EQ(lines.size(), 3u) << e.program.standard_output();

    // What the same view gives in double, computed here through the same renderer.
    std::string problem;
    const auto view = explorer::read_view_region(saved[1], &problem);
    ASSERT_TRUE(view) << problem;
    explorer::Picture exact(view->region, view->size, explorer::NumberType::real48);
    explorer::Picture peer(view->region, view->size, explorer::NumberType::binary64);
    explorer::render_picture(exact, 0);
    explorer::render_picture(peer, 0);
    ASSERT_TRUE(exact.finished() && peer.finished());
    std::uint64_t differing = 0;
    for (std::size_t i = 0; i < exact.pixels().size(); ++i)
        differing += exact.pixels()[i] != peer.pixels()[i] ? 1 : 0;
    // If nothing differed, the count would be 0, no pixel would be marked, and the checks below
    // would pass without having tested a mark.
    EXPECT_GT(differing, 0u) << "a view where the two agree shows no overlay";
    EXPECT_EQ(lines[2], "double differs in " + explorer::with_thousands(differing) + " of 307,200 pixels");

    // The overlay: a 3 x 3 mark in the highlight colour around each of
    // exactly those pixels, the rest the saved picture dimmed to half.
    const Picture picture = read_picture(saved[0]);
    const int width = static_cast<int>(view->size.width);
    const int height = static_cast<int>(view->size.height);
    // Pixels are stored row by row, so at width 640 the pixel (3, 2) has index 2 * 640 + 3 = 1283.
    // The captured picture is compared at the same coordinates.
    const auto differs_at = [&](int x, int y) {
        const std::size_t i
            = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        return exact.pixels()[i] != peer.pixels()[i];
    };
    // Holds every pixel that some mark covers, not only the differing ones, since a mark reaches
    // one pixel to each side and marks can overlap.
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // The limits cut a mark off at the picture's edges: a differing pixel at (0, 0) marks only the
    // four pixels from (0, 0) to (1, 1).
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (differs_at(x, y))
                for (int v = std::max(0, y - 1); v <= std::min(height - 1, y + 1); ++v)
                    for (int u = std::max(0, x - 1); u <= std::min(width - 1, x + 1); ++u)
                        marked[static_cast<std::size_t>(v) * static_cast<std::size_t>(width)
                               + static_cast<std::size_t>(u)]
                            = 1;
    std::optional<Picture> shown;
    std::uint64_t highlighted = 0;
    std::string other;
    eventually(render_limit, [&] {
        shown = e.diagram_shown();
        if (!shown)
            return false;
        // Both results start afresh with each capture. A half-drawn overlay seen by an earlier
        // poll would otherwise leave its count or its stray pixel behind and the wait could never
        // succeed.
        highlighted = 0;
        other.clear();
        for (int y = 0; y < shown->height; ++y)
            for (int x = 0; x < shown->width; ++x) {
                const bool mark = marked[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)
                                         + static_cast<std::size_t>(x)]
                    != 0;
                // Halves all three channels at once. The shift moves the lowest bit of one channel
                // into the top of the next, and the mask removes it: 0x00FF01 shifts to 0x007F80
                // and becomes 0x007F00, so green 255 gives 127 and blue 1 gives 0.
                const std::uint32_t dimmed = (picture.at(x, y) >> 1) & 0x7F7F7Fu;
                // A highlighted pixel counts only if it differs itself; its neighbours in the mark
                // merely have to have the colour. A marked pixel in another colour, or an unmarked
                // one that is not the dimmed picture, goes into other, which keeps the last one
                // found.
                if (mark && shown->at(x, y) == explorer::highlight_colour)
                    highlighted += differs_at(x, y) ? 1 : 0;
                else if (mark || shown->at(x, y) != dimmed)
                    other = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        return highlighted == differing && other.empty();
    });
    EXPECT_EQ(highlighted, differing);
    EXPECT_EQ(other, "") << "is neither the picture's nor marked";
    if (const auto contents = e.desktop.x.capture(*e.window))
        save_picture_png(*contents, dir / "window-with-double-overlay.png");

    // m compares with MPFR at 53 bits instead, through the same sweep.
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"m"}));
    // The earlier three lines stay in the output, so the new count is the fourth. The exit check
    // at the end relies on the same order.
    const std::vector<std::string> with_mpfr = e.output_lines(4);
    ASSERT_EQ(with_mpfr.size(), 4u) << e.program.standard_output();
    explorer::Picture mpfr(view->region, view->size, explorer::NumberType::mpfr53);
    explorer::render_picture(mpfr, 0);
    ASSERT_TRUE(mpfr.finished()) << mpfr.error();
    std::uint64_t mpfr_differing = 0;
    for (std::size_t i = 0; i < exact.pixels().size(); ++i)
        mpfr_differing += exact.pixels()[i] != mpfr.pixels()[i] ? 1 : 0;
    EXPECT_EQ(with_mpfr[3], "MPFR 53 differs in " + explorer::with_thousands(mpfr_differing) + " of 307,200 pixels");

    ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
    expect_exit(e.program, 0, saved[0] + "\n" + saved[1] + "\n" + lines[2] + "\n" + with_mpfr[3] + "\n", "");
}

TEST(Explorer, AResizedWindowRendersTheRegionAtItsNewSize)
{
    const auto dir = make_work_dir();
    Explorer e(dir);
    ASSERT_TRUE(e.window);
    ASSERT_TRUE(e.shows(logwide_region(dir), dir));
    const Size larger{800, 500};
    // The window has to be larger than the diagram by its axes and status area, so the resize asks
    // for the outer size that leaves 800 x 500 for the diagram.
    const Size window = explorer::window_for(larger);
    e.desktop.x.resize(*e.window, window.width, window.height);
    EXPECT_TRUE(e.shows(logwide_region(dir, larger), dir));
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
    expect_exit(e.program, 0, "", "");
}

// Without compositing the server keeps nothing of a hidden window: the
// explorer must draw it again when it is shown.
TEST(Explorer, AHiddenWindowIsDrawnAgainWhenShown)
{
    const auto dir = make_work_dir();
    const Picture first = logwide_region(dir);
    Explorer e(dir, {}, XSession::Compositing::off);
    ASSERT_TRUE(e.window);
    ASSERT_TRUE(e.shows(first, dir));
    e.desktop.x.unmap(*e.window);
    // Waiting until the window is really hidden matters: mapping it again too early could leave
    // its old contents on screen, and the last check would pass without a redraw.
    ASSERT_TRUE(e.desktop.x.wait_viewable(*e.window, false, redraw_limit));
    e.desktop.x.map(*e.window);
    ASSERT_TRUE(e.desktop.x.wait_viewable(*e.window, true, redraw_limit));
    EXPECT_TRUE(e.shows(first, dir));
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
    expect_exit(e.program, 0, "", "");
}

TEST(Explorer, SavesNeverOverwrite)
{
    const auto dir = make_work_dir();
    {
        // The temporary stream is destroyed at the end of the statement, which closes the file, so
        // the name is taken and its text written before the explorer starts. The text is no
        // picture, which makes any overwriting plain to see.
        std::ofstream(dir / "period-explorer-0001.png") << "an earlier picture";
    }
    Explorer e(dir);
    ASSERT_TRUE(e.window);
    // The two presses follow each other without a wait between them, so the explorer has to keep
    // both and give each its own number.
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"s"}));
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"s"}));
    const std::vector<std::string> lines = e.output_lines(4);
    ASSERT_EQ(lines.size(), 4u) << e.program.standard_output();
    // 0001 is taken, so the saves get 0002 and 0003. The pictures and views of one save share a
    // number, although only the .png of 0001 existed.
    EXPECT_EQ(lines[0], (dir / "period-explorer-0002.png").string());
    EXPECT_EQ(lines[1], (dir / "period-explorer-0002.json").string());
    EXPECT_EQ(lines[2], (dir / "period-explorer-0003.png").string());
    EXPECT_EQ(lines[3], (dir / "period-explorer-0003.json").string());
    std::ifstream earlier(dir / "period-explorer-0001.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an earlier picture");
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
    expect_exit(e.program, 0, lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n", "");
}

// Every way out ends with 0 and prints nothing.
class ExplorerQuit : public testing::TestWithParam<const char*> { };

TEST_P(ExplorerQuit, EndsWithZero)
{
    // A std::string makes the comparison with "close" look at the characters; comparing the
    // parameter's pointer would not.
    const std::string how = GetParam();
    const auto dir = make_work_dir();
    Explorer e(dir);
    ASSERT_TRUE(e.window);
    // "close" stands for the window's close request. Any other parameter is passed on as the name
    // of a key, so a new key needs only a new value in the list below.
    if (how == "close")
        e.desktop.x.close(*e.window);
    else
        ASSERT_TRUE(e.desktop.x.press(*e.window, {how}));
    expect_exit(e.program, 0, "", "");
}

INSTANTIATE_TEST_SUITE_P(Ways, ExplorerQuit, testing::Values("q", "Escape", "close"),
                         [](const auto& info) { return std::string(info.param); });

// A bad command line is one line and exit code 2, before any window.
TEST(Explorer, ABadCommandLineIsOneLineAndExitCodeTwo)
{
    const auto dir = make_work_dir();
    // Well-formed JSON that names a map and nothing else, so the failure comes from its contents
    // and not from its syntax. The plain file beside it serves as a --save-dir that exists but is
    // no folder.
    std::ofstream(dir / "bad.json") << R"({"map": "logistic"})";
    std::ofstream(dir / "plain") << "not a folder";
    struct Case {
        std::vector<std::string> arguments;
        // The message without the "period-explorer: " prefix and the newline, which the loop adds.
        std::string line;
    };
    // The texts are compared whole. The first spells out the preset names in table order, so
    // renaming, adding or reordering presets changes it. The --save case shows that a shortened
    // option is rejected with a hint and not taken for --save-dir.
    const Case cases[] = {
        {{"logwider"},
         "logwider: no such file, and no preset (logwide, logzoom, quadwide, quadzoom, logfine8, logfine16); did you "
         "mean logwide?"},
        {{"--size", "0x480"}, "--size wants WxH with each side 1..16384, not '0x480'"},
        {{"--size", "640"}, "--size wants WxH with each side 1..16384, not '640'"},
        {{"--save-dir", (dir / "plain").string()},
         "--save-dir: cannot write into " + (dir / "plain").string() + ": it is not a directory"},
        {{"--threads", "0"}, "--threads '0': expected a whole number from 1 to 1024"},
        {{"logwide", "logzoom"}, "unexpected argument logzoom (see --help)"},
        {{"--threds", "4"}, "unknown option --threds; did you mean --threads? (see --help)"},
        {{"--save", "d"}, "unknown option --save; did you mean --save-dir? (see --help)"},
    };
    for (const Case& c : cases) {
        // The display name is empty, so no window could be opened. Exit code 2 instead of 1
        // therefore shows that the arguments are checked before the display is.
        Program program(explorer_path, c.arguments, "", dir.string());
        expect_exit(program, 2, "", "period-explorer: " + c.line + "\n");
    }
    // Kept out of the table because only the beginning of its line is fixed here, the program's
    // name and the file's path; the reader's explanation after that may be worded freely.
    Program bad_view(explorer_path, {(dir / "bad.json").string()}, "", dir.string());
    const auto end = bad_view.wait_exit(exit_limit);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 2);
    EXPECT_TRUE(bad_view.standard_error().starts_with("period-explorer: " + (dir / "bad.json").string() + ": "))
        << bad_view.standard_error();
}

// A saved view opens at its size and shows the saved picture again.
TEST(Explorer, OpensASavedViewAsItWasSaved)
{
    const auto dir = make_work_dir();
    // Declared outside the block below because the paths outlive the first explorer. The block's
    // end stops that explorer and its server before the second pair starts.
    std::vector<std::string> lines;
    {
        Explorer e(dir);
        ASSERT_TRUE(e.window);
        ASSERT_TRUE(e.desktop.x.drag(*e.window, 1, diagram_left() + 40, 300, diagram_left() + 240, 420));
        ASSERT_TRUE(e.desktop.x.press(*e.window, {"s"}));
        lines = e.output_lines(2);
        ASSERT_EQ(lines.size(), 2u) << e.program.standard_output();
        ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
        expect_exit(e.program, 0, lines[0] + "\n" + lines[1] + "\n", "");
    }
    Desktop desktop(1280, 1024);
    // Only the view file is passed, with no --size, so a diagram of the right size can only come
    // from the file.
    Program reopened(explorer_path, {lines[1]}, desktop.xvfb.display_name(), dir.string());
    const std::optional<Window> window = desktop.x.wait_for_window(title, window_limit);
    ASSERT_TRUE(window);
    const Picture saved = read_picture(lines[0]);
    std::string last;
    // The same wait as Explorer::shows, written out because this program was not started through
    // that type. The left margin is worked out from the saved picture's size.
    EXPECT_TRUE(eventually(render_limit, [&] {
        const std::optional<Picture> contents = desktop.x.capture(*window);
        if (!contents || contents->width < saved.width || contents->height < saved.height)
            return false;
        const int left = diagram_left({saved.width, saved.height});
        last = difference(saved, crop(*contents, {left, 0, left + saved.width - 1, saved.height - 1}));
        return last.empty();
    })) << last;
    ASSERT_TRUE(desktop.x.press(*window, {"q"}));
    expect_exit(reopened, 0, "", "");
}

// The explorer in a window on a desktop of its own size, with the given
// arguments as they are, started in the test's folder.
struct Opened {
    // Unlike Explorer, this adds no --size, --save-dir or preset, so the defaults are tested too.
    // As there, window stays empty when none appears within window_limit.
    Opened(const std::filesystem::path& dir, Size desktop_size, const std::vector<std::string>& arguments)
        : desktop(desktop_size.width, desktop_size.height),
          program(explorer_path, arguments, desktop.xvfb.display_name(), dir.string())
    {
        window = desktop.x.wait_for_window(title, window_limit);
    }
    Desktop desktop;
    Program program;
    std::optional<Window> window;
};

// The three examples of the README, as written there (the view file made
// by the README's own sweep-render line), and a save folder that is not
// there yet, made as the explorer starts.
TEST(Explorer, TheReadmesExamplesRunAsWritten)
{
    const auto dir = make_work_dir();
    std::filesystem::create_directories(dir / "out");
    // Has to run before the loop, since two of the examples open out/quad.json.
    run_sweep_render({"--region", "quadratic", "--param=-2:0.25", "--start=-2:2", "--size", "1920x1080", "--save-view",
                      (dir / "out/quad.json").string(), "-o", (dir / "out/quad.png").string()},
                     dir);
    // The paths are relative as in the README and work because the program is started in the
    // test's folder. The empty list is the explorer with no arguments at all.
    const std::vector<std::vector<std::string>> examples{
        {},
        {"logfine16", "--size", "1920x1080"},
        {"out/quad.json", "--save-dir", "out/", "--threads", "8"},
        {"out/quad.json", "--save-dir", "shots/"},
    };
    for (const auto& arguments : examples) {
        // The check for an empty list comes first because arguments[0] does not exist there.
        // Otherwise the label joins the first and last argument, which tells the two quad.json
        // examples apart.
        SCOPED_TRACE(arguments.empty() ? "no arguments" : arguments[0] + " " + arguments.back());
        Opened e(dir, {1920, 1080}, arguments);
        ASSERT_TRUE(e.window) << e.program.standard_error();
        const std::optional<Picture> contents = e.desktop.x.capture(*e.window);
        ASSERT_TRUE(contents);
        EXPECT_LE(contents->width, 1920);
        EXPECT_LE(contents->height, 1080);
        ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
        // Standard output is not checked, so expect_exit does not fit here: a --size as large as
        // the desktop makes the explorer print that it shrank the diagram. Only the exit code and
        // an empty standard error are required.
        const auto end = e.program.wait_exit(exit_limit);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->code, 0) << e.program.standard_error();
        EXPECT_EQ(e.program.standard_error(), "");
    }
    // Nothing was saved in any example, so the folder can only have been made at the start of the
    // last one.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "shots"));
}

// The window, its status area included, fits the desktop: with no --size
// the diagram takes what there is; a --size too large is shrunk and said so.
TEST(Explorer, TheWindowFitsTheDesktop)
{
    const auto dir = make_work_dir();
    const struct {
        Size desktop;
        std::vector<std::string> arguments;
        // The whole standard output expected: nothing when the explorer chose the size itself, one
        // line when it had to shrink the size asked for. The shrunk diagrams keep nearly the 16:9
        // shape, 1310 / 736 and 906 / 509 both being about 1.78.
        std::string out;
    } cases[] = {
        {{1920, 1080}, {}, ""},
        {{1024, 768}, {}, ""},
        {{1920, 1080},
         {"--size", "1920x1080"},
         "--size 1920x1080 does not fit the desktop's 1920x1080 with its axes and status area: the diagram is "
         "1310x736\n"},
        {{1024, 768},
         {"--size", "1920x1080"},
         "--size 1920x1080 does not fit the desktop's 1024x768 with its axes and status area: the diagram is "
         "906x509\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktop.width) + "x" + std::to_string(c.desktop.height)
                     + (c.arguments.empty() ? "" : " --size"));
        Opened e(dir, c.desktop, c.arguments);
        ASSERT_TRUE(e.window);
        // The requested size is fixed at 1920 x 1080 for every case that has arguments, so a case
        // with another --size would need its size stored beside them.
        const explorer::DiagramFit fit = explorer::fit_diagram(
            c.desktop, c.arguments.empty() ? std::nullopt : std::optional(Size{1920, 1080}), false);
        std::optional<Picture> contents;
        const Size window = explorer::window_for(fit.diagram);
        // Waits on the width alone; the height is then checked once on the same capture, where a
        // wrong value gives a clear message instead of a timeout.
        eventually(redraw_limit, [&] {
            contents = e.desktop.x.capture(*e.window);
            return contents && contents->width == window.width;
        });
        ASSERT_TRUE(contents);
        EXPECT_EQ(contents->width, window.width);
        EXPECT_EQ(contents->height, window.height);
        EXPECT_LE(contents->width, c.desktop.width);
        EXPECT_LE(contents->height, c.desktop.height);
        ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
        // Shrinking is a notice and not an error: it goes to standard output, and the exit code
        // stays 0.
        expect_exit(e.program, 0, c.out, "");
    }
}

// Turning the divergence test off on logwide's region keeps a picture: the
// orbits that leave Real48's range marked, the rest as sweep-render draws it.
TEST(Explorer, DivergenceOffMarksTheOverflowedOrbits)
{
    const auto dir = make_work_dir();
    const auto png = dir / "overflow-marked.png";
    run_sweep_render({"--region", "logistic", "--param=-5:7.8", "--start=-1:2", "--size", "640x480", "--divergence",
                      "off", "--overflow", "mark", "-o", png.string()},
                     dir);
    const Picture expected = read_picture(png);
    std::uint64_t marked = 0;
    for (const std::uint32_t p : expected.pixels)
        marked += p == explorer::rgb_of(overflow_colour) ? 1 : 0;
    // Makes sure the region really has overflowing orbits. Without such pixels the comparison
    // below would say nothing about marking them.
    ASSERT_GT(marked, 0u);
    Explorer e(dir);
    ASSERT_TRUE(e.window);
    ASSERT_TRUE(e.shows(logwide_region(dir), dir));
    // logwide starts with its divergence test on, so i turns it off here, the opposite of its
    // effect on logfine8 in the gesture cases.
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"i"}));
    EXPECT_TRUE(e.shows(expected, dir));
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
    expect_exit(e.program, 0, "", "");
}

// h shows the table of keys over the diagram; the next key takes it away.
TEST(Explorer, HShowsTheHelpUntilTheNextKey)
{
    const auto dir = make_work_dir();
    const Picture first = logwide_region(dir);
    Explorer e(dir);
    ASSERT_TRUE(e.window);
    ASSERT_TRUE(e.shows(first, dir));
    for (const std::string_view key : {"h", "F1"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(e.desktop.x.press(*e.window, {key}));
        // The panel: the table's lines in white on the darkened picture.
        const int lines = static_cast<int>(explorer::key_help_lines().size());
        // Covers the columns 8 to 487 (60 * 8 = 480 of them), with the right and bottom limits
        // left out by the loops. The height follows the number of help lines, so a longer key
        // table widens the search by itself.
        const Area panel{8, 10, 8 + 60 * 8, 10 + lines * explorer::status_line_pitch};
        std::uint64_t white = 0;
        eventually(redraw_limit, [&] {
            const std::optional<Picture> shown = e.diagram_shown();
            if (!shown)
                return false;
            white = 0;
            for (int y = panel.top; y < panel.bottom; ++y)
                for (int x = panel.left; x < panel.right; ++x)
                    white += shown->at(x, y) == 0xFFFFFF ? 1 : 0;
            // A lower limit and not an exact count, so the check does not depend on the exact
            // words of the help.
            return white > 2000;
        });
        EXPECT_GT(white, 2000u);
        // The picture must come back unchanged, so the key that closes the help is not also acted
        // on. It also gives the second round, for F1, the same starting point as the first.
        ASSERT_TRUE(e.desktop.x.press(*e.window, {"x"}));
        EXPECT_TRUE(e.shows(first, dir));
    }
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
    expect_exit(e.program, 0, "", "");
}

// d, then n: the view zoomed x8 around the first pixel where double
// differs; saved, it draws again as sweep-render --view draws it.
TEST(Explorer, ASavedViewAfterNReproducesWithSweepRender)
{
    const auto dir = make_work_dir();
    Explorer e(dir);
    ASSERT_TRUE(e.window);
    ASSERT_TRUE(e.shows(logwide_region(dir), dir));
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"d"}));
    // The count is printed when the comparison is done, and n needs its result to find a differing
    // pixel, so the test waits for this line before pressing n.
    ASSERT_EQ(e.output_lines(1).size(), 1u) << e.program.standard_output();
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"n"}));
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"s"}));
    const std::vector<std::string> lines = e.output_lines(4);  // the count, the saved pair, the new count
    ASSERT_GE(lines.size(), 3u) << e.program.standard_output();
    const std::filesystem::path png = lines[1];
    const std::filesystem::path json = lines[2];
    // Guards the fixed indices above: if some other line came in between, the test would stop here
    // with the whole output instead of comparing the wrong files.
    ASSERT_EQ(json.extension(), ".json") << e.program.standard_output();
    const Picture saved = read_picture(png);
    EXPECT_EQ(difference(view_picture(json, dir), saved), "");
    // An eighth of logwide's param range, 12.8 / 8, within a step.
    const Region r = region_of_view(json);
    // The subtraction is done in Real48 and only the result is turned into a double. That is exact
    // enough here, since the width may lie anywhere from 1.58 to 1.62.
    const double width = std::stod(to_decimal_string(subtract(r.param_high, r.param_low)));
    EXPECT_NEAR(width, 1.6, 12.8 / 640);
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
    const auto end = e.program.wait_exit(exit_limit);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
}

// d, then n: the explorer lands on a pixel where double's own picture
// differs, crosshairs it and opens its explanation with a cause; sweep-render
// --orbit --at on the saved view explains the same pixel the same way, and
// both pictures there have the colours it names.
TEST(Explorer, NLandsOnADifferingPixelAndExplainsItsCause)
{
    const auto dir = make_work_dir();
    Explorer e(dir);
    ASSERT_TRUE(e.window);
    ASSERT_TRUE(e.shows(logwide_region(dir), dir));
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"d"}));
    ASSERT_EQ(e.output_lines(1).size(), 1u) << e.program.standard_output();
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"n"}));
    // "n: differing pixel X, Y, cause C at k = K (--at P:S)"
    std::string landing;
    // Looks for the line by its beginning and not by its position, because count lines appear in
    // the same output. If several match, the last one is kept.
    eventually(render_limit, [&] {
        std::istringstream out(e.program.standard_output());
        for (std::string line; std::getline(out, line);)
            if (line.starts_with("n: differing pixel "))
                landing = line;
        return !landing.empty();
    });
    ASSERT_FALSE(landing.empty()) << e.program.standard_output();
    int x = -1, y = -1;
    char cause[16] = {};
    char at[128] = {};
    // %15s leaves room for the terminating NUL in the 16 characters of cause and stops at the next
    // space, so the "at k = ..." after it is not read.
    ASSERT_EQ(std::sscanf(landing.c_str(), "n: differing pixel %d, %d, cause %15s", &x, &y, cause), 3) << landing;
    const std::size_t at_from = landing.find("(--at ");
    ASSERT_NE(at_from, std::string::npos) << landing;
    // Reads up to the closing parenthesis, at most 127 characters plus the NUL. The text is later
    // handed to --at exactly as printed, so nothing is lost by converting it to a number and back.
    ASSERT_EQ(std::sscanf(landing.c_str() + at_from, "(--at %127[^)])", at), 1) << landing;
    EXPECT_NE(std::string(cause), "none") << landing;
    // Checked before x and y are used to read pixels from the saved picture further down.
    ASSERT_TRUE(x >= 0 && x < diagram.width && y >= 0 && y < diagram.height) << landing;

    // The window: the crosshair's arms around the pixel in the marks'
    // colour, and the panel's white text over the dimmed picture.
    std::optional<Picture> shown;
    // Points outside the picture count as marked, so a pixel near an edge can pass although its
    // arms are cut off: for x = 5, the left arm's point at distance 6 would be column -1.
    const auto marked = [](const Picture& p, int u, int v) {
        return u < 0 || v < 0 || u >= p.width || v >= p.height || p.at(u, v) == explorer::highlight_colour;
    };
    const bool crosshair = eventually(redraw_limit, [&] {
        shown = e.diagram_shown();
        if (!shown)
            return false;
        // Tests all four arms at the distances 3 to 10. The pixels closer in are left alone, so
        // the test does not say how the centre looks.
        for (int d = 3; d <= 10; ++d)
            if (!marked(*shown, x - d, y) || !marked(*shown, x + d, y) || !marked(*shown, x, y - d)
                || !marked(*shown, x, y + d))
                return false;
        return true;
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(crosshair) << "no crosshair around " << x << ", " << y;
    std::uint64_t white = 0;
    for (const std::uint32_t p : shown->pixels)
        white += p == 0xFFFFFF ? 1 : 0;
    EXPECT_GT(white, 2000u) << "no panel";
    if (const auto window = e.desktop.x.capture(*e.window))
        save_picture_png(*window, dir / "explorer-difference.png");  // docs/explorer-difference.png

    // The same pixel from the command line, on the view saved there.
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"s"}));
    std::vector<std::string> paths;
    // The saved paths begin with the test's folder and the other lines do not, so this filter
    // picks the picture and the view wherever they stand in the output.
    eventually(render_limit, [&] {
        paths.clear();
        std::istringstream out(e.program.standard_output());
        for (std::string line; std::getline(out, line);)
            if (line.starts_with(dir.string()))
                paths.push_back(line);
        return paths.size() >= 2;
    });
    ASSERT_EQ(paths.size(), 2u) << e.program.standard_output();
    const std::filesystem::path json = paths[1];
    const Picture real48 = read_picture(paths[0]);
    const auto run_dir = dir / "orbit";
    std::filesystem::create_directories(run_dir);
    // Runs without a display and explains the same point from the saved view, which gives a second
    // answer that does not come from the explorer's own process.
    Program orbit(sweep_render, {"--view", json.string(), "--orbit", "--at", at, "--json"}, "", run_dir.string());
    const auto end = orbit.wait_exit(picture_limit);
    ASSERT_TRUE(end && end->exited && end->code == 0) << orbit.standard_error();
    const std::string text = orbit.standard_output();
    // A small reader for one value of the JSON text. The 4 covers two quotes, the colon and the
    // space, so for "cause" the value begins 9 characters after the match. It ends at the next
    // comma, newline or brace and keeps its own quotes, which is why the comparison below adds
    // quotes.
    const auto field = [&](const std::string& name) {
        const std::size_t from = text.find("\"" + name + "\": ");
        if (from == std::string::npos)
            return std::string();
        std::size_t begin = from + name.size() + 4;
        std::size_t end_at = text.find_first_of(",\n}", begin);
        return text.substr(begin, end_at - begin);
    };
    EXPECT_EQ(field("cause"), "\"" + std::string(cause) + "\"") << text;
    const std::size_t colour = text.find("\"colour\": {");
    ASSERT_NE(colour, std::string::npos) << text;
    int real48_colour = -1, double_colour = -1;
    // A space in the format matches any run of white space, so the object may be spread over
    // several lines. real48 has to come before double for both numbers to be read.
    ASSERT_EQ(std::sscanf(text.c_str() + colour, "\"colour\": { \"real48\": %d, \"double\": %d", &real48_colour,
                          &double_colour),
              2)
        << text.substr(colour, 80);
    // These are palette numbers. The explanation must give two different colours, and the Real48
    // one, turned into RGB, must be what the saved picture shows at that pixel.
    EXPECT_NE(real48_colour, double_colour);
    EXPECT_EQ(real48.at(x, y), explorer::rgb_of(static_cast<std::uint8_t>(real48_colour)));

    ASSERT_TRUE(e.desktop.x.press(*e.window, {"Escape"}));  // closes the panel
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
    const auto quit = e.program.wait_exit(exit_limit);
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->code, 0);
}

// Esc during a drag that started outside the diagram (in the start axis's
// margin, or in the status area) cancels the drag: the view stays, the
// explorer does not quit, and a later q still does.
TEST(Explorer, EscDuringADragFromAMarginCancelsItAndDoesNotQuit)
{
    const auto dir = make_work_dir();
    const Picture first = logwide_region(dir);
    Explorer e(dir);
    ASSERT_TRUE(e.window);
    ASSERT_TRUE(e.shows(first, dir));
    const explorer::WindowLayout layout = explorer::layout_for(diagram);
    // A row in the middle of the status area, which lies below the diagram and the strip under it.
    const int status_y = diagram.height + layout.strip + layout.status / 2;
    for (const unsigned button : {1u, 3u}) {
        for (const explorer::Pixel from :
             {explorer::Pixel{layout.left / 2, 120}, explorer::Pixel{layout.left + 300, status_y}}) {
            SCOPED_TRACE(testing::Message() << "button " << button << " from " << from.x << ", " << from.y);
            // Pressed and not released, so the drag is still going on when Escape arrives. The
            // drag helper used elsewhere would not allow a key in between.
            ASSERT_TRUE(e.desktop.x.button(*e.window, from.x, from.y, button, true));
            // Four steps, from (left + 140, 90) to (left + 260, 180), carry the pointer from the
            // margin into the diagram. The button is later released at that last point.
            for (int step = 1; step <= 4; ++step)
                ASSERT_TRUE(e.desktop.x.move_pointer(*e.window, layout.left + 100 + 40 * step, 60 + 30 * step));
            ASSERT_TRUE(e.desktop.x.press(*e.window, {"Escape"}));
            // The release comes after the cancellation and must not complete the drag after all.
            ASSERT_TRUE(e.desktop.x.button(*e.window, layout.left + 260, 180, button, false));
            // Here no result is the good outcome: the program was still running after 300 ms. Each
            // of the four rounds spends that time.
            EXPECT_FALSE(e.program.wait_exit(milliseconds{300})) << "Esc quit the explorer";
            EXPECT_TRUE(e.shows(first, dir)) << "the cancelled drag moved the view";
        }
    }
    // Not cancelled, a drag from the margin zooms (it holds to the diagram).
    ASSERT_TRUE(e.desktop.x.drag(*e.window, 1, layout.left / 2, 100, layout.left + 300, 300));
    EXPECT_TRUE(eventually(render_limit, [&] {
        const auto shown = e.diagram_shown();
        return shown && !difference(first, *shown).empty();
    })) << "the drag from the margin did nothing";
    ASSERT_TRUE(e.desktop.x.press(*e.window, {"q"}));
    expect_exit(e.program, 0, "", "");
}

TEST(Explorer, WithoutADisplaySaysSoInOneLineAndEndsWithOne)
{
    const auto dir = make_work_dir();
    // Three ways to have no display: no name, a local number where no server is expected, and a
    // host that cannot be reached. All must give the same single line.
    for (const std::string display : {"", ":9999", "no-such-host:0"}) {
        Program program(explorer_path, {"logwide"}, display, dir.string());
        // The command line itself is valid, so the code is 1 and not the 2 of a bad command line.
        // Even the attempt to reach another host has to end within exit_limit.
        expect_exit(program, 1, "",
                    "period-explorer: no display to open a window on (is DISPLAY set to a running X server?)\n");
    }
}

}  // namespace
}  // namespace pd::e2e
