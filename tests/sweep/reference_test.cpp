// The sweep reuses results between rows and columns; the reference runs the
// rows one by one exactly as defined. Both must make the same platform calls
// in the same order, for every program, whole or stopped by a key.

#include "printers.h"
#include "lane_printers.h"
#include "run_support.h"
#include "real48/run_time_error.h"
#include "sweep/real48_arithmetic.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>
#include <string>
#include <vector>

namespace pd {
namespace {

using SweepRun = std::function<void(Platform&, const SweepVariant&)>;

std::unique_ptr<RecordingPlatform> run_logged(const SweepRun& run, const SweepVariant& v, std::uint64_t key_at_poll)
{
    auto p = std::make_unique<RecordingPlatform>();
    p->enable_log();
    if (key_at_poll != 0)
        p->add_key_at_poll(key_at_poll, ScriptedKey::ordinary(' '));
    try {
        run(*p, v);
    } catch (const ProcessExit&) {
    }
    return p;
}

SweepRun fast_run(const lanes::Kernel& kernel)
{
    return [&kernel](Platform& p, const SweepVariant& v) { run_sweep(p, v, kernel); };
}

void expect_same_calls(const SweepVariant& v, std::uint64_t key_at_poll, const lanes::Kernel& kernel)
{
    const auto fast = run_logged(fast_run(kernel), v, key_at_poll);
    const auto reference = run_logged(&run_reference_sweep, v, key_at_poll);
    ASSERT_EQ(fast->log().size(), reference->log().size());
    for (std::size_t i = 0; i < fast->log().size(); ++i)
        ASSERT_EQ(fast->log()[i], reference->log()[i]) << "call " << i;
    EXPECT_EQ(fast->exit_code(), reference->exit_code());
}

std::string skip_reason(const lanes::Kernel& k)
{
    return "the " + std::string(k.name) + " kernel needs " + k.feature_names() + ", which this CPU lacks";
}

// Every program under every lane kernel the CPU has.
class ReferenceTest : public testing::TestWithParam<std::tuple<variants::NamedVariant, const lanes::Kernel*>> {
protected:
    void SetUp() override
    {
        if (!kernel().supported())
            GTEST_SKIP() << skip_reason(kernel());
    }
    const SweepVariant& variant() const { return *std::get<0>(GetParam()).variant; }
    const lanes::Kernel& kernel() const { return *std::get<1>(GetParam()); }
};

TEST_P(ReferenceTest, CompleteSweepMakesTheSameCalls) { expect_same_calls(variant(), 0, kernel()); }

TEST_P(ReferenceTest, SweepStoppedByAKeyMakesTheSameCalls)
{
    std::mt19937 random(20261222);
    for (int i = 0; i < 3; ++i) {
        const auto poll = std::uniform_int_distribution<std::uint64_t>(1, 150000)(random);
        SCOPED_TRACE("key at poll " + std::to_string(poll));
        expect_same_calls(variant(), poll, kernel());
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ReferenceTest,
                         testing::Combine(testing::ValuesIn(variants::all), testing::ValuesIn(lanes::all_kernels())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::string(std::get<1>(info.param)->name);
                         });

class ReferenceVariants : public testing::TestWithParam<const lanes::Kernel*> {
protected:
    void SetUp() override
    {
        if (!GetParam()->supported())
            GTEST_SKIP() << skip_reason(*GetParam());
    }
};

TEST_P(ReferenceVariants, ChangedWindowsAndMapsMakeTheSameCalls)
{
    // Variants beyond the six: the other map on each window, other step
    // counts, checks swapped. The reuse must hold for any of them.
    for (const auto& nv : variants::all) {
        SweepVariant v = *nv.variant;
        v.map_kind = v.map_kind == MapKind::logistic ? MapKind::quadratic : MapKind::logistic;
        v.iterations = static_cast<std::int16_t>(v.iterations == 8 ? 5 : 20);
        v.divergence_test = !v.divergence_test;
        v.divergence_colour = 9;
        v.pixel_on_hit = !v.pixel_on_hit;
        SCOPED_TRACE(nv.name);
        expect_same_calls(v, 30000, *GetParam());
    }
}

// A window of the logistic map without the divergence test whose orbits
// stay in range in the first column and pass it in later ones: from param
// 4.0 on in steps of 1/8, starts from 1/4 up to 3/4.
SweepVariant overflowing_window()
{
    SweepVariant v = variants::logfine8;
    v.param_first = Real48::from_words(0x0083, 0x0000, 0x0000);  // 4.0
    v.param_step = Real48::from_words(0x007E, 0x0000, 0x0000);   // 0.125
    v.param_end = Real48::from_words(0x0084, 0x0000, 0x0000);    // 8.0
    v.column_origin = v.param_first;
    v.start_first = Real48::from_words(0x007F, 0x0000, 0x0000);  // 0.25
    return v;
}

TEST_P(ReferenceVariants, OverflowInALaterColumnEndsAtTheSameRowAndCallAsRowByRow)
{
    // The column whose orbits overflow is first computed ahead, found to
    // overflow, and run row by row: every call up to the failing row is made,
    // and error 205 comes from the call of the row-by-row loop, the one it
    // comes from when the same column is the first of a run.
    const SweepVariant v = overflowing_window();
    const auto fast = run_logged(fast_run(*GetParam()), v, 0);
    const auto reference = run_logged(&run_reference_sweep, v, 0);
    ASSERT_EQ(reference->exit_code(), 205) << reference->console_line();
    const std::size_t failing_column = reference->labels().size();
    ASSERT_GE(failing_column, 1u) << "the first column must not overflow";
    std::uint64_t rows = 0;
    for (Real48 start = v.start_first; compare(start, v.start_end) < 0; start = add(start, v.start_step))
        ++rows;
    const std::uint64_t rows_before_the_failure = reference->polls() - failing_column * rows;
    ASSERT_GT(rows_before_the_failure, 0u) << "the failing row must not be its column's first";
    ASSERT_LT(rows_before_the_failure, rows);
    ASSERT_EQ(fast->log(), reference->log());
    EXPECT_EQ(fast->exit_code(), 205);

    // The same column as the first of a run.
    SweepVariant from_there = v;
    for (std::size_t i = 0; i < failing_column; ++i)
        from_there.param_first = add(from_there.param_first, v.param_step);
    const auto first = run_logged(fast_run(*GetParam()), from_there, 0);
    ASSERT_EQ(first->exit_code(), 205);
    ASSERT_TRUE(first->labels().empty()) << "the column fails as the first one";
    EXPECT_EQ(fast->console_line(), first->console_line());
    EXPECT_EQ(fast->console_line().rfind("Runtime error 205 at ", 0), 0u) << fast->console_line();
}

INSTANTIATE_TEST_SUITE_P(Kernels, ReferenceVariants, testing::ValuesIn(lanes::all_kernels()),
                         [](const testing::TestParamInfo<const lanes::Kernel*>& info) {
                             return std::string(info.param->name);
                         });

TEST(SignOfDifference, AgreesWithTheSignOfTheSubtraction)
{
    // The shortcut through compare against the full subtraction, on operands
    // of every exponent, near-equal pairs and zeros of both kinds.
    std::mt19937_64 random(7);
    const auto random_real = [&](int exponent) {
        const std::uint64_t bits = random();
        return Real48Bits::from_image((bits & ~std::uint64_t{0xFF}) | static_cast<std::uint64_t>(exponent)).to_real48();
    };
    const ScopedRunTimeErrorHandler throw_errors({[](void*, int code, std::string_view) { throw code; }, nullptr});
    int checked = 0;
    for (int ea = 0; ea <= 255; ++ea) {
        for (int eb = 0; eb <= 255; eb += 1 + ea % 3) {
            for (int i = 0; i < 4; ++i) {
                const Real48 a = random_real(ea);
                Real48 b = random_real(eb);
                if (i == 3 && ea == eb)
                    b = Real48Bits::from_image(Real48Bits(a).image() ^ (random() & 0x3FF00)).to_real48();  // close to a
                int expected = 0;
                try {
                    const Real48 d = subtract(a, b);
                    expected = compare(d, Real48{}) < 0 ? -1 : compare(d, Real48{}) > 0 ? 1 : 0;
                } catch (int) {
                    continue;  // overflow: the shortcut never meets these operands
                }
                ASSERT_EQ(Real48Arithmetic::sign_of_difference(Real48Bits(a), Real48Bits(b)), expected)
                    << to_string(a) << " - " << to_string(b);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 40000);
}

}  // namespace
}  // namespace pd
