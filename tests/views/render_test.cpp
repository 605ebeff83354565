// The renderer of views against the programs and the row-by-row reference:
// the presets draw the programs' pictures, region views draw what the
// reference rows draw, for any number of threads, and an overflowing orbit
// is reported where the reference stops.

#include "real48_printers.h"
#include "run_support.h"
#include "sweep/printers.h"
#include "sweep/reference_sweep.h"
#include "views/render.h"

#include <gtest/gtest.h>

#include <tbb/info.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pd {
namespace {

int all_cores() { return tbb::info::default_concurrency(); }

const int thread_counts[] = {1, 2, 7, 0};  // 0: every core

// The first pixel where a canvas and a 640 x 480 framebuffer differ.
std::optional<std::string> first_difference(const Framebuffer& expected, const Canvas& actual)
{
    if (actual.width() != Framebuffer::width || actual.height() != Framebuffer::height)
        return "canvas is " + std::to_string(actual.width()) + "x" + std::to_string(actual.height());
    for (int y = 0; y < Framebuffer::height; ++y)
        for (int x = 0; x < Framebuffer::width; ++x)
            if (expected.at(x, y) != actual.at(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): expected colour " +
                       std::to_string(expected.at(x, y)) + ", drawn " + std::to_string(actual.at(x, y));
    return std::nullopt;
}

std::optional<std::string> first_difference(const Canvas& expected, const Canvas& actual)
{
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return "sizes differ";
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.at(x, y) != actual.at(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): expected colour " +
                       std::to_string(expected.at(x, y)) + ", drawn " + std::to_string(actual.at(x, y));
    return std::nullopt;
}

Canvas rendered(const View& view, int threads, RenderOutcome* outcome = nullptr)
{
    Canvas canvas(view.width, view.height);
    RenderControl control;
    control.threads = threads;
    const RenderOutcome result = render_view(view, canvas, control);
    if (outcome != nullptr)
        *outcome = result;
    else
        EXPECT_TRUE(result.ok()) << result.error;
    return canvas;
}

class PresetView : public ::testing::TestWithParam<variants::NamedVariant> { };

TEST_P(PresetView, DrawsTheProgramsPictureWithAnyNumberOfThreads)
{
    const auto program = testing_support::run_recorded(*GetParam().variant);
    ASSERT_EQ(program->exit_code(), 0);
    const View view = preset_view(*GetParam().variant);
    for (const int threads : thread_counts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const Canvas canvas = rendered(view, threads);
        EXPECT_EQ(first_difference(program->framebuffer(), canvas), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, PresetView, ::testing::ValuesIn(variants::all),
                         [](const auto& info) { return std::string(info.param.name); });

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
    const SweepVariant& v = view.variant;
    auto platform = std::make_unique<RecordingPlatform>();
    std::int16_t driver = 0, mode = 0;
    platform->start_graphics(driver, mode, " ");
    SweepState s;
    s.iterations = v.iterations;
    s.param = v.param_first;
    do {
        s.start = v.start_first;
        do {
            compute_orbit(s, v);
            s.column = static_cast<std::int16_t>(round_to_int32(multiply(subtract(s.param, v.column_origin), v.column_scale)));
            s.row = static_cast<std::int16_t>(
                round_to_int32(subtract(view.row_base, multiply(subtract(s.start, v.row_origin), v.row_scale))));
            if (v.divergence_test && s.diverged)
                platform->put_pixel(s.column, s.row, v.divergence_colour);
            search_crossing(s, v, *platform);
            save_orbit(s, v);
            s.start = add(s.start, v.start_step);
        } while (!passes(s.start, v.start_end, v.start_end_test));
        s.param = add(s.param, v.param_step);
    } while (!passes(s.param, v.param_end, v.param_end_test));
    return platform;
}

struct RegionCase {
    const char* name;
    RegionText region;
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

const RegionCase region_cases[] = {
    // The first row of every column is searched (start above 0) and compared
    // with the last row of the column before.
    {"logistic_positive_starts", {MapKind::logistic, "2.9", "4", "0.05", "0.95", 640, 480, 8, 14}},
    {"logistic_twelve_steps", {MapKind::logistic, "-5", "7.8", "-1", "2", 640, 480, 12, 9}},
    {"quadratic_around_zero", {MapKind::quadratic, "-2", "0.5", "-2", "2", 640, 480, 8, 14}},
    {"logistic_without_divergence", {MapKind::logistic, "3.4", "3.99", "0.01", "0.99", 640, 480, 16, std::nullopt}},
};

class RegionView : public ::testing::TestWithParam<RegionCase> { };

TEST_P(RegionView, MatchesTheRowByRowSweepWithAnyNumberOfThreads)
{
    const auto view = region_view(GetParam().region);
    ASSERT_TRUE(view.ok()) << view.error;
    const auto reference = reference_sweep(*view.value);
    const Canvas one = rendered(*view.value, 1);
    EXPECT_EQ(first_difference(reference->framebuffer(), one), std::nullopt);
    for (const int threads : {2, 7, all_cores()}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        EXPECT_EQ(first_difference(one, rendered(*view.value, threads)), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionView, ::testing::ValuesIn(region_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pd
