// A view swept wholly in another number type (the own-loop grid source)
// draws what the programs' own loop draws with that type (the label strip
// aside: the own loop draws no label), and in Real48 what the Real48 grid
// draws.

#include <gtest/gtest.h>

#include <string>

#include "platform/recording/counting_platform.h"
#include "number_types/double_arithmetic.h"
#include "number_types/mpfr_arithmetic.h"
#include "sweep/constants.h"
#include "sweep/real48_arithmetic.h"
#include "sweep/sweep_loop.h"
#include "sweep/variants.h"
#include "views/view_renderer.h"

namespace pd {
namespace {

// The framebuffer a program's loop leaves when it runs in Arithmetic.
template <class Arithmetic>
Framebuffer program_in(const SweepVariant& variant)
{
    CountingPlatform platform;
    try {
        run_sweep_loop<Arithmetic>(platform, variant);
    } catch (const CountingExit&) {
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
    for (const auto& [name, variant] :
         {std::pair{"logwide", &variants::logwide}, std::pair{"logzoom", &variants::logzoom},
          std::pair{"quadwide", &variants::quadwide}, std::pair{"quadzoom", &variants::quadzoom},
          std::pair{"logfine8", &variants::logfine8}, std::pair{"logfine16", &variants::logfine16}}) {
        const View view = preset_view(*variant);
        Canvas canvas(view.width, view.height);
        RenderControl control;
        control.threads = 4;
        const RenderOutcome outcome = render_view<Arithmetic>(view, own_loop, canvas, control);
        ASSERT_TRUE(outcome.ok()) << name << ": " << outcome.error;
        EXPECT_EQ(difference(program_in<Arithmetic>(*variant), canvas), "") << name << " in " << Arithmetic::name;
    }
}

TEST(OwnLoop, InDoubleDrawsWhatTheProgramsLoopDrawsInDouble) { expect_the_program_s_picture<DoubleArithmetic>(); }

TEST(OwnLoop, InMpfrAt53BitsDrawsWhatTheProgramsLoopDrawsInIt) { expect_the_program_s_picture<Mpfr53Arithmetic>(); }

TEST(OwnLoop, InReal48DrawsWhatTheExactRendererDraws)
{
    expect_the_program_s_picture<Real48Arithmetic>();
    // And a region view, on one thread and on many.
    for (const int threads : {1, 7}) {
        const SweepVariant& q = variants::quadzoom;
        const Checked<View> view = region_view(variant_region(q), {333, 251});
        ASSERT_TRUE(view.ok()) << view.error;
        Canvas exact(333, 251);
        Canvas whole_loop(333, 251);
        RenderControl control;
        control.threads = threads;
        ASSERT_TRUE(render_view(*view.value, exact, control).ok());
        ASSERT_TRUE(render_view<Real48Arithmetic>(*view.value, own_loop, whole_loop, control).ok());
        EXPECT_TRUE(std::equal(exact.pixels().begin(), exact.pixels().end(), whole_loop.pixels().begin()))
            << threads << " threads";
    }
}

TEST(OwnLoop, DoubleDiffersFromReal48WhereTheirLoopsPart)
{
    // The whole loop in double steps param more exactly: logwide ends one
    // column earlier, and some pixels differ.
    const View view = preset_view(variants::logwide);
    Canvas peer(640, 480);
    const RenderOutcome outcome = render_view<DoubleArithmetic>(view, own_loop, peer);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.columns, 640u);
    EXPECT_NE(difference(program_in<Real48Arithmetic>(variants::logwide), peer), "");
}

}  // namespace
}  // namespace pd
