// sweep-render's view commands as a user runs them: a region, a preset or a
// view file becomes a PNG, views travel as files, and every bad view gets
// one line and exit status 2 before anything is written.

#include "child_process.h"
#include "test_folder.h"
#include "platform/png_file.h"
#include "headless/headless_run.h"
#include "sweep/format.h"
#include "number_types/double_arithmetic.h"
#include "views/orbit_table.h"
#include "views/view_renderer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pd {
namespace {

namespace fs = std::filesystem;

// Takes the arguments by value because the program's path has to go in front of them; the caller's
// list stays as it was and can be extended for another run.
testing_support::ChildOutcome sweep_render(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), SWEEP_RENDER);
    return testing_support::run_child(arguments);
}

std::string contents(const fs::path& path)
{
    // Binary mode, so that PNG bytes come back unchanged. A file that cannot be opened gives an
    // empty string, and two of those would compare equal, which is why the tests assert the exit
    // status before they compare contents.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ViewCommand : public testing_support::TestFolder {
protected:
    std::string file(const char* name) const { return (folder() / name).string(); }
};

TEST_F(ViewCommand, APresetViewDrawsTheProgramsPicture)
{
    // Each preset reuses the same two file names, so the status checks have to stop the test
    // before an earlier preset's picture could be read as this one's.
    for (const auto& nv : variants::all) {
        SCOPED_TRACE(nv.name);
        const auto saved = sweep_render({"--preset", nv.name, "--save-view", file("preset.json")});
        ASSERT_EQ(saved.status, 0) << saved.err;
        const auto drawn = sweep_render({"--view", file("preset.json"), "-o", file("view.png")});
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        // The reference comes from running the program variant itself in this process, not from a
        // second call of the command; no first difference means the pictures are equal.
        const auto program = run_headless(*nv.variant);
        EXPECT_EQ(first_difference(image_of(program->platform.framebuffer()), read_png(file("view.png"))),
                  std::nullopt);
    }
}

TEST_F(ViewCommand, NegativeNumbersWorkInBothForms)
{
    // In this form the value -2:0.25 is an argument of its own that begins with a dash, and it
    // must be read as the value of --param, not as another option.
    const auto apart = sweep_render({"--region", "quadratic", "--param", "-2:0.25", "--start", "-2:2", "--size",
                                     "96x64", "--save-view", file("apart.json"), "-o", file("apart.png")});
    ASSERT_EQ(apart.status, 0) << apart.err;
    const auto glued = sweep_render({"--region=quadratic", "--param=-2:0.25", "--start=-2:2", "--size=96x64",
                                     "--save-view=" + file("glued.json"), "-o", file("glued.png")});
    ASSERT_EQ(glued.status, 0) << glued.err;
    // Both files are compared byte for byte, so the two spellings may not leave any trace in the
    // picture or in the view.
    EXPECT_EQ(contents(file("apart.png")), contents(file("glued.png")));
    EXPECT_EQ(contents(file("apart.json")), contents(file("glued.json")));
    const auto j = nlohmann::json::parse(contents(file("apart.json")));
    // The low byte of the first word is the exponent with a bias of 129: 0x82 is 130, which gives
    // 2 to the power 1. The top bit of the last word is the sign, so -2.0 and 2.0 differ only in
    // that 8000.
    EXPECT_EQ(j["param_first"], "0082 0000 8000");  // -2.0
    EXPECT_EQ(j["start_end"], "0082 0000 0000");    // 2.0
    // Beside the exact words the view keeps the bound as it was typed.
    EXPECT_EQ(j["reading"]["param"][0], "-2");
}

TEST_F(ViewCommand, ARegionAndItsViewFileDrawTheSamePicture)
{
    const auto region = sweep_render({"--region", "logistic", "--param", "2.8:4", "--start", "0.01:0.99", "--size",
                                      "300x200", "--iterations", "12", "--divergence", "off", "--save-view",
                                      file("region.json"), "-o", file("region.png"), "--stats"});
    ASSERT_EQ(region.status, 0) << region.err;
    EXPECT_EQ(region.err, "");  // no progress bar where standard error is no terminal
    // The first run named no thread count and this one asks for three; the files must still be
    // identical, so the number of workers may not show in the picture.
    const auto view = sweep_render({"--view", file("region.json"), "-o", file("view.png"), "--threads", "3"});
    ASSERT_EQ(view.status, 0) << view.err;
    EXPECT_EQ(contents(file("region.png")), contents(file("view.png")));

    const IndexedImage image = read_png(file("region.png"));
    ASSERT_EQ(image.width, 300);
    ASSERT_EQ(image.height, 200);
    const auto stats = nlohmann::json::parse(region.out);
    std::uint64_t pixels = 0;
    // JSON object keys are strings, so each colour is turned back into a number before its pixels
    // are counted in the PNG that was written.
    for (const auto& [colour, count] : stats["pixels_by_colour"].items()) {
        const auto c = static_cast<std::uint8_t>(std::stoi(colour));
        EXPECT_EQ(std::count(image.indices.begin(), image.indices.end(), c), count.get<std::int64_t>()) << colour;
        pixels += count.get<std::uint64_t>();
    }
    // The loop checks only colours the figures list. The total of 60000 shows that no colour was
    // left out of them.
    EXPECT_EQ(pixels, 300u * 200u);
    EXPECT_EQ(stats["rows"], 201);  // 0.99 itself is the last start, one row above the picture
    EXPECT_TRUE(stats["columns"] == 300 || stats["columns"] == 301);
}

// With --overflow mark the region's orbits that leave the range of Real48
// are marked in colour 16 and counted; the rest of the picture is drawn.
TEST_F(ViewCommand, MarkedOverflowsDrawTheWholePicture)
{
    // Shared by both runs, which therefore differ only in the options added to the copy below.
    const auto arguments = std::vector<std::string>{"--region", "logistic",        "--param=-5:7.8", "--start=-1:2",
                                                    "--size",   "160x120",         "--divergence",   "off",
                                                    "-o",       file("marked.png")};
    const auto stopped = sweep_render(arguments);
    EXPECT_EQ(stopped.status, 2);
    // Only the beginning of the line is compared: the reason and the param, which is the low end
    // of the range.
    EXPECT_TRUE(stopped.err.starts_with("sweep-render: the orbit overflows Real48 at param -5 ")) << stopped.err;

    auto marking = arguments;
    marking.insert(marking.end(), {"--overflow", "mark", "--stats"});
    const auto marked = sweep_render(marking);
    ASSERT_EQ(marked.status, 0) << marked.err;
    const auto stats = nlohmann::json::parse(marked.out);

    // The same region built in this process. The command was given no --iterations, so the 8 here
    // has to agree with its default; nullopt is what --divergence off means.
    const auto view = region_view(RegionText{MapKind::logistic, "-5", "7.8", "-1", "2", 8, std::nullopt}, {160, 120});
    ASSERT_TRUE(view.ok());
    Canvas expected(160, 120);
    RenderControl control;
    control.overflow = OverflowHandling::mark;
    const RenderOutcome outcome = render_view(*view.value, expected, control);
    ASSERT_TRUE(outcome.ok());
    // Without at least one overflowed orbit the two comparisons below could agree on nothing
    // having been marked.
    ASSERT_GT(outcome.overflowed_orbits, 0u);
    EXPECT_EQ(stats["overflowed_orbits"], outcome.overflowed_orbits);
    EXPECT_EQ(stats["pixels_by_colour"]["16"],
              std::count(expected.pixels().begin(), expected.pixels().end(), overflow_colour));

    const IndexedImage png = read_png(file("marked.png"));
    // Indices 0 to 15 for the ordinary colours and 16 for the overflow mark make 17 entries.
    ASSERT_EQ(png.palette.size(), 17u);
    EXPECT_EQ(png.palette[16], overflow_rgb);
    // The form of equal that takes both ends also fails when the lengths differ, so a picture that
    // is cut short is noticed.
    EXPECT_TRUE(std::equal(png.indices.begin(), png.indices.end(), expected.pixels().begin(), expected.pixels().end()));
}

// The orbit of the grid point drawn where a place is: as text, and as one
// JSON object with every element's words, label and double.
TEST_F(ViewCommand, TheOrbitOfAPlaceInBothTypes)
{
    // Holds only the region's options. The three runs below copy it and add their own --orbit
    // options, so all of them ask about the same grid.
    const std::vector<std::string> region{"--region", "logistic", "--param", "2.9:3.1",      "--start",
                                          "0.6:0.7",  "--size",   "320x240", "--iterations", "20"};
    const auto view = region_view(RegionText{MapKind::logistic, "2.9", "3.1", "0.6", "0.7", 20, 14}, {320, 240});
    ASSERT_TRUE(view.ok());
    const auto grid = plan_view(*view.value);
    const OrbitTable expected = orbit_table(*view.value, *grid.value, {160, 160});
    // Pins the example down before the command is run: the literal 2 here, in the JSON and in the
    // text below belongs to this one grid point, and choosing another point or region may change
    // it.
    ASSERT_EQ(expected.first_disagreement, 2);
    // The place is the grid point's own param and start, as decimal text.
    const std::string at = to_decimal_string(expected.param) + ":" + to_decimal_string(expected.start);

    auto json_arguments = region;
    json_arguments.insert(json_arguments.end(), {"--orbit", "--at", at, "--json"});
    const auto json = sweep_render(json_arguments);
    ASSERT_EQ(json.status, 0) << json.err;
    const auto j = nlohmann::json::parse(json.out);
    // The words are compared, not rounded text, so this also shows that the decimal text passed to
    // --at was read back as exactly the same Real48 values.
    EXPECT_EQ(j["param"], to_words_string(expected.param));
    EXPECT_EQ(j["start"], to_words_string(expected.start));
    EXPECT_EQ(j["first_disagreement"], 2);
    // Twenty iterations give 21 elements, k = 0 to k = 20.
    ASSERT_EQ(j["orbit"].size(), 21u);
    for (int k = 0; k <= 20; ++k) {
        const auto& e = j["orbit"][static_cast<std::size_t>(k)];
        const OrbitEntry& want = expected.orbit[static_cast<std::size_t>(k)];
        EXPECT_EQ(e["k"], k);
        // Dereferencing needs a Real48 value at each k. This region provides one: with params up
        // to 3.1 the logistic map peaks at 3.1 / 4 = 0.775, so an orbit from 0.6 to 0.7 stays
        // between 0 and 1.
        EXPECT_EQ(e["real48"], to_words_string(*want.real48));
        EXPECT_EQ(e["real48_text"], std::string(format_real48(*want.real48, 17).view()));
        // The double travels as a string and is compared for exact equality, so its text must
        // carry enough digits to read back as the same value.
        EXPECT_EQ(std::stod(e["double"].get<std::string>()), want.binary64);
    }

    auto text_arguments = region;
    text_arguments.insert(text_arguments.end(), {"--orbit", "--at", at});
    const auto text = sweep_render(text_arguments);
    ASSERT_EQ(text.status, 0) << text.err;
    // The table, then why double's own picture has its colour there.
    EXPECT_EQ(text.out.substr(0, orbit_table_text(expected).size()), orbit_table_text(expected));
    EXPECT_NE(text.out.find("first disagreement at k = 2"), std::string::npos);
    EXPECT_NE(text.out.find("double (its own loop)"), std::string::npos);

    auto outside = region;
    // The start 0.65 lies inside its range; the param 3.2 lies above the end 3.1, and that alone
    // has to be enough for a refusal.
    outside.insert(outside.end(), {"--orbit", "--at", "3.2:0.65"});
    const auto refused = sweep_render(outside);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "sweep-render: --at 3.2:0.65: no grid point of the view is drawn there\n");
}

// Pixels found from the two pictures (the exact one and a double program's
// own): for each, --orbit --json gives both pictures' colours there, and a
// cause that is "none" exactly where they agree; each cause turns up.
TEST_F(ViewCommand, TheOrbitExplainsBothPicturesColours)
{
    // Without the divergence test some orbits leave the range of Real48
    // (marked) where double's go on: those part in their orbits.
    const std::vector<std::string> region{"--region",   "quadratic", "--param=-2:0.25", "--start=-2:2",
                                          "--size",     "90x70",     "--divergence",    "off",
                                          "--overflow", "mark"};
    const auto view = region_view(RegionText{MapKind::quadratic, "-2", "0.25", "-2", "2", 8, std::nullopt}, {90, 70});
    ASSERT_TRUE(view.ok());
    const auto grid = plan_view(*view.value);
    Canvas exact(90, 70), own(90, 70);
    RenderControl control;
    control.overflow = OverflowHandling::mark;
    // Sweeps the grid that was planned for the view, whereas the next call lets double step
    // through its own loop. The pictures can therefore part because the grid points differ or
    // because the orbits do.
    ASSERT_TRUE(render_view<CheckedReal48Arithmetic>(*view.value, *grid.value, exact, control).ok());
    ASSERT_TRUE(render_view<DoubleArithmetic>(*view.value, own_loop, own, control).ok());
    // Counts the causes the command reported; a cause not yet seen reads as 0.
    std::map<std::string, int> causes;
    int agreeing = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x) {
            const bool differs = exact.at(x, y) != own.at(x, y);
            // The counter moves only on agreeing pixels, because && skips it for the others. It
            // lets through the one that finds it at 100, the 101st agreeing pixel, and skips the
            // rest.
            if (!differs && (agreeing++ != 100))
                continue;  // one pixel where they agree is enough
            // Each pixel looked at costs a run of the program. Differing pixels are skipped once
            // both causes have turned up twice; while either is short, all of them are still
            // tried.
            if (differs && causes["grid"] >= 2 && causes["orbit"] >= 2)
                continue;
            // A pixel may have no grid point drawn on it, and then there is no place to pass to
            // --at.
            const auto point = grid_point_at_pixel(*view.value, *grid.value, x, y);
            if (!point)
                continue;
            // The column gives the param and the row gives the start, written as text that has to
            // lead back to this very point.
            const std::string at = to_decimal_string(grid.value->params[point->column_index]) + ":"
                + to_decimal_string(grid.value->starts[point->row_index]);
            auto arguments = region;
            arguments.insert(arguments.end(), {"--orbit", "--at", at, "--json"});
            const auto run = sweep_render(arguments);
            ASSERT_EQ(run.status, 0) << run.err;
            const auto j = nlohmann::json::parse(run.out);
            // Getting the same pixel back shows that the command found the intended point; the
            // colours below would mean little for another one.
            ASSERT_EQ(j["x"], x);
            ASSERT_EQ(j["y"], y);
            EXPECT_EQ(j["colour"]["real48"], exact.at(x, y)) << at;
            EXPECT_EQ(j["colour"]["double"], own.at(x, y)) << at;
            // Checked in both directions: agreeing pixels must say none, and differing pixels must
            // name something else.
            EXPECT_EQ(j["cause"] == "none", !differs) << at;
            EXPECT_TRUE(j["double_grid"].is_object()) << at;
            ++causes[j["cause"].get<std::string>()];
        }
    // Guards against passing without evidence: if one of the three causes were never met, the
    // checks in the loop would have said nothing about it.
    EXPECT_GE(causes["none"], 1);
    EXPECT_GE(causes["grid"], 1);
    EXPECT_GE(causes["orbit"], 1);
}

// A region's view file drawn at another size is the region at that size; a
// preset's view is refused.
TEST_F(ViewCommand, ARegionViewAtAnotherSize)
{
    // Only saves the view; no -o is given, and that is a complete job by itself.
    const auto saved = sweep_render({"--region", "quadratic", "--param=-2:0.25", "--start=-2:2", "--size", "96x64",
                                     "--save-view", file("small.json")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    // The size on the command line takes the place of the 96x64 in the file, for the picture and
    // for the view that is saved again.
    const auto resized = sweep_render({"--view", file("small.json"), "--size", "200x150", "-o", file("resized.png"),
                                       "--save-view", file("resized.json")});
    ASSERT_EQ(resized.status, 0) << resized.err;
    const auto direct = sweep_render({"--region", "quadratic", "--param=-2:0.25", "--start=-2:2", "--size", "200x150",
                                      "-o", file("direct.png"), "--save-view", file("direct.json")});
    ASSERT_EQ(direct.status, 0) << direct.err;
    EXPECT_EQ(contents(file("resized.png")), contents(file("direct.png")));
    auto a = nlohmann::json::parse(contents(file("resized.json")));
    auto b = nlohmann::json::parse(contents(file("direct.json")));
    // One view came from a file and the other from typed bounds. Their readings are left out of
    // the comparison; the remaining fields must be equal.
    a.erase("reading");
    b.erase("reading");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a["param_first"], "0082 0000 8000");  // the bounds kept exactly
    EXPECT_EQ(a["width"], 200);

    // The same request with a preset's view, whose file is just as valid but which may not be
    // drawn at another size.
    ASSERT_EQ(sweep_render({"--preset", "logwide", "--save-view", file("preset.json")}).status, 0);
    const auto refused = sweep_render({"--view", file("preset.json"), "--size", "1280x960", "-o", file("big.png")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "sweep-render: --size 1280x960: only a region's view can be drawn at another size; this "
              "one's constants are not a region's (a preset's are the program's own)\n");
    EXPECT_FALSE(fs::exists(file("big.png")));
}

// One refused command. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores. The line leaves out the program's prefix and the line break,
// which the test adds.
struct BadView {
    const char* name;
    std::vector<std::string> arguments;
    std::string line;
};

// Found by gtest through the type's namespace; without it a failure would show the raw bytes of
// the struct instead of the row's name.
void PrintTo(const BadView& b, std::ostream* os) { *os << b.name; }

// Spells out the four options a region needs, with each value as its own argument. Whatever is in
// more comes last, so a row shows only what is special about it.
std::vector<std::string> region(const char* map, const char* param, const char* start, const char* size,
                                std::vector<std::string> more = {})
{
    std::vector<std::string> a{"--region", map, "--param", param, "--start", start, "--size", size};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// Some rows rest on arithmetic. In narrower_than_resolved, 1e-10 over 16384 columns is a step of
// 6.1e-15, far below 2 to the power -40 (9.09e-13), half the spacing of Real48 just above 1. In
// width_overflows both ends fit, but their distance 2.5e38 exceeds the largest Real48, about
// 1.7e38. In scale_overflows, 16384 / 1e-38 is about 1.6e42. In orbit_overflows, squaring a value
// near 1e30 gives 1e60.
const BadView bad_views[] = {
    {"empty_param_range", region("logistic", "3:2", "0:1", "64x48"),
     "param range 3 (0082 0000 4000) .. 2 (0082 0000 0000) is empty: its end must lie above its start"},
    {"empty_start_range", region("logistic", "2:3", "1:1", "64x48"),
     "start range 1 (0081 0000 0000) .. 1 (0081 0000 0000) is empty: its end must lie above its start"},
    {"iterations", region("logistic", "2:3", "0:1", "64x48", {"--iterations", "21"}), "iterations 21 is outside 2..20"},
    {"width_zero", region("logistic", "2:3", "0:1", "0x48"), "width 0 is outside 1..16384"},
    {"height_too_large", region("logistic", "2:3", "0:1", "64x16385"), "height 16385 is outside 1..16384"},
    {"narrower_than_resolved", region("logistic", "1:1.0000000001", "0:1", "16384x4"),
     "param_step 6.106226635438361e-15 (0051 0000 5C00) does not advance param from 1 (0081 0000 0000): the param "
     "range is narrower than Real48 resolves at this width; steps below about 9.0949E-13 leave it unchanged, "
     "1.4895E+02 times this step"},
    {"width_overflows", region("logistic", "-1e38:1.5e38", "0:1", "64x48"),
     "param range -9.9999999999991819e+37 (B5FF 9950 9676) .. 1.500000000000651e+38 (10FF E5F9 61B1): its width "
     "overflows Real48"},
    {"scale_overflows", region("logistic", "0:1e-38", "0:1", "16384x4"),
     "param range 0 (0000 0000 0000) .. 1.0000000000002375e-38 (5402 DCED 59C7): param scale 16384 / "
     "1.0000000000002375e-38 (5402 DCED 59C7) overflows Real48"},
    {"orbit_overflows", region("quadratic", "1e30:2e30", "0:1", "8x8", {"--divergence", "off"}),
     "the orbit overflows Real48 at param 9.9999999999953474e+29 (04E4 C9CD 49F2), start 0 (0000 0000 0000) (column 0, "
     "row 0 of the sweep)"},
    {"not_a_number", region("logistic", "2:3x", "0:1", "8x8"), "param end: '3x' is not a decimal number"},
    {"no_colour", region("logistic", "2:3", "0:1", "8x8", {"--divergence", "16"}),
     "--divergence 16: expected a colour 0..15 or off"},
    {"size_form", region("logistic", "2:3", "0:1", "8"), "--size 8: expected WIDTHxHEIGHT, like 1920x1080"},
    {"range_form", region("logistic", "2", "0:1", "8x8"), "--param 2: expected LOW:HIGH, like -5:7.8"},
    {"region_incomplete",
     {"--region", "logistic", "--param", "2:3"},
     "--region needs --param A:B, --start C:D and --size WxH"},
    {"unknown_preset",
     {"--preset", "logbig"},
     "unknown preset 'logbig' (one of logwide, logzoom, quadwide, quadzoom, logfine8, logfine16)"},
    {"nothing_to_do", {"--preset", "logwide"}, "give -o FILE.png to draw the view or --save-view FILE.json"},
    {"unknown_kernel", region("logistic", "2:3", "0:1", "8x8", {"--kernel", "sse"}),
     "--kernel=sse: no such kernel (one of avx512, avx2_fma, avx2, scalar_fma, scalar)"},
    {"unknown_overflow_handling", region("logistic", "2:3", "0:1", "8x8", {"--overflow", "skip"}),
     "--overflow skip: expected stop or mark"},
    {"missing_view_file", {"--view", "/nonexistent/view.json"}, "/nonexistent/view.json: cannot open the view file"},
};

class BadViewCommand : public ::testing::TestWithParam<BadView> { };

TEST_P(BadViewCommand, GetsItsLineAndExitStatus2AndWritesNothing)
{
    // This fixture has no folder of its own, so the process id keeps test processes that run at
    // the same time from sharing a file.
    const fs::path png = fs::temp_directory_path() / ("bad-view-" + std::to_string(::getpid()) + ".png");
    std::vector<std::string> arguments = GetParam().arguments;
    // The row nothing_to_do is about the missing output; with -o added it would be a valid
    // command. Making one side a std::string compares characters, not pointers.
    if (GetParam().name != std::string("nothing_to_do")) {
        arguments.push_back("-o");
        arguments.push_back(png.string());
    }
    const auto outcome = sweep_render(arguments);
    EXPECT_EQ(outcome.status, 2);
    // The whole of standard error is compared, so a second line or a usage text would fail as
    // well.
    EXPECT_EQ(outcome.err, "sweep-render: " + GetParam().line + "\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(png));
    // Does nothing if the file is absent, as it should be; if the check above failed, it clears
    // the picture away for later runs.
    fs::remove(png);
}

// The row's name takes the place of a running number, so a failing test ends in something like
// width_zero.
INSTANTIATE_TEST_SUITE_P(Views, BadViewCommand, ::testing::ValuesIn(bad_views),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewCommand, ABadViewFileGetsItsLine)
{
    // Starts from a view the command wrote itself, so the field added below is the only thing for
    // it to object to.
    const auto saved = sweep_render({"--preset", "quadzoom", "--save-view", file("v.json")});
    ASSERT_EQ(saved.status, 0) << saved.err;
    auto j = nlohmann::json::parse(contents(file("v.json")));
    j["zoom"] = 2;
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the child process opens the file.
    std::ofstream(file("v.json")) << j.dump();
    const auto outcome = sweep_render({"--view", file("v.json"), "-o", file("v.png")});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "sweep-render: " + file("v.json") + ": unknown field 'zoom'\n");

    // This text is 8 bytes long and ends where a value must begin, so the error is reported at
    // byte 9, just past the end.
    std::ofstream(file("v.json")) << "{\"map\": ";
    const auto broken = sweep_render({"--view", file("v.json"), "-o", file("v.png")});
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(broken.err, "sweep-render: " + file("v.json") + ": not JSON (byte 9)\n");
    // Covers both refused runs, since they name the same output file.
    EXPECT_FALSE(fs::exists(file("v.png")));
}

// A file's name is any bytes; the figures are JSON, which holds UTF-8 only.
TEST_F(ViewCommand, TheFiguresOfAViewFileWhoseNameIsNoUtf8AreStillJson)
{
    // The bytes FF and FE occur nowhere in valid UTF-8. The dot ends the second hex escape,
    // because it is no hex digit.
    const std::string name = file("\xff\xfe.json");
    ASSERT_EQ(sweep_render({"--preset", "logwide", "--save-view", name}).status, 0);
    // The file has to be opened under its raw name, while the figures need a repaired one: the
    // JSON library by default throws when it writes a string that is not UTF-8.
    const auto drawn = sweep_render({"--view", name, "-o", file("v.png"), "--stats"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.err, "");
    const auto j = nlohmann::json::parse(drawn.out);
    EXPECT_EQ(j["view"], file("\xEF\xBF\xBD\xEF\xBF\xBD.json"));  // each byte replaced by U+FFFD
    EXPECT_EQ(j["width"], 640);
}

}  // namespace
}  // namespace pd
