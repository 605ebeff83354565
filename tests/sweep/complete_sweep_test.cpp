// Complete sweeps of the six programs: the counts of columns, rows, polls and
// pixels by colour, the end values of the accumulated loops, and the places in
// the pictures that show the exact arithmetic at work.

#include "real48_printers.h"
#include "lane_printers.h"
#include "run_support.h"
#include "headless/headless_run.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace pd {
namespace {

using testing_support::words;
using W = Real48::Words;

// The expected figures for one program, and they tie together: polls is columns times
// rows_per_column, put_pixel_calls is divergence_marks plus the sum of the crossings, and
// first_row - last_row + 1 is rows_per_column. For logwide, 641 * 300 = 192300 polls and 130499 +
// 12114 = 142613 pixels. A changed figure usually means its partners change too.
struct CompleteSweep {
    const char* name;
    const SweepVariant* variant;
    std::uint32_t columns;
    std::uint32_t rows_per_column;
    int first_row, last_row;
    std::uint64_t put_pixel_calls;
    std::uint64_t divergence_marks;
    // Indexed by colour. A row that lists fewer than sixteen counts leaves the rest zero, so those
    // colours are expected never to appear as crossings.
    std::array<std::uint64_t, 16> crossings_by_colour;
    // Zero for the programs of 640 columns or fewer, whose last column is at most 639.
    std::uint64_t calls_at_column_640;
    std::uint64_t polls;
    // Compared word for word, so a difference in the last place of an accumulated sum shows. The
    // low byte of the first word is the exponent: {0x2083, 0, 0} is 4 + 2^-32, the sum that
    // carries logfine16 just past 4.0.
    W last_param_drawn, param_ending_sweep, last_start_drawn, start_ending_column;
    const char* first_labels[2];
    const char* last_label;
};

// GoogleTest finds this by argument-dependent lookup and prints the program's name for a failing
// parameter instead of the bytes of the struct.
void PrintTo(const CompleteSweep& c, std::ostream* os) { *os << c.name; }

const CompleteSweep complete_sweeps[] = {
    {"logwide",
     &variants::logwide,
     641,
     300,
     400,
     101,
     142613,
     130499,
     {0, 1180, 681, 1891, 2471, 2617, 1890, 1384},
     309,
     192300,
     {0x4583, 0x9999, 0x7999},
     {0x8283, 0x70A3, 0x7A3D},
     {0xA281, 0x51EB, 0x7EB8},
     {0x0E82, 0x0000, 0x0000},
     {"-5.0000000000E+00", "-4.9800000000E+00"},
     " 7.7999999994E+00"},
    {"logzoom",
     &variants::logzoom,
     641,
     421,
     420,
     0,
     236891,
     213404,
     {0, 1283, 1280, 2848, 4612, 5612, 4278, 3574},
     435,
     269861,
     {0xE483, 0x6665, 0x4666},
     {0x7383, 0x5C28, 0x468F},
     {0xB281, 0xFFFF, 0x7FFF},
     {0xF882, 0xEB84, 0x0051},
     {" 3.0000000000E+00", " 3.0050000000E+00"},
     " 6.1999999991E+00"},
    {"quadwide",
     &variants::quadwide,
     641,
     461,
     460,
     0,
     261717,
     250791,
     {0, 276, 201, 1035, 1662, 2451, 2772, 2529},
     462,
     295501,
     {0x4583, 0x9999, 0x7999},
     {0x8283, 0x70A3, 0x7A3D},
     {0xE682, 0xFFFF, 0x3FFF},
     {0x2382, 0xD70A, 0x40A3},
     {"-5.0000000000E+00", "-4.9800000000E+00"},
     " 7.7999999994E+00"},
    {"quadzoom",
     &variants::quadzoom,
     641,
     421,
     420,
     0,
     188850,
     175745,
     {0, 250, 251, 625, 1305, 2475, 3194, 5005},
     423,
     269861,
     {0x4582, 0x9999, 0x3999},
     {0x8282, 0x70A3, 0x3A3D},
     {0xB281, 0xFFFF, 0x7FFF},
     {0xF882, 0xEB84, 0x0051},
     {"-3.5000000000E+00", "-3.4900000000E+00"},
     " 2.8999999997E+00"},
    {"logfine8",
     &variants::logfine8,
     640,
     401,
     400,
     0,
     17781,
     0,
     {0, 801, 0, 758, 943, 2565, 3943, 8771},
     0,
     256640,
     {0xAE83, 0xAE14, 0x04C7},
     {0x0083, 0xCCCD, 0x04CC},
     {0x7080, 0xFFFF, 0x3FFF},
     {0xFF80, 0xF5C1, 0x4028},
     {" 3.7500000000E+00", " 3.7506250000E+00"},
     " 4.1493750004E+00"},
    {"logfine16",
     &variants::logfine16,
     400,
     401,
     400,
     0,
     124562,
     0,
     {0, 800, 0, 279, 463, 1365, 1783, 4000, 6197, 10854, 15568, 22200, 21149, 17255, 12786, 9863},
     0,
     160400,
     {0x9C82, 0xC28F, 0x7FF5},
     {0x2083, 0x0000, 0x0000},
     {0x7080, 0xFFFF, 0x3FFF},
     {0xFF80, 0xF5C1, 0x4028},
     {" 3.7500000000E+00", " 3.7506250000E+00"},
     " 3.9993750002E+00"},
};

// Each complete sweep is run once and shared by the tests that look at it.
// ... once per lane kernel; without one, with the fastest the CPU has.
const HeadlessRun& completed(const SweepVariant& variant, const lanes::Kernel* kernel = &lanes::best_kernel())
{
    // The key is the variant's address, not its contents. The map lives until the process ends and
    // the runs sit behind unique_ptr, so the references handed out stay valid while further runs
    // are added.
    static std::map<std::pair<const SweepVariant*, const lanes::Kernel*>, std::unique_ptr<HeadlessRun>> runs;
    // A first request inserts a null pointer here, which the test below fills. If the run throws,
    // the entry stays null and the next request tries again.
    auto& run = runs[{&variant, kernel}];
    if (!run)
        run = run_headless(variant, HeadlessOptions{.key_at_poll = {}, .kernel = kernel});
    return *run;
}

const HeadlessRun& completed(const char* name)
{
    for (const auto& nv : variants::all)
        if (std::string(nv.name) == name)
            return completed(*nv.variant);
    // A misspelt program name ends the calling test with an exception instead of letting it look
    // at another picture.
    throw std::logic_error(name);
}

// Tells whether a loop stops before using `value`. The two tests differ only when value equals
// bound: EndTest::greater still uses that value, the other stops at it.
bool ends(Real48 value, Real48 bound, EndTest test)
{
    return test == EndTest::greater ? compare(value, bound) > 0 : compare(value, bound) >= 0;
}

// The runs, under every lane kernel the CPU has.
class CompleteSweepTest : public testing::TestWithParam<std::tuple<CompleteSweep, const lanes::Kernel*>> {
protected:
    void SetUp() override
    {
        const lanes::Kernel& k = *std::get<1>(GetParam());
        // A skip in SetUp keeps the test body from running, so run() is never reached with a
        // kernel that this CPU cannot execute.
        if (!k.supported())
            GTEST_SKIP() << "the " << k.name << " kernel needs " << k.feature_names() << ", which this CPU lacks";
    }
    const CompleteSweep& sweep() const { return std::get<0>(GetParam()); }
    // The first test to ask for a program and kernel pays for the whole sweep; the later ones get
    // the same stored run and must only read it.
    const HeadlessRun& run() const { return completed(*sweep().variant, std::get<1>(GetParam())); }
};

// The loop values, which no kernel touches.
class CompleteSweepLoops : public testing::TestWithParam<CompleteSweep> { };

TEST_P(CompleteSweepTest, MakesTheExpectedCalls)
{
    const auto& c = sweep();
    const auto& run = this->run();
    // Shows that the requested kernel did the work. Otherwise the same counts could come from one
    // kernel run several times over.
    EXPECT_EQ(run.kernel, std::get<1>(GetParam())->name);
    const auto& p = run.platform;
    EXPECT_EQ(p.exit_code(), 0);
    EXPECT_EQ(p.console_line(), "");
    EXPECT_EQ(p.put_pixel_calls(), c.put_pixel_calls);
    EXPECT_EQ(run.divergence_marks, c.divergence_marks);
    EXPECT_EQ(run.crossing_pixels_by_colour, c.crossings_by_colour);
    EXPECT_EQ(p.put_pixel_calls_at_column(640), c.calls_at_column_640);
    EXPECT_EQ(p.put_pixel_calls_with_colour_above_15(), 0u);
    EXPECT_EQ(p.polls(), c.polls);
    // A complete sweep waits for its key once, at the end.
    EXPECT_EQ(p.reads(), 1u);
    EXPECT_EQ(p.waits(), 1u);
}

TEST_P(CompleteSweepTest, VisitsEveryColumnAndRowOnce)
{
    const auto& c = sweep();
    const auto& run = this->run();
    // Fatal, because the loop below indexes rows_per_column up to c.columns.
    ASSERT_EQ(run.rows_per_column.size(), c.columns);
    for (std::size_t column = 0; column < c.columns; ++column)
        ASSERT_EQ(run.rows_per_column[column], c.rows_per_column) << "column " << column;

    // Every plotted pixel lies in columns 0..640 and rows 0..460.
    const auto bounds = run.platform.put_pixel_bounds();
    EXPECT_GE(bounds.min_x, 0);
    EXPECT_LE(bounds.max_x, 640);
    EXPECT_GE(bounds.min_y, 0);
    EXPECT_LE(bounds.max_y, 460);
    EXPECT_EQ(run.platform.put_pixel_calls_outside_columns(), 0u);
}

// Repeats the two loops with the scalar add alone. Each value must come from repeated addition:
// computing first + i * step would round differently and miss the expected words.
TEST_P(CompleteSweepLoops, AccumulatesItsLoopValuesToTheExpectedWords)
{
    const auto& c = GetParam();
    const SweepVariant& v = *c.variant;

    Real48 param = v.param_first;
    // Starts at 1 because param_first is itself column 0, so c.columns columns take c.columns - 1
    // additions.
    for (std::uint32_t i = 1; i < c.columns; ++i) {
        param = add(param, v.param_step);
        // No sum up to the last column may meet the end test, while the one after it must.
        // Together the two checks fix the number of columns exactly.
        ASSERT_FALSE(ends(param, v.param_end, v.param_end_test)) << "column " << i;
    }
    EXPECT_EQ(param.words(), c.last_param_drawn);
    EXPECT_EQ(map_to_pixel(v, param, v.start_first).column, static_cast<std::int16_t>(c.columns - 1));
    param = add(param, v.param_step);
    EXPECT_EQ(param.words(), c.param_ending_sweep);
    EXPECT_TRUE(ends(param, v.param_end, v.param_end_test));

    Real48 start = v.start_first;
    EXPECT_EQ(map_to_pixel(v, v.param_first, start).row, c.first_row);
    for (std::uint32_t i = 1; i < c.rows_per_column; ++i) {
        start = add(start, v.start_step);
        ASSERT_FALSE(ends(start, v.start_end, v.start_end_test)) << "row " << i;
        // Rows count upwards on the screen as start grows, one pixel row for each step. In logwide
        // the 299th addition lands on row 400 - 299 = 101, its last_row.
        ASSERT_EQ(map_to_pixel(v, v.param_first, start).row, c.first_row - static_cast<int>(i));
    }
    EXPECT_EQ(start.words(), c.last_start_drawn);
    EXPECT_EQ(map_to_pixel(v, v.param_first, start).row, c.last_row);
    start = add(start, v.start_step);
    EXPECT_EQ(start.words(), c.start_ending_column);
    EXPECT_TRUE(ends(start, v.start_end, v.start_end_test));
}

TEST_P(CompleteSweepTest, LabelsEveryColumnWithItsOwnText)
{
    const auto& c = sweep();
    const auto& labels = run().platform.labels();
    // Fatal, since labels[0], labels[1] and back() need the elements to exist.
    ASSERT_EQ(labels.size(), c.columns);
    EXPECT_EQ(labels[0], c.first_labels[0]);
    EXPECT_EQ(labels[1], c.first_labels[1]);
    EXPECT_EQ(labels.back(), c.last_label);
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Sign or blank, one digit, the point, ten decimals and a four-character exponent make 17.
        EXPECT_EQ(labels[i].size(), 17u) << "column " << i << ": '" << labels[i] << "'";
        // emplace leaves an existing entry alone, so on a duplicate `at` still holds the first
        // column with that text and the message can name both.
        const auto [at, inserted] = seen.emplace(labels[i], i);
        EXPECT_TRUE(inserted) << "columns " << at->second << " and " << i << " both read '" << labels[i] << "'";
    }
}

TEST_P(CompleteSweepTest, DrawsTextOnlyInTheLabelStrip)
{
    const Framebuffer& fb = run().platform.framebuffer();
    // Rows 461..479 hold nothing but the label, which starts at row 470 and
    // ends within column 200.
    for (int y = 461; y < Framebuffer::height; ++y) {
        for (int x = 0; x < Framebuffer::width; ++x) {
            if (y < label_top || x > label_right) {
                // Fatal, so that a wrongly filled strip gives one message and not one for each
                // pixel.
                ASSERT_EQ(fb.at(x, y), 0) << "(" << x << ", " << y << ")";
            }
        }
    }
    // The final label is there, in colour 15 on colour 0.
    int lit = 0;
    for (int y = label_top; y <= label_bottom; ++y)
        for (int x = label_left; x <= label_right; ++x) {
            ASSERT_TRUE(fb.at(x, y) == 0 || fb.at(x, y) == 15);
            lit += fb.at(x, y) == 15;
        }
    // Without this count a strip left entirely blank would pass the checks above.
    EXPECT_GT(lit, 0);
}

// Every program is paired with every kernel, including those the CPU lacks; these appear as
// skipped tests, named like the others by program and kernel.
INSTANTIATE_TEST_SUITE_P(Programs, CompleteSweepTest,
                         testing::Combine(testing::ValuesIn(complete_sweeps), testing::ValuesIn(lanes::all_kernels())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::string(std::get<1>(info.param)->name);
                         });
INSTANTIATE_TEST_SUITE_P(Programs, CompleteSweepLoops, testing::ValuesIn(complete_sweeps),
                         [](const auto& info) { return std::string(info.param.name); });

// Colours 1..7 are the crossings of the eight-step builds.
bool is_crossing_colour(std::uint8_t c) { return c >= 1 && c <= 7; }

TEST(CompleteSweepPictures, LogwideRow300IsCrossedInEveryColumnButOne)
{
    // Row 300 holds start 1.6e-11 instead of 0; only the column whose param
    // is 0.9999999999263309 (column 300) has no crossing there.
    const Framebuffer& fb = completed("logwide").platform.framebuffer();
    for (int x = 0; x < Framebuffer::width; ++x) {
        // The sign of x1 - x0 = x * (param - 1 - param * x) decides. At param 0.98 it is positive
        // for the row below, start -0.01, and negative for 1.6e-11, so index 1 changes. With param
        // only 7.4e-11 below 1 it is negative in both rows, and nothing changes.
        if (x == 300) {
            EXPECT_NE(fb.at(x, 300), 1);
        } else {
            EXPECT_EQ(fb.at(x, 300), 1) << "column " << x;
        }
    }
}

// Column 350 has param -5 + 350 * 0.02 = 2, where the logistic map has the fixed points 0 and 1 -
// 1/2 = 0.5. With 0.01 a row and 0 at row 300, they lie at rows 300 and 250.
TEST(CompleteSweepPictures, LogwideColumn350CrossesOnlyAtRows300And250)
{
    const Framebuffer& fb = completed("logwide").platform.framebuffer();
    for (int y = 0; y < 461; ++y) {
        if (y == 300 || y == 250) {
            EXPECT_EQ(fb.at(350, y), 1) << "row " << y;
        } else {
            EXPECT_FALSE(is_crossing_colour(fb.at(350, y))) << "row " << y;
        }
    }
}

TEST(CompleteSweepPictures, NoCrossingsAtOrBelowAStartOfZero)
{
    struct Band {
        const char* name;
        int first_row, last_row;
    };
    // The logwide band begins at 301, not 300, because the start in row 300 is slightly above zero
    // and does cross.
    for (const Band band : {Band{"logwide", 301, 400}, Band{"logzoom", 400, 420}, Band{"quadzoom", 400, 420}}) {
        const Framebuffer& fb = completed(band.name).platform.framebuffer();
        for (int y = band.first_row; y <= band.last_row; ++y)
            for (int x = 0; x < Framebuffer::width; ++x)
                ASSERT_FALSE(is_crossing_colour(fb.at(x, y))) << band.name << " (" << x << ", " << y << ")";
    }
}

TEST(CompleteSweepPictures, FineBuildsMarkTheirFirstRowByTheColumnBefore)
{
    // Row 400 (start 0.5) is compared with the previous column's last row:
    // colour 1 after a column with param below 4.0, colour 3 after the others.
    const Framebuffer& fine16 = completed("logfine16").platform.framebuffer();
    for (int x = 0; x < 400; ++x)
        EXPECT_EQ(fine16.at(x, 400), 1) << "logfine16 column " << x;
    const Framebuffer& fine8 = completed("logfine8").platform.framebuffer();
    for (int x = 0; x < 640; ++x)
        EXPECT_EQ(fine8.at(x, 400), x < 401 ? 1 : 3) << "logfine8 column " << x;
}

TEST(CompleteSweepPictures, ExactFixedPointOfLogzoomIsMarkedTwice)
{
    // Column 200 (param 4.000000000203727), row 250: the orbit repeats its
    // start exactly, so rows 250 and 249 both report index 1.
    const HeadlessRun& run = completed("logzoom");
    // Pins the column before its pixels are read. At param 4 the fixed point is 1 - 1/4 = 0.75,
    // which is row 250. The sign of x1 - x0 is 1 in the row below, 0 there and -1 in the row
    // above, so it changes twice.
    EXPECT_EQ(run.platform.labels()[200], " 4.0000000002E+00");
    EXPECT_EQ(run.platform.framebuffer().at(200, 250), 1);
    EXPECT_EQ(run.platform.framebuffer().at(200, 249), 1);
}

TEST(CompleteSweepPictures, ExactZeroAfterAReplacementInQuadwideWinsOverTheMark)
{
    // Column 383, row 34: element 4 equals the start exactly; rows 34 and 33
    // report index 4 in colour 4 over their divergence marks.
    const Framebuffer& fb = completed("quadwide").platform.framebuffer();
    // Here param and start are both 2.66. The orbit runs 9.74, 97.4, then about 9500, which
    // exceeds the limit of 1000 and becomes 0; the next element is 0 * 0 + param, the start again.
    // Its zero sign differs from that of both neighbouring rows, hence the two crossings.
    EXPECT_EQ(fb.at(383, 34), 4);
    EXPECT_EQ(fb.at(383, 33), 4);
}

TEST(CompleteSweepRuns, SweepsRunOneAfterAnotherInOneProcess)
{
    // The state of one run is its own: a second run of a program gives the
    // same picture as the first.
    const auto again = run_headless(variants::logfine8);
    // The first picture comes from the stored run, while the second was made by calling
    // run_headless directly; going through completed() twice would compare one object with itself.
    const auto& first = completed("logfine8").platform.framebuffer().pixels();
    const auto& second = again->platform.framebuffer().pixels();
    // The form with both end iterators also fails when the lengths differ.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), second.begin(), second.end()));
    EXPECT_EQ(again->platform.labels(), completed("logfine8").platform.labels());
}

}  // namespace
}  // namespace pd
