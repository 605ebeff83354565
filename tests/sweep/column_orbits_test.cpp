// A column's orbits computed in the lanes of every kernel against the rows
// computed one by one with the scalar operations: elements, divergence,
// signs and crossings, on the programs' own columns, on orbits so small that
// their differences underflow, and on columns where some rows overflow.

#include "real48_printers.h"

#include "lane_printers.h"
#include "real48/lanes.h"
#include "real48/real48.h"
#include "real48/real48_bits.h"
#include "real48/run_time_error.h"
#include "sweep/column_orbits.h"
#include "sweep/constants.h"
#include "sweep/variants.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace pd {
namespace {

using Words = Real48::Words;

// One row as the definition computes it, with the scalar operations in
// their order; `overflow` when one of them (the map's, or a difference the
// crossing search may take) raised run-time error 205.
struct ScalarRow {
    std::array<Real48, 21> x{};
    bool diverged = false;
    std::array<int, 21> sign{};
    bool overflow = false;
};

int sign_of_value(Real48 r) { return compare(r, Real48{}) < 0 ? -1 : compare(r, Real48{}) > 0 ? 1 : 0; }

ScalarRow scalar_row(const SweepVariant& v, Real48 param, Real48 start)
{
    const ScopedRunTimeErrorHandler throw_errors({[](void*, int code, std::string_view) { throw code; }, nullptr});
    ScalarRow row;
    try {
        row.x[0] = start;
        for (int k = 1; k <= v.iterations; ++k) {
            const Real48 x = row.x[static_cast<std::size_t>(k - 1)];
            Real48 next;
            if (v.map_kind == MapKind::logistic) {
                const Real48 t = subtract(one, x);
                const Real48 u = multiply(x, param);
                next = multiply(u, t);
            } else {
                const Real48 u = multiply(x, x);
                next = add(u, param);
            }
            if (v.divergence_test && compare(next.magnitude(), divergence_limit) > 0) {
                next = Real48{};
                row.diverged = true;
            }
            row.x[static_cast<std::size_t>(k)] = next;
        }
        for (int k = 1; k < v.iterations; ++k)
            row.sign[static_cast<std::size_t>(k)]
                = sign_of_value(subtract(row.x[static_cast<std::size_t>(k)], row.x[0]));
    } catch (int code) {
        EXPECT_EQ(code, 205);
        row.overflow = true;
    }
    return row;
}

int first_change(const ScalarRow& previous, const ScalarRow& row, int iterations)
{
    for (int k = 1; k < iterations; ++k)
        if (row.sign[static_cast<std::size_t>(k)] != previous.sign[static_cast<std::size_t>(k)])
            return k;
    return 0;
}

std::vector<Real48> starts_of(const SweepVariant& v)
{
    std::vector<Real48> starts;
    Real48 start = v.start_first;
    do {
        starts.push_back(start);
        start = add(start, v.start_step);
    } while (
        !(v.start_end_test == EndTest::greater ? compare(start, v.start_end) > 0 : compare(start, v.start_end) >= 0));
    return starts;
}

// Holds every row of `out` against the scalar rows; stops at the first
// difference with a message that names it.
void expect_same_column(const SweepVariant& v, Real48 param, const std::vector<Real48>& starts, const ColumnOrbits& out)
{
    ASSERT_EQ(out.rows(), starts.size());
    ASSERT_EQ(out.iterations(), v.iterations);
    ScalarRow previous;
    for (std::size_t r = 0; r < starts.size(); ++r) {
        const ScalarRow row = scalar_row(v, param, starts[r]);
        SCOPED_TRACE("param " + to_string(param) + ", row " + std::to_string(r) + ", start " + to_string(starts[r]));
        ASSERT_FALSE(row.overflow);
        for (int k = 0; k <= v.iterations; ++k)
            ASSERT_EQ(out.element(k, r).words(), row.x[static_cast<std::size_t>(k)].words()) << "element " << k;
        ASSERT_EQ(out.diverged(r), row.diverged);
        for (int k = 1; k < v.iterations; ++k)
            ASSERT_EQ(out.sign(k, r), row.sign[static_cast<std::size_t>(k)]) << "sign at " << k;
        const auto signs = out.signs_of(r);
        for (int k = 1; k < v.iterations; ++k)
            ASSERT_EQ(signs[static_cast<std::size_t>(k)], row.sign[static_cast<std::size_t>(k)]) << "signs_of at " << k;
        if (r == 0)
            ASSERT_EQ(out.crossing_against(ColumnOrbits::Signs{}, 0), first_change(ScalarRow{}, row, v.iterations));
        else
            ASSERT_EQ(out.crossing(r), first_change(previous, row, v.iterations));
        previous = row;
    }
}

struct ProgramCase {
    const lanes::Kernel* kernel;
    variants::NamedVariant program;
};

std::string name_of(const ProgramCase& c) { return std::string(c.kernel->name) + "_" + c.program.name; }
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << name_of(c); }

std::vector<ProgramCase> program_cases()
{
    std::vector<ProgramCase> cases;
    for (const lanes::Kernel* k : lanes::all_kernels())
        for (const auto& p : variants::all)
            cases.push_back({k, p});
    return cases;
}

std::string skip_reason(const lanes::Kernel& k)
{
    return "the " + std::string(k.name) + " kernel needs " + k.feature_names() + ", which this CPU lacks";
}

class ProgramColumns : public testing::TestWithParam<ProgramCase> { };

// Every fourth column of each program, the last one included, with all its rows.
TEST_P(ProgramColumns, AgreeWithTheScalarRows)
{
    const ProgramCase& c = GetParam();
    if (!c.kernel->supported())
        GTEST_SKIP() << skip_reason(*c.kernel);
    const SweepVariant& v = *c.program.variant;
    const std::vector<Real48> starts = starts_of(v);
    ColumnOrbits out;
    Real48 param = v.param_first;
    int column = 0;
    bool last;
    do {
        const Real48 next = add(param, v.param_step);
        last = v.param_end_test == EndTest::greater ? compare(next, v.param_end) > 0 : compare(next, v.param_end) >= 0;
        if (column % 4 == 0 || last) {
            ASSERT_TRUE(compute_column_orbits(*c.kernel, v, param, starts, out)) << "column " << column;
            expect_same_column(v, param, starts, out);
            if (HasFatalFailure())
                return;
        }
        param = next;
        ++column;
    } while (!last);
}

INSTANTIATE_TEST_SUITE_P(Kernels, ProgramColumns, testing::ValuesIn(program_cases()),
                         [](const testing::TestParamInfo<ProgramCase>& info) { return name_of(info.param); });

class KernelColumns : public testing::TestWithParam<const lanes::Kernel*> {
protected:
    void SetUp() override
    {
        if (!GetParam()->supported())
            GTEST_SKIP() << skip_reason(*GetParam());
    }
};

// The value `steps` units of the last place above x in magnitude (below
// for negative steps), for x not zero and the result in range.
Real48 neighbour(Real48 x, int steps)
{
    const std::uint64_t key
        = (static_cast<std::uint64_t>(x.exponent()) << 39 | x.fraction()) + static_cast<std::uint64_t>(steps);
    const std::uint64_t image
        = (key >> 39) | (key & ((std::uint64_t{1} << 39) - 1)) << 8 | (x.is_negative() ? std::uint64_t{1} << 47 : 0);
    return Real48Bits::from_image(image).to_real48();
}

TEST_P(KernelColumns, DifferencesThatUnderflowHaveSignZero)
{
    // Starts so small that x * x underflows, so x1 = param exactly under the
    // quadratic map. x1 - x0 for x0 one unit below param is zero, with no
    // error, when param's exponent byte is 40 or less (the difference
    // normalises below exponent 1) although x1 and x0 differ; from 41 on it
    // survives. Rows of either sign, and rows further away, alongside.
    struct Case {
        Real48 param;
        int first_sign;  // of row 0, one unit below param
    };
    const Case cases[] = {
        {Real48::from_words(0x341E, 0x1234, 0x0567), 0},  // exponent byte 30
        {Real48::from_words(0x0028, 0x0000, 0x0000), 0},  // 40: one unit below has exponent 39
        {Real48::from_words(0x0029, 0x0000, 0x0000), 1},  // 41
        {Real48::from_words(0x0031, 0x0000, 0x0000), 1},  // 49
    };
    const SweepVariant v = variants::quadwide;
    ColumnOrbits out;
    for (const Case& c : cases) {
        SCOPED_TRACE(to_string(c.param));
        const Real48 below = neighbour(c.param, -1);
        const std::vector<Real48> starts{below,
                                         c.param,
                                         neighbour(c.param, 1),
                                         c.param.negated(),
                                         below.negated(),
                                         neighbour(c.param, 1 << 20),
                                         neighbour(c.param, -7),
                                         neighbour(c.param, 2),
                                         Real48{}};
        ASSERT_TRUE(compare(c.param, below) > 0);
        ASSERT_EQ(below.exponent() + (c.param.fraction() == 0 ? 1 : 0), c.param.exponent());
        ASSERT_TRUE(compute_column_orbits(*GetParam(), v, c.param, starts, out));
        expect_same_column(v, c.param, starts, out);
        EXPECT_EQ(out.element(1, 0).words(), c.param.words());
        EXPECT_EQ(out.sign(1, 0), c.first_sign);
    }
}

TEST_P(KernelColumns, ReplacedElementsContinueAsTheDefinitionSays)
{
    // Rows that leave the limit at different steps, or never, side by side,
    // under both maps: a logistic orbit stays 0.0 after a replacement, a
    // quadratic one continues from param.
    SweepVariant v = variants::quadwide;
    const Real48 param = Real48::from_words(0x0083, 0x0000, 0xA000);  // -5.0
    const std::vector<Real48> starts{
        v.start_first,                               // -1.6000000000003638
        Real48::from_words(0x0081, 0x0000, 0x8000),  // -1.0
        Real48{},
        Real48::from_words(0x0082, 0x0000, 0x0000),  // 2.0
        Real48::from_words(0x0084, 0x0000, 0x2000),  // 10.0
        Real48::from_words(0x0085, 0x0000, 0x7A00),  // 31.25
        Real48::from_words(0x0080, 0x0000, 0x0000),  // 0.5
    };
    ColumnOrbits out;
    for (const MapKind map : {MapKind::quadratic, MapKind::logistic}) {
        v.map_kind = map;
        ASSERT_TRUE(compute_column_orbits(*GetParam(), v, param, starts, out));
        expect_same_column(v, param, starts, out);
    }
    // 0 * 0 + 1000 is exactly the limit and stays; 1000 * 1000 + 1000 is replaced.
    v.map_kind = MapKind::quadratic;
    const Real48 limit = Real48::from_words(0x008A, 0x0000, 0x7A00);
    ASSERT_TRUE(compute_column_orbits(*GetParam(), v, limit, std::vector<Real48>{Real48{}}, out));
    expect_same_column(v, limit, std::vector<Real48>{Real48{}}, out);
    EXPECT_EQ(out.element(1, 0).words(), limit.words());
    EXPECT_EQ(out.element(2, 0).words(), Words{});
    EXPECT_TRUE(out.diverged(0));
}

TEST_P(KernelColumns, ColumnWithAnOverflowingRowIsRefused)
{
    // Without the divergence test. At param 8 an orbit from 0.5 passes the
    // range in eight steps while those from 0.0 and 1.0 stay at 0.0, so
    // overflowing rows sit among normal ones at different lane positions. A
    // large negative start lets x1 - x0 overflow although no map step does.
    // A column is refused exactly when some row overflows.
    SweepVariant v = variants::logfine8;
    const Real48 zero{};
    const Real48 one_value = Real48::from_words(0x0081, 0x0000, 0x0000);
    const Real48 half = Real48::from_words(0x0080, 0x0000, 0x0000);
    const Real48 eight = Real48::from_words(0x0084, 0x0000, 0x0000);
    const Real48 two = Real48::from_words(0x0082, 0x0000, 0x0000);
    const Real48 big = Real48::from_words(0x00FF, 0x0000, 0xC000);   // -1.5 * 2^126
    const Real48 tiny = Real48::from_words(0xAB02, 0xAAAA, 0x2AAA);  // about 2/3 * 2^-126
    const std::vector<Real48> mixed{zero, one_value, half, zero, zero,      one_value, one_value,
                                    zero, zero,      half, zero, one_value, zero};
    const std::vector<Real48> calm{zero, one_value, zero, zero, one_value, zero, one_value, zero, zero};
    const std::vector<Real48> program_starts = starts_of(v);
    Real48 last_param = v.param_first;
    for (Real48 p = v.param_first; compare(p, v.param_end) < 0; p = add(p, v.param_step))
        last_param = p;
    struct Case {
        const char* what;
        MapKind map;
        Real48 param;
        const std::vector<Real48>& starts;
        bool refused;
    };
    const std::vector<Real48> difference_rows{program_starts[0], big, program_starts[1]};
    const Case cases[] = {
        {"logistic at 8, two rows of thirteen overflow", MapKind::logistic, eight, mixed, true},
        {"logistic at 8, no row from 0.5", MapKind::logistic, eight, calm, false},
        {"logistic at 8, the program's rows", MapKind::logistic, eight, program_starts, true},
        {"logistic at the last param, which the program reaches", MapKind::logistic, last_param, program_starts, false},
        {"quadratic at 2", MapKind::quadratic, two, program_starts, true},
        {"a difference beyond the range", MapKind::logistic, tiny.negated(), difference_rows, true},
    };
    ColumnOrbits out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v.map_kind = c.map;
        int overflowing = 0;
        for (const Real48 s : c.starts)
            overflowing += scalar_row(v, c.param, s).overflow ? 1 : 0;
        ASSERT_EQ(overflowing != 0, c.refused) << overflowing << " of " << c.starts.size() << " rows overflow";
        const bool computed = compute_column_orbits(*GetParam(), v, c.param, c.starts, out);
        EXPECT_EQ(computed, !c.refused);
        if (computed)
            expect_same_column(v, c.param, c.starts, out);
    }
}

TEST_P(KernelColumns, DifferenceOfAnElementNearTheEndOfTheRangeIsRefused)
{
    // Logistic, no divergence test, two iterations: from x0 about 0.95 * 2^126
    // at param about 1.22 * 2^-126, x1 is about -1.1 * 2^126 and x2 about
    // -1.5 * 2^126: neither step overflows, but x1 - x0 does, although x0
    // and x1 each lie inside the range. Rows from 0.5 and 0.0 alongside.
    SweepVariant v = variants::logfine8;
    v.iterations = 2;
    const Real48 x0 = Real48::from_words(0x00FE, 0x0000, 0x7333);
    const Real48 param = Real48::from_words(0x0003, 0x0000, 0x1C02);
    {
        const ScopedRunTimeErrorHandler throw_errors({[](void*, int code, std::string_view) { throw code; }, nullptr});
        try {
            const Real48 x1 = multiply(multiply(x0, param), subtract(one, x0));
            const Real48 x2 = multiply(multiply(x1, param), subtract(one, x1));
            ASSERT_TRUE(compare(x1, Real48::from_words(0x00FF, 0x0000, 0x8000)) < 0);  // below -2^126
            ASSERT_TRUE(compare(x2, Real48{}) < 0);
        } catch (int code) {
            FAIL() << "a map step raised " << code;
        }
    }
    const Real48 half = Real48::from_words(0x0080, 0x0000, 0x0000);
    const std::vector<Real48> starts{half, Real48{}, x0, half, half};
    ASSERT_TRUE(scalar_row(v, param, x0).overflow);
    ColumnOrbits out;
    EXPECT_FALSE(compute_column_orbits(*GetParam(), v, param, starts, out));
    const std::vector<Real48> without{half, Real48{}, half, half, half};
    ASSERT_TRUE(compute_column_orbits(*GetParam(), v, param, without, out));
    expect_same_column(v, param, without, out);
}

// The Real48 value that the double d (zero or of at most 40 significant
// bits, 2^-128 <= |d| < 2^127) is.
Real48 real48_of(double d)
{
    const auto bits = __builtin_bit_cast(std::uint64_t, d);
    const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);
    if (magnitude == 0)
        return Real48{};
    const std::uint64_t image
        = (magnitude >> 5 & 0x7FFF'FFFF'FF00) | (bits >> 16 & 0x8000'0000'0000) | ((magnitude >> 52) - (1023 - 129));
    return Real48Bits::from_image(image).to_real48();
}

TEST_P(KernelColumns, LogisticStepsOfSmallElementsRoundAsSubtractDoes)
{
    // 1 - x for |x| below 2^-8: subtract() cuts x off below 2^-47 before it
    // rounds, so 1 - x rounds up from just below a halfway point h where x
    // lies a little above 1 - h, and 1 - x for |x| below 2^-40 is 1.0. Starts
    // at such points and around them, of both signs, and small ones at random
    // exponents, under params that keep the orbits small or let them grow.
    std::vector<Real48> starts;
    const auto both_signs = [&](double x) {
        starts.push_back(real48_of(x));
        starts.push_back(real48_of(-x));
    };
    for (const double m : {0.0, 1.0, 5.0, 1023.0, 524289.0}) {
        const double base = std::ldexp(2 * m + 1, -41);  // 1 - base is halfway between two 40-bit values
        for (const double delta : {0.0, 0x1p-60, -0x1p-60, 0x1p-56, -0x1p-56, 0x1p-47, -0x1p-47, 0x1p-47 + 0x1p-60,
                                   0x1p-47 - 0x1p-60, 0x1p-46})
            both_signs(base + delta);
    }
    for (const double x : {0x1p-41, 0x1.8p-41, 0x1.fffffp-41, 0x1p-40, 0x1.0000000002p-40, 0x1.fffffffffep-9, 0x1p-8})
        both_signs(x);
    std::uint64_t state = 0x9E37'79B9'7F4A'7C15;
    for (int i = 0; i < 200; ++i) {
        state = state * 6364136223846793005 + 1442695040888963407;
        const double fraction = 1.0 + static_cast<double>(state >> 24 & 0xFF'FFFF'FFFF) * 0x1p-40;
        both_signs(std::ldexp(fraction, -9 - static_cast<int>(state >> 8 & 31)));  // 2^-40 .. 2^-8
    }
    SweepVariant v = variants::logfine8;  // logistic, no divergence test
    ColumnOrbits out;
    for (const double param : {0.5, -0.75, 3.9, 0x1.8p-19, 1.0}) {
        SCOPED_TRACE(param);
        ASSERT_TRUE(compute_column_orbits(*GetParam(), v, real48_of(param), starts, out));
        expect_same_column(v, real48_of(param), starts, out);
    }
}

TEST_P(KernelColumns, IterationsOutsideTwoToTwentyAreRefused)
{
    SweepVariant v = variants::logfine16;
    const std::vector<Real48> starts{Real48::from_words(0x0080, 0x0000, 0x0000)};
    ColumnOrbits out;
    for (const int iterations : {0, 1, 21, 40}) {
        v.iterations = static_cast<std::int16_t>(iterations);
        EXPECT_FALSE(compute_column_orbits(*GetParam(), v, v.param_first, starts, out)) << iterations;
    }
    for (const int iterations : {2, 20}) {
        v.iterations = static_cast<std::int16_t>(iterations);
        ASSERT_TRUE(compute_column_orbits(*GetParam(), v, v.param_first, starts, out)) << iterations;
        expect_same_column(v, v.param_first, starts, out);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelColumns, testing::ValuesIn(lanes::all_kernels()),
                         [](const testing::TestParamInfo<const lanes::Kernel*>& info) {
                             return std::string(info.param->name);
                         });

}  // namespace
}  // namespace pd
