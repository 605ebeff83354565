// The range and overflow checks of the builds that have them, driven by
// variants made for the purpose: an orbit index, a loop counter and a pixel
// coordinate out of range end a checked build with run-time error 201 or 215,
// and leave an unchecked one running. Variants whose iterations leave 2..20
// run on the row-by-row reference only; run_sweep refuses them.

#include "run_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace pd {
namespace {

using testing_support::run_recorded;
using testing_support::run_reference_recorded;
using testing_support::words;

// "Runtime error NNN at XXXX:XXXX." and CR LF, with upper-case hex digits.
bool is_error_line(const std::string& line, int code)
{
    const std::string head = "Runtime error " + std::to_string(code) + " at ";
    if (line.size() != head.size() + 9 + 3 || line.compare(0, head.size(), head) != 0)
        return false;
    for (std::size_t i = 0; i < 9; ++i) {
        const char c = line[head.size() + i];
        const bool hex = std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
        if (i == 4 ? c != ':' : !hex)
            return false;
    }
    return line.compare(head.size() + 9, 3, ".\r\n") == 0;
}

// logwide over a narrow window (columns of param -5 .. -4), with pixel
// columns shifted far right of the 16-bit range: param + 700 times 50.
SweepVariant shifted_columns(bool checks)
{
    SweepVariant v = variants::logwide;
    v.param_end = words(0x0083, 0x0000, 0x8000);      // -4.0
    v.column_origin = words(0x008A, 0x0000, 0xAF00);  // -700.0
    v.arithmetic_checks = checks;
    return v;
}

TEST(ArithmeticChecks, OrbitIndexBeyondTheOrbitIs201)
{
    SweepVariant v = variants::logfine8;
    v.iterations = 21;
    const auto p = run_reference_recorded(v);
    EXPECT_EQ(p->exit_code(), 201);
    EXPECT_TRUE(is_error_line(p->console_line(), 201)) << p->console_line();
    EXPECT_EQ(p->put_pixel_calls(), 0u);
    EXPECT_EQ(p->polls(), 0u);  // it stops inside the first row
}

TEST(ArithmeticChecks, SearchCounterOverflowIs215)
{
    // One step per orbit: the search never meets its end index and, with a
    // negative start, touches no element, so its counter runs to 32767 and
    // the next step overflows.
    SweepVariant v = variants::logwide;
    v.iterations = 1;
    v.arithmetic_checks = true;
    const auto p = run_reference_recorded(v);
    EXPECT_EQ(p->exit_code(), 215);
    EXPECT_TRUE(is_error_line(p->console_line(), 215)) << p->console_line();
    EXPECT_EQ(p->polls(), 0u);
}

TEST(ArithmeticChecks, PixelCoordinateOutsideSixteenBitsIs201WhenChecked)
{
    for (const auto run : {testing_support::SweepRun{&run_sweep}, testing_support::SweepRun{&run_reference_sweep}}) {
        const auto p = run_recorded(shifted_columns(true), {}, run);
        EXPECT_EQ(p->exit_code(), 201);
        EXPECT_TRUE(is_error_line(p->console_line(), 201)) << p->console_line();
        EXPECT_EQ(p->put_pixel_calls(), 0u);
    }
}

TEST(ArithmeticChecks, PixelCoordinateWrapsToSixteenBitsWhenUnchecked)
{
    // (-5 + 700) * 50 = 34750, kept as 34750 - 65536 = -30786: off the
    // screen, so the pixel is dropped, and the run ends normally.
    const auto p = run_recorded(shifted_columns(false), [](RecordingPlatform& p) { p.enable_log(); });
    EXPECT_EQ(p->exit_code(), 0);
    EXPECT_EQ(p->console_line(), "");
    ASSERT_GE(p->log().size(), 4u);
    EXPECT_EQ(p->log()[3], "put_pixel -30786 400 14");
    EXPECT_EQ(p->labels().size(), 51u);
    // Nothing reached the screen but the label.
    const Framebuffer& fb = p->framebuffer();
    for (int y = 0; y < label_top; ++y)
        for (int x = 0; x < Framebuffer::width; ++x)
            ASSERT_EQ(fb.at(x, y), 0);
}

TEST(ArithmeticChecks, ProgramsWithChecksNeverTripThem)
{
    // The checked builds run to their end; their complete figures are
    // checked elsewhere, here only that a short run passes every check.
    for (const SweepVariant* v : {&variants::logfine8, &variants::logfine16}) {
        const auto p
            = run_recorded(*v, [](RecordingPlatform& p) { p.add_key_at_poll(2000, ScriptedKey::ordinary(' ')); });
        EXPECT_EQ(p->exit_code(), 0);
        EXPECT_EQ(p->polls(), 2000u);
    }
}

TEST(ArithmeticChecksDeathTest, UncheckedVariantWithTooManyIterationsIsRefused)
{
    // Without checks an index beyond the orbit would write past it; such a
    // variant is refused before anything runs.
    SweepVariant v = variants::logwide;
    v.iterations = 21;
    EXPECT_DEATH(run_reference_recorded(v), "iterations outside 2\\.\\.20");
}

struct IllFormed {
    const char* name;
    void (*change)(SweepVariant&);
};

const IllFormed ill_formed[] = {
    {"iterations_21_with_checks", [](SweepVariant& v) { v.iterations = 21; }},
    {"iterations_1", [](SweepVariant& v) { v.iterations = 1; }},
    {"colour_16", [](SweepVariant& v) { v.divergence_colour = 16; }},
    {"param_step_zero", [](SweepVariant& v) { v.param_step = Real48{}; }},
    {"start_step_negative", [](SweepVariant& v) { v.start_step = v.start_step.negated(); }},
    {"param_starts_at_its_bound", [](SweepVariant& v) { v.param_first = v.param_end; }},
    {"start_starts_past_its_bound", [](SweepVariant& v) { v.start_first = add(v.start_end, v.start_step); }},
};

TEST(ArithmeticChecksDeathTest, RunSweepRefusesAVariantThatIsNotWellFormed)
{
    for (const IllFormed& c : ill_formed) {
        SCOPED_TRACE(c.name);
        SweepVariant v = variants::logfine8;
        c.change(v);
        ASSERT_FALSE(well_formed(v));
        EXPECT_DEATH(run_recorded(v), "run_sweep: the variant is not well-formed");
    }
}

}  // namespace
}  // namespace pd
