// The explorer's whole-loop sweep in another number type draws what the
// programs' own loop draws with that type, and in Real48 what the exact
// renderer draws.

#include <gtest/gtest.h>

#include <string>

#include "bench/sweep/bench_platform.h"
#include "bench/sweep/double_arithmetic.h"
#include "bench/sweep/mpfr40_arithmetic.h"
#include "explorer/peer_sweep.h"
#include "explorer/region.h"
#include "sweep/constants.h"
#include "sweep/real48_arithmetic.h"
#include "sweep/sweep_loop.h"
#include "sweep/variants.h"

namespace pd::explorer {
namespace {

// The framebuffer a program's loop leaves when it runs in Arithmetic.
template <class Arithmetic>
Framebuffer program_in(const SweepVariant& variant)
{
    bench::BenchPlatform platform;
    try {
        run_sweep_loop<Arithmetic>(platform, variant);
    } catch (const bench::BenchExit&) {
    }
    return platform.framebuffer();
}

// How many pixels outside the label strip differ, and the first.
std::string difference(const Framebuffer& program, const Canvas& view)
{
    long count = 0;
    std::string first;
    for (int y = 0; y < Framebuffer::height; ++y)
        for (int x = 0; x < Framebuffer::width; ++x) {
            if (y >= label_top && x <= label_right)
                continue;
            if (program.at(x, y) == view.at(x, y))
                continue;
            if (count++ == 0)
                first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ," + first;
}

template <class Arithmetic>
void expect_the_program_s_picture()
{
    for (const auto& [name, variant] : {std::pair {"logwide", &variants::logwide}, std::pair {"logzoom", &variants::logzoom},
                                        std::pair {"quadwide", &variants::quadwide},
                                        std::pair {"quadzoom", &variants::quadzoom},
                                        std::pair {"logfine8", &variants::logfine8},
                                        std::pair {"logfine16", &variants::logfine16}}) {
        const View view = preset_view(*variant);
        Canvas canvas(view.width, view.height);
        RenderControl control;
        control.threads = 4;
        const RenderOutcome outcome = render_view_in<Arithmetic>(view, canvas, control);
        ASSERT_TRUE(outcome.ok()) << name << ": " << outcome.error;
        EXPECT_EQ(difference(program_in<Arithmetic>(*variant), canvas), "") << name << " in " << Arithmetic::name;
    }
}

TEST(PeerSweep, InDoubleDrawsWhatTheProgramsLoopDrawsInDouble)
{
    expect_the_program_s_picture<bench::DoubleArithmetic>();
}

TEST(PeerSweep, InMpfrAt53BitsDrawsWhatTheProgramsLoopDrawsInIt)
{
    expect_the_program_s_picture<bench::Mpfr53Arithmetic>();
}

TEST(PeerSweep, InReal48DrawsWhatTheExactRendererDraws)
{
    expect_the_program_s_picture<Real48Arithmetic>();
    // And a region view, on one thread and on many.
    for (const int threads : {1, 7}) {
        const Checked<View> view = view_of(presets()[*preset_index("quadzoom")].region, {333, 251});
        ASSERT_TRUE(view.ok()) << view.error;
        Canvas exact(333, 251);
        Canvas whole_loop(333, 251);
        RenderControl control;
        control.threads = threads;
        ASSERT_TRUE(render_view(*view.value, exact, control).ok());
        ASSERT_TRUE(render_view_in<Real48Arithmetic>(*view.value, whole_loop, control).ok());
        EXPECT_TRUE(std::equal(exact.pixels().begin(), exact.pixels().end(), whole_loop.pixels().begin()))
            << threads << " threads";
    }
}

TEST(PeerSweep, DoubleDiffersFromReal48WhereTheirLoopsPart)
{
    // The whole loop in double steps param more exactly: logwide ends one
    // column earlier, and some pixels differ.
    const View view = preset_view(variants::logwide);
    Canvas peer(640, 480);
    const RenderOutcome outcome = render_view_in<bench::DoubleArithmetic>(view, peer, {});
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.columns, 640u);
    EXPECT_NE(difference(program_in<Real48Arithmetic>(variants::logwide), peer), "");
}

}  // namespace
}  // namespace pd::explorer
