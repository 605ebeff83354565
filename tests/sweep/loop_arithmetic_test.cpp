// The programs' own arithmetic against what the loop asks of it, and a sweep
// whose orbit meets the divergence limit exactly, run by the loop and by the
// row-by-row reference.

#include "loop_arithmetic_test.h"
#include "run_support.h"
#include "sweep/real48_arithmetic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pd::testing_support {

INSTANTIATE_TYPED_TEST_SUITE_P(Programs, LoopArithmeticTest, testing::Types<Real48Arithmetic>, ArithmeticNames);

namespace {

// The logistic map at param 4000 .. 4003, one column per unit, over the
// starts 0.25, 0.5, 0.75 and 1.0 (rows 375, 350, 325, 300). At param 4000
// and start 0.5 the first element is (0.5 * 4000) * (1 - 0.5) = 1000
// exactly: it stays, and only x2 (about -4e9) is replaced. The row below,
// start 0.25, has x1 = 750 and x2 replaced as well, so both rows have the
// same signs against their start (+ at index 1, - after it) and start 0.5
// has no crossing. Were 1000 itself replaced, index 1 would turn to - and
// be a crossing in colour 1.
SweepVariant meets_the_limit()
{
    SweepVariant v = variants::logwide;
    v.param_first = Real48::from_words(0x008C, 0x0000, 0x7A00);  // 4000.0
    v.param_step = Real48::from_words(0x0081, 0x0000, 0x0000);   // 1.0
    v.param_end = Real48::from_words(0x008C, 0x0000, 0x7A30);    // 4003.0
    v.start_first = Real48::from_words(0x007F, 0x0000, 0x0000);  // 0.25
    v.start_step = Real48::from_words(0x007F, 0x0000, 0x0000);   // 0.25
    v.start_end = Real48::from_words(0x0081, 0x0000, 0x0000);    // 1.0
    v.column_origin = v.param_first;
    v.column_scale = Real48::from_words(0x0081, 0x0000, 0x0000);  // 1.0
    v.row_origin = Real48{};
    v.row_scale = Real48::from_words(0x0087, 0x0000, 0x4800);  // 100.0
    return v;
}

// The put_pixel calls at (column, row), in order.
std::vector<std::string> calls_at(const RecordingPlatform& p, int column, int row)
{
    const std::string prefix = "put_pixel " + std::to_string(column) + ' ' + std::to_string(row) + ' ';
    std::vector<std::string> calls;
    for (const std::string& line : p.log())
        if (line.starts_with(prefix))
            calls.push_back(line);
    return calls;
}

TEST(DivergenceLimit, AnOrbitElementOfExactly1000StaysInTheLoopAndInTheReference)
{
    const auto enable_log = [](RecordingPlatform& p) { p.enable_log(); };
    const auto loop = run_recorded(meets_the_limit(), enable_log);
    const auto reference = run_reference_recorded(meets_the_limit(), enable_log);
    for (const auto* p : {loop.get(), reference.get()}) {
        SCOPED_TRACE(p == loop.get() ? "loop" : "reference");
        EXPECT_EQ(p->exit_code(), 0);
        // Start 0.5 at param 4000: the divergence mark of x2 and no crossing.
        EXPECT_EQ(calls_at(*p, 0, 350), (std::vector<std::string>{"put_pixel 0 350 14"}));
        // Start 0.25 below it: the mark, and the crossing against the zero
        // orbit the run starts with.
        EXPECT_EQ(calls_at(*p, 0, 375), (std::vector<std::string>{"put_pixel 0 375 14", "put_pixel 0 375 1"}));
    }
    EXPECT_EQ(loop->log(), reference->log());
}

}  // namespace
}  // namespace pd::testing_support
