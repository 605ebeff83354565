// The renderer of views against the programs and the row-by-row reference:
// the presets draw the programs' pictures, region views draw what the
// reference rows draw, for any number of threads, and an overflowing orbit
// is reported where the reference stops.

#include "real48_printers.h"
#include "run_support.h"
#include "sweep/printers.h"
#include "sweep/reference_sweep.h"
#include "sweep/checked_real48_arithmetic.h"
#include "views/view_renderer.h"

#include <gtest/gtest.h>

#include <tbb/info.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

namespace pd {
namespace {

// Checks rendered canvases pixel by pixel against pictures made in three other ways: recorded runs
// of the programs, a one-thread sweep built from the programs' own pieces, and a sweep that
// computes every orbit on its own. Most tests get a canvas from rendered() and give it to
// first_difference, which names the first wrong pixel. The expected picture is made once per view
// and then compared with renderings for several thread counts, in lanes and row by row. The
// remaining tests cover the reported overflow, the k values, progress, cancelling and a canvas of
// the wrong size.
int all_cores() { return tbb::info::default_concurrency(); }

const int thread_counts[] = {1, 2, 7, 0};  // 0: every core

// The first pixel where a canvas and a 640 x 480 framebuffer differ.
std::optional<std::string> first_difference(const Framebuffer& expected, const Canvas& actual)
{
    // Checked before the loops, which run to the framebuffer's bounds and would read outside a
    // smaller canvas.
    if (actual.width() != Framebuffer::width || actual.height() != Framebuffer::height)
        return "canvas is " + std::to_string(actual.width()) + "x" + std::to_string(actual.height());
    for (int y = 0; y < Framebuffer::height; ++y)
        for (int x = 0; x < Framebuffer::width; ++x)
            if (expected.at(x, y) != actual.at(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): expected colour "
                    + std::to_string(expected.at(x, y)) + ", drawn " + std::to_string(actual.at(x, y));
    // No value means equal. Callers compare the result with nullopt, so a failing test prints the
    // position and both colours.
    return std::nullopt;
}

// Both sizes are known only at run time here, so the canvases are compared with each other and may
// have any size, such as the 96 x 64 views below.
std::optional<std::string> first_difference(const Canvas& expected, const Canvas& actual)
{
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return "sizes differ";
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.at(x, y) != actual.at(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): expected colour "
                    + std::to_string(expected.at(x, y)) + ", drawn " + std::to_string(actual.at(x, y));
    return std::nullopt;
}

// A caller that passes outcome takes over the check of it: the canvas comes back even when the
// rendering failed. Without outcome, a failure is recorded here. A null kernel names no particular
// kernel; in_lanes = false is what asks for row by row.
Canvas rendered(const View& view, int threads, RenderOutcome* outcome = nullptr, const lanes::Kernel* kernel = nullptr,
                bool in_lanes = true)
{
    Canvas canvas(view.width, view.height);
    RenderControl control;
    control.threads = threads;
    control.kernel = kernel;
    control.lanes = in_lanes;
    const RenderOutcome result = render_view(view, canvas, control);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a Canvas cannot do.
    if (outcome != nullptr)
        *outcome = result;
    else
        EXPECT_TRUE(result.ok()) << result.error;
    return canvas;
}

// The ways the orbits can be computed: row by row, or in the lanes of each kernel.
std::vector<std::string> orbit_paths()
{
    // The names become part of the test names, where googletest accepts only letters, digits and
    // underscores; hence "row_by_row", although the outcome calls this path "row by row".
    std::vector<std::string> paths{"row_by_row"};
    for (const lanes::Kernel* k : lanes::all_kernels())
        paths.emplace_back(k->name);
    return paths;
}

// Combine below pairs every variant with every orbit path, so each pair is a test of its own and
// can be skipped on its own.
class PresetView : public ::testing::TestWithParam<std::tuple<variants::NamedVariant, std::string>> { };

TEST_P(PresetView, DrawsTheProgramsPictureWithAnyNumberOfThreads)
{
    const auto& [program_variant, path] = GetParam();
    // "row_by_row" is no kernel's name and becomes null. Null is also what turns the lanes off in
    // the call of rendered() below.
    const lanes::Kernel* kernel = path == "row_by_row" ? nullptr : lanes::find_kernel(path);
    // Instructions the CPU lacks would end the whole test process, so the pair is skipped before
    // anything is rendered.
    if (kernel != nullptr && !kernel->supported())
        GTEST_SKIP() << "this CPU cannot run the " << path << " kernel (needs " << kernel->feature_names() << ")";
    // The recorded run does not depend on the thread count, so one run serves all the renderings
    // in the loop.
    const auto program = testing_support::run_recorded(*program_variant.variant);
    ASSERT_EQ(program->exit_code(), 0);
    const View view = preset_view(*program_variant.variant);
    for (const int threads : thread_counts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        RenderOutcome outcome;
        const Canvas canvas = rendered(view, threads, &outcome, kernel, kernel != nullptr);
        ASSERT_TRUE(outcome.ok()) << outcome.error;
        // Equal pictures alone would not show that the requested path ran, since all paths are
        // meant to draw the same; the reported name does.
        EXPECT_EQ(outcome.kernel, kernel != nullptr ? std::string(kernel->name) : "row by row");
        EXPECT_EQ(first_difference(program->framebuffer(), canvas), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, PresetView,
                         ::testing::Combine(::testing::ValuesIn(variants::all), ::testing::ValuesIn(orbit_paths())),
                         [](const auto& info) {
                             // The variant's name comes first: one called logwide gives
                             // logwide_row_by_row for the path without lanes.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

// Tells whether a sweep is over, given the value after a step. With a bound of 1 and a value of
// exactly 1, EndTest::greater lets the sweep go on and draws the bound itself; the other test ends
// it there.
bool passes(Real48 value, Real48 bound, EndTest test)
{
    const auto order = compare(value, bound);
    return test == EndTest::greater ? order > 0 : order >= 0;
}

// A 640 x 480 view swept one row after the other with the programs' own
// pieces (compute_orbit, search_crossing, save_orbit), every pixel mapped
// with the view's row_base, on the recording platform.
std::unique_ptr<RecordingPlatform> reference_sweep(const View& view)
{
    // The platform's framebuffer is 640 x 480, so views of another size cannot be compared with
    // this sweep.
    const SweepVariant& v = view.variant;
    auto platform = std::make_unique<RecordingPlatform>();
    std::int16_t driver = 0, mode = 0;
    platform->start_graphics(driver, mode, " ");
    // One state lives through the whole sweep and must not be renewed per column: the orbit saved
    // at a column's last row is what the next column's first row is compared with.
    SweepState s;
    s.iterations = v.iterations;
    s.param = v.param_first;
    // Both loops test after the step, so at least one column and one row are computed. Params and
    // starts come from repeated addition, and the rounding of every addition carries on; first + i
    // * step could give other words.
    do {
        s.start = v.start_first;
        do {
            compute_orbit(s, v);
            // For param -5 to 7.8 on 640 columns the origin is -5 and the scale 50, so param 0
            // lands in column (0 + 5) * 50 = 250.
            s.column = static_cast<std::int16_t>(
                round_to_int32(multiply(subtract(s.param, v.column_origin), v.column_scale)));
            // Rows count downwards from row_base. For start -1 to 2 on 480 rows the base is 479
            // and the scale 160: start -1 gives row 479, the bottom one, and start 0 gives 479 -
            // 160 = 319.
            s.row = static_cast<std::int16_t>(
                round_to_int32(subtract(view.row_base, multiply(subtract(s.start, v.row_origin), v.row_scale))));
            // Put before the crossing search, so that anything the search draws at the same pixel
            // lies on top of the divergence mark.
            if (v.divergence_test && s.diverged)
                platform->put_pixel(s.column, s.row, v.divergence_colour);
            search_crossing(s, v, *platform);
            // Must follow the search. Saved earlier, the orbit would be compared with itself and
            // no crossing could show.
            save_orbit(s, v);
            s.start = add(s.start, v.start_step);
        } while (!passes(s.start, v.start_end, v.start_end_test));
        s.param = add(s.param, v.param_step);
    } while (!passes(s.param, v.param_end, v.param_end_test));
    return platform;
}

// The size has to be 640 x 480, as the reference draws on a framebuffer of that size;
// first_difference reports any other as a mismatch.
struct RegionCase {
    const char* name;
    RegionText region;
    Size size;
};

// Googletest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

const RegionCase region_cases[] = {
    // The first row of every column is searched (start above 0) and compared
    // with the last row of the column before.
    {"logistic_positive_starts", {MapKind::logistic, "2.9", "4", "0.05", "0.95", 8, 14}, {640, 480}},
    {"logistic_twelve_steps", {MapKind::logistic, "-5", "7.8", "-1", "2", 12, 9}, {640, 480}},
    {"quadratic_around_zero", {MapKind::quadratic, "-2", "0.5", "-2", "2", 8, 14}, {640, 480}},
    {"logistic_without_divergence", {MapKind::logistic, "3.4", "3.99", "0.01", "0.99", 16, std::nullopt}, {640, 480}},
};

class RegionView : public ::testing::TestWithParam<RegionCase> { };

TEST_P(RegionView, MatchesTheRowByRowSweepWithAnyNumberOfThreads)
{
    const auto view = region_view(GetParam().region, GetParam().size);
    ASSERT_TRUE(view.ok()) << view.error;
    const auto reference = reference_sweep(*view.value);
    // The one-thread canvas is first checked against the reference and then stands in for it: the
    // renderings with more threads are compared with this canvas.
    const Canvas one = rendered(*view.value, 1);
    EXPECT_EQ(first_difference(reference->framebuffer(), one), std::nullopt);
    // The last argument turns the lanes off, so the row-by-row path meets the same reference as
    // the lanes.
    EXPECT_EQ(first_difference(reference->framebuffer(), rendered(*view.value, 1, nullptr, nullptr, false)),
              std::nullopt);
    for (const int threads : {2, 7, all_cores()}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        EXPECT_EQ(first_difference(one, rendered(*view.value, threads)), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionView, ::testing::ValuesIn(region_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where two params fall into one pixel column, the later one's pixels stay,
// as in the one-thread order, however the columns are split among threads.
TEST(RenderView, TheLaterParamWinsInASharedPixelColumn)
{
    auto view = region_view(RegionText{MapKind::logistic, "2.5", "4", "0.01", "0.99", 8, 14}, {640, 480});
    ASSERT_TRUE(view.ok()) << view.error;
    // Half the scale: params 2k and 2k + 1 share a pixel column.
    view.value->variant.column_scale = multiply(view.value->variant.column_scale, Real48::from_words(0x0080, 0, 0));
    // Built after the scale was halved, because the sweep maps pixels with the view's constants.
    // It visits params in ascending order, so a later param's pixel overwrites an earlier one's in
    // the shared column.
    const auto reference = reference_sweep(*view.value);
    for (const int threads : thread_counts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        EXPECT_EQ(first_difference(reference->framebuffer(), rendered(*view.value, threads)), std::nullopt);
    }
}

// Without the divergence test, logistic orbits with param above 4 run away;
// the first (param, start) in sweep order whose orbit leaves the range of
// Real48 is where the programs would stop with run-time error 205.
TEST(RenderView, StopsAtTheFirstOrbitOverflowInSweepOrder)
{
    SweepVariant v = variants::logfine16;
    v.iterations = 20;
    // The column origin moves together with the first param; otherwise the first column would not
    // land at x = 0.
    v.param_first = v.column_origin = Real48::from_words(0x9A82, 0x9999, 0x7999);  // 3.9
    v.param_step = Real48::from_words(0x717A, 0x0A3D, 0x23D7);                     // 0.01
    v.param_end = Real48::from_words(0x3383, 0x3333, 0x1333);                      // 4.6
    v.start_first = Real48::from_words(0xCD7D, 0xCCCC, 0x4CCC);                    // 0.1
    v.start_step = Real48::from_words(0x717A, 0x0A3D, 0x23D7);                     // 0.01
    v.start_end = Real48::from_words(0x6680, 0x6666, 0x6666);                      // 0.9
    // One step of 0.01 times 100 is one pixel on both axes, so params 3.9 to 4.6 span about 70
    // pixel columns and starts 0.1 to 0.9 about 80 pixel rows.
    v.column_scale = v.row_scale = Real48::from_words(0x0087, 0x0000, 0x4800);     // 100
    const View view = preset_view(v);
    const auto grid = plan_view(view);
    ASSERT_TRUE(grid.ok()) << grid.error;

    // The programs' loop polls the keyboard after every row, so the rows it
    // finished before the error tell where it stopped.
    const auto program = testing_support::run_recorded(v);
    ASSERT_EQ(program->exit_code(), 205);
    const std::uint64_t rows = grid.value->starts.size();
    // The finished rows are also the index, in sweep order, of the point that failed. With 81 rows
    // per column, 1000 polls would mean column 12 (12 * 81 = 972) and row 28.
    const std::size_t column = program->polls() / rows;
    const std::size_t row = program->polls() % rows;
    // Ensures that whole columns were finished before the error, so a renderer that simply names
    // the first column cannot pass.
    ASSERT_GT(column, 0u);

    // Larger params overflow too, so with several threads a later column may meet its overflow
    // first. The report must still name the earliest point in sweep order, whatever the thread
    // count.
    for (const auto& [threads, in_lanes] :
         {std::pair{1, true}, {2, true}, {7, true}, {0, true}, {1, false}, {0, false}}) {
        SCOPED_TRACE("threads " + std::to_string(threads) + (in_lanes ? " in lanes" : " row by row"));
        RenderOutcome outcome;
        (void)rendered(view, threads, &outcome, nullptr, in_lanes);
        ASSERT_EQ(outcome.status, RenderStatus::failed);
        ASSERT_TRUE(outcome.overflow.has_value());
        EXPECT_EQ(outcome.overflow->column_index, column);
        EXPECT_EQ(outcome.overflow->row_index, row);
        // Compared as words: the reported operands must be the grid's values bit for bit, not
        // merely close to them.
        EXPECT_EQ(outcome.overflow->param.words(), grid.value->params[column].words());
        EXPECT_EQ(outcome.overflow->start.words(), grid.value->starts[row].words());
        EXPECT_EQ(outcome.error, orbit_overflow_line(*outcome.overflow));
    }
}

// Each grid point's orbit computed on its own, one step at a time, with
// every operation's outcome: an operation that overflows gives zero and the
// orbit goes on from there. With the overflow marked, its pixel has
// overflow_colour; every other pixel has the crossing colour of its orbit
// against the grid point before it in sweep order (signs of a subtraction
// that overflows count as 0).
struct Orbit1 {
    // Holds the start and up to 20 steps, so a variant passed to orbit_alone may have at most 20
    // iterations.
    std::array<Real48Bits, 21> x{};
    bool overflowed = false;
};

// Fills x[0] to x[iterations]. An overflow in any operation sets the flag for the whole orbit, but
// the loop does not stop, because the later values still take part in the comparison with the next
// grid point.
Orbit1 orbit_alone(const SweepVariant& v, Real48 param, Real48 start)
{
    Orbit1 o;
    o.x[0] = Real48Bits(start);
    const Real48Bits p(param), one_bits(one);
    for (int k = 1; k <= v.iterations; ++k) {
        const Real48Bits x = o.x[static_cast<std::size_t>(k - 1)];
        Real48Outcome next;
        if (v.map_kind == MapKind::logistic) {
            // The grouping is (x * p) * (1 - x). Each operation rounds and can overflow, so
            // another grouping could give other words or another overflow flag.
            const Real48Outcome t = subtract_outcome(one_bits, x);
            const Real48Outcome u = multiply_outcome(x, p);
            next = multiply_outcome(u.value, t.value);
            o.overflowed = o.overflowed || t.overflow || u.overflow;
        } else {
            const Real48Outcome u = multiply_outcome(x, x);
            next = add_outcome(u.value, p);
            o.overflowed = o.overflowed || u.overflow;
        }
        // The last operation of both maps is counted here; the branches above count only the
        // operations before it.
        o.overflowed = o.overflowed || next.overflow;
        o.x[static_cast<std::size_t>(k)] = next.value;
    }
    return o;
}

// Takes the sign from the outcome of the subtraction, so an overflowing one yields a sign to
// compare and does not end the sweep.
int side(Real48Bits a, Real48Bits b) { return Real48Arithmetic::sign_of_difference_outcome(a, b).sign; }

struct MarkedReference {
    std::unique_ptr<Canvas> canvas;
    std::uint64_t overflowed = 0;
};

MarkedReference marked_reference(const View& view)
{
    // Draws neither divergence marks nor a label, so it can stand as the reference only for views
    // that have neither.
    const SweepVariant& v = view.variant;
    const auto grid = plan_view(view);
    MarkedReference r{std::make_unique<Canvas>(view.width, view.height)};
    // Declared outside both loops, so a column's first row is compared with the last row of the
    // column before, as in the sweep.
    Orbit1 previous;  // before the first column: all zero
    for (std::size_t i = 0; i < grid.value->params.size(); ++i) {
        for (std::size_t j = 0; j < grid.value->starts.size(); ++j) {
            const Real48 start = grid.value->starts[j];
            const Orbit1 o = orbit_alone(v, grid.value->params[i], start);
            int colour = 0;
            // Starts at or below zero get no crossing colour. The search ends at the first k from
            // 1 to iterations - 1 where the two orbits lie on different sides of their starts.
            // Colours repeat after 15: k = 15 gives 14 % 15 + 1 = 15, and k = 16 gives 15 % 15 + 1
            // = 1.
            if (compare(start, Real48{}) > 0)
                for (int k = 1; k < v.iterations && colour == 0; ++k)
                    if (side(o.x[static_cast<std::size_t>(k)], o.x[0])
                        != side(previous.x[static_cast<std::size_t>(k)], previous.x[0]))
                        colour = (k - 1) % 15 + 1;
            // Comes after the crossing search, so the overflow colour replaces a crossing found
            // for the same orbit.
            if (o.overflowed) {
                colour = overflow_colour;
                // Counts orbits and not pixels: the position is checked only further down, so an
                // orbit that falls outside the canvas counts too.
                ++r.overflowed;
            }
            const int x = grid.value->columns[i];
            const int y = grid.value->rows[j];
            // Colour 0 is not written, so a point without a crossing leaves what an earlier point
            // drew at the same pixel.
            if (colour != 0 && x >= 0 && x < view.width && y >= 0 && y < view.height)
                r.canvas->pixel_row(y)[x] = static_cast<std::uint8_t>(colour);
            // Overflowed orbits are kept as well; the next point is compared with the values that
            // follow the zero.
            previous = o;
        }
    }
    return r;
}

// logwide's region without the divergence test: most orbits with param
// beyond 4 or below -2 leave the range of Real48.
TEST(RenderView, MarksEveryOverflowedOrbitAndKeepsSweeping)
{
    const auto region = region_view(RegionText{MapKind::logistic, "-5", "7.8", "-1", "2", 8, std::nullopt}, {640, 480});
    ASSERT_TRUE(region.ok()) << region.error;
    const auto small
        = region_view(RegionText{MapKind::quadratic, "-2.5", "0.5", "-3", "3", 12, std::nullopt}, {96, 64});
    ASSERT_TRUE(small.ok()) << small.error;
    for (const View& view : {*region.value, *small.value}) {
        const MarkedReference reference = marked_reference(view);
        // Keeps the comparison from passing on a view where hardly any orbit overflows.
        ASSERT_GT(reference.overflowed, 1000u);
        for (const auto& [threads, in_lanes] : {std::pair{1, true}, {7, true}, {0, true}, {1, false}, {0, false}}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + (in_lanes ? " in lanes" : " row by row"));
            Canvas canvas(view.width, view.height);
            RenderControl control;
            control.threads = threads;
            control.lanes = in_lanes;
            control.overflow = OverflowHandling::mark;
            const RenderOutcome outcome = render_view(view, canvas, control);
            ASSERT_TRUE(outcome.ok()) << outcome.error;
            EXPECT_FALSE(outcome.overflow.has_value());
            EXPECT_EQ(outcome.overflowed_orbits, reference.overflowed);
            EXPECT_EQ(first_difference(*reference.canvas, canvas), std::nullopt);
        }
        // Stopping (the default) reports the first of them instead.
        Canvas canvas(view.width, view.height);
        // Without a control the rendering stops at an overflow. The count of overflowed orbits
        // then stays 0, as only marking fills it.
        const RenderOutcome stopped = render_view(view, canvas);
        EXPECT_EQ(stopped.status, RenderStatus::failed);
        EXPECT_TRUE(stopped.overflow.has_value());
        EXPECT_EQ(stopped.overflowed_orbits, 0u);
    }
}

// The k behind each pixel: folded and labelled it is the picture, for the
// presets (with their labels and divergence marks), a region with k beyond
// 15, and one with overflowed orbits marked, row by row and in lanes.
TEST(RenderView, KValuesFoldIntoThePictureAndKeepKBeyondFifteen)
{
    struct Case {
        std::string name;
        View view;
        // The presets and the deep region keep this default, so an unexpected overflow there fails
        // the rendering.
        OverflowHandling overflow = OverflowHandling::stop;
    };
    std::vector<Case> cases;
    for (const std::string_view preset : {"logwide", "quadzoom", "logfine16"})
        cases.push_back({std::string(preset), *find_preset(preset)});
    const auto deep = region_view(RegionText{MapKind::logistic, "3.4", "4", "0", "1", 20, 14}, {320, 240});
    ASSERT_TRUE(deep.ok()) << deep.error;
    cases.push_back({"20 iterations", *deep.value});
    const auto wild = region_view(RegionText{MapKind::quadratic, "-2.5", "0.5", "-3", "3", 12, std::nullopt}, {96, 64});
    ASSERT_TRUE(wild.ok()) << wild.error;
    cases.push_back({"overflowing", *wild.value, OverflowHandling::mark});
    for (const Case& c : cases) {
        for (const bool in_lanes : {true, false}) {
            SCOPED_TRACE(c.name + (in_lanes ? " in lanes" : " row by row"));
            const View& view = c.view;
            RenderControl control;
            control.lanes = in_lanes;
            control.overflow = c.overflow;
            Canvas picture(view.width, view.height);
            ASSERT_TRUE(render_view(view, picture, control).ok());
            // The same control is used again with only the values changed, so both canvases come
            // from the same path and overflow handling.
            control.values = PixelValues::k;
            Canvas k(view.width, view.height);
            const RenderOutcome outcome = render_view(view, k, control);
            ASSERT_TRUE(outcome.ok()) << outcome.error;
            std::array<std::uint64_t, 256> by_value{};
            for (const std::uint8_t v : k.pixels())
                ++by_value[v];
            // A crossing's k is at most iterations - 1. With 20 iterations, 19 may appear, while
            // everything from 20 up to just below k_diverged must be absent.
            for (int v = view.variant.iterations; v < k_diverged; ++v)
                EXPECT_EQ(by_value[static_cast<std::size_t>(v)], 0u) << "k = " << v;
            // In the picture these fold to colours 1 to 4 and look like k = 1 to 4; only the k
            // canvas tells them apart.
            if (c.name == "20 iterations") {  // k = 16 .. 19 appear
                EXPECT_GT(by_value[16] + by_value[17] + by_value[18] + by_value[19], 0u);
            }
            if (c.name == "logwide") {
                EXPECT_GT(by_value[k_diverged], 0u);
            }
            if (c.overflow == OverflowHandling::mark) {
                EXPECT_GT(by_value[k_overflowed], 0u);
            }
            Canvas folded(view.width, view.height);
            colours_of_k(view, k, folded);
            // The grid's last param is the one draw_label takes. The label is drawn after the
            // folding, which would otherwise write over it.
            const auto last_param = plan_view(view).value->params.back();
            if (view.label)
                draw_label(view, last_param, folded);
            EXPECT_EQ(first_difference(picture, folded), std::nullopt);
        }
    }
}

// Where no orbit overflows, marking changes nothing.
TEST(RenderView, MarkingWithoutAnOverflowDrawsThePlainPicture)
{
    const View view = preset_view(variants::logfine16);
    Canvas marked(640, 480);
    RenderControl control;
    control.overflow = OverflowHandling::mark;
    const RenderOutcome outcome = render_view(view, marked, control);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.overflowed_orbits, 0u);
    // The plain picture is rendered with the default handling, so rendered() also checks that no
    // orbit overflows in this view.
    EXPECT_EQ(first_difference(rendered(view, 0), marked), std::nullopt);
}

TEST(RenderView, ReportsEveryColumnOnceAndCountsTheParams)
{
    // The region gives one param per pixel column, 640 in all, so one report per column can be
    // expected.
    const auto view = region_view(RegionText{MapKind::quadratic, "-2", "0.25", "-2", "2", 8, 14}, {640, 120});
    ASSERT_TRUE(view.ok()) << view.error;
    const auto grid = plan_view(*view.value);
    ASSERT_TRUE(grid.ok());
    Canvas canvas(640, 120);
    std::atomic<std::uint64_t> done{0};
    std::mutex mutex;
    // at() in the callback throws for an x outside the 640 columns, where plain indexing would
    // write past the end.
    std::vector<int> reported(640, 0);
    RenderControl control;
    control.threads = 7;
    control.columns_done = &done;
    control.on_column_done = [&](int x) {
        // The callback can run on several of the seven threads at once, and the vector's counters
        // are plain ints.
        std::lock_guard lock(mutex);
        ++reported.at(static_cast<std::size_t>(x));
    };
    ASSERT_TRUE(render_view(*view.value, canvas, control).ok());
    EXPECT_EQ(done.load(), grid.value->params.size());
    // Counts the entries equal to exactly 1, so a column left out and a column reported twice both
    // fail.
    EXPECT_EQ(std::count(reported.begin(), reported.end(), 1), 640);
}

TEST(RenderView, StopsWhenCancelled)
{
    const View view = preset_view(variants::logfine16);
    const std::size_t columns = plan_view(view).value->params.size();

    // Cancelled before it starts: nothing is computed.
    {
        Canvas canvas(640, 480);
        tbb::task_group_context context;
        // Cancelled before the context is handed over, so the renderer meets it already cancelled
        // and must leave both the counter and the canvas at zero.
        context.cancel_group_execution();
        std::atomic<std::uint64_t> done{0};
        RenderControl control;
        control.context = &context;
        control.columns_done = &done;
        EXPECT_EQ(render_view(view, canvas, control).status, RenderStatus::cancelled);
        EXPECT_EQ(done.load(), 0u);
        EXPECT_EQ(std::count(canvas.pixels().begin(), canvas.pixels().end(), 0), 640 * 480);
    }
    // Cancelled from the first finished column: no new column starts.
    {
        Canvas canvas(640, 480);
        tbb::task_group_context context;
        std::atomic<std::uint64_t> done{0};
        RenderControl control;
        control.threads = 2;
        control.context = &context;
        control.columns_done = &done;
        // Runs on a worker while the other thread may be in the middle of a column, which may
        // still finish and be counted.
        control.on_column_done = [&](int) { context.cancel_group_execution(); };
        EXPECT_EQ(render_view(view, canvas, control).status, RenderStatus::cancelled);
        // The exact count depends on timing, so the test asks only that fewer than half of the
        // columns were finished.
        EXPECT_LT(done.load(), columns / 2);
    }
}

TEST(RenderView, RefusesACanvasOfAnotherSize)
{
    // The preset is 640 x 480, so the renderer must refuse this canvas with an error that gives
    // both sizes, and not draw a clipped or scaled picture.
    Canvas canvas(320, 240);
    const RenderOutcome outcome = render_view(preset_view(variants::logwide), canvas);
    EXPECT_EQ(outcome.status, RenderStatus::failed);
    EXPECT_EQ(outcome.error, "the canvas is 320x240, the view 640x480");
}

}  // namespace
}  // namespace pd
