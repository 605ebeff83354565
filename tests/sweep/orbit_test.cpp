// One grid point at a time: orbits, divergence replacement, signs and the
// crossing search.

#include "real48_printers.h"
#include "run_support.h"
#include "sweep/format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pd {
namespace {

using testing_support::words;
using W = Real48::Words;

// Zero with all bits clear. Tests compare words against it, which is stricter than comparing
// values: a zero exponent with leftover fraction bits would not match.
constexpr W zero_words{0x0000, 0x0000, 0x0000};

// Builds the state for one grid point. Everything not set here starts out cleared, so the previous
// orbit is all zero, as on the first row of a run, and column and row are 0. Just the iteration
// count is taken from the variant, which is why the functions under test get the variant again.
SweepState state_for(const SweepVariant& v, Real48 param, Real48 start)
{
    SweepState s{};
    s.iterations = v.iterations;
    s.param = param;
    s.start = start;
    return s;
}

struct SignCase {
    const char* name;
    W value;
    W sign;
};

void PrintTo(const SignCase& c, std::ostream* os) { *os << c.name; }

// Expected signs are the exact words of 0, 1.0 and -1.0, so neither the size of a value nor junk
// in a zero may show in the result.
const SignCase sign_cases[] = {
    {"zero", {0x0000, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000}},
    {"zero_with_junk", {0x1200, 0x3456, 0x0000}, {0x0000, 0x0000, 0x0000}},
    // The sign bit decides a comparison before anything else is looked at.
    {"zero_exponent_with_sign_bit", {0x1200, 0x3456, 0x8000}, {0x0081, 0x0000, 0x8000}},
    {"smallest_positive", {0x0001, 0x0000, 0x0000}, {0x0081, 0x0000, 0x0000}},
    {"smallest_negative", {0x0001, 0x0000, 0x8000}, {0x0081, 0x0000, 0x8000}},
    {"largest", {0xFFFF, 0xFFFF, 0x7FFF}, {0x0081, 0x0000, 0x0000}},
    {"minus_five", {0x0083, 0x0000, 0xA000}, {0x0081, 0x0000, 0x8000}},
};

class SignOfTest : public testing::TestWithParam<SignCase> { };

TEST_P(SignOfTest, GivesTheExactConstant)
{
    EXPECT_EQ(sign_of(Real48::from_words(GetParam().value)).words(), GetParam().sign);
}

INSTANTIATE_TEST_SUITE_P(Values, SignOfTest, testing::ValuesIn(sign_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An element equal to the start must count as neither above nor below it.
TEST(SignOf, DifferenceOfEqualValuesIsZero)
{
    const Real48 x = words(0x717A, 0x0A3D, 0x23D7);
    EXPECT_EQ(sign_of(subtract(x, x)).words(), zero_words);
}

// Each step is (x * param) * (1 - x): from 10 it is -50 * -9 = 450, from 450 it is -2250 * -449 =
// 1 010 250. Once an element is 0 the product stays 0, so the orbit cannot leave it again.
TEST(ComputeOrbit, LogisticElementBeyond1000IsReplacedAndTheRestFollowsFromZero)
{
    // param -5, start -1: -1, 10, 450, then 1 010 250 is replaced by 0.
    const SweepVariant& v = variants::logwide;
    SweepState s = state_for(v, words(0x0083, 0x0000, 0xA000), words(0x0081, 0x0000, 0x8000));
    compute_orbit(s, v);
    EXPECT_TRUE(s.diverged);
    EXPECT_EQ(s.orbit[0].words(), (W{0x0081, 0x0000, 0x8000}));
    EXPECT_EQ(s.orbit[1].words(), (W{0x0084, 0x0000, 0x2000}));  // 10
    EXPECT_EQ(s.orbit[2].words(), (W{0x0089, 0x0000, 0x6100}));  // 450
    for (int k = 3; k <= 8; ++k)
        EXPECT_EQ(s.orbit[static_cast<std::size_t>(k)].words(), zero_words) << "element " << k;
    // The variant runs 8 steps; these elements lie past the orbit and must still be as state_for
    // left them.
    for (int k = 9; k <= 20; ++k)
        EXPECT_EQ(s.orbit[static_cast<std::size_t>(k)].words(), zero_words) << "element " << k;
}

// Each step is x * x + param, so a replaced element does not end the orbit as it does in the
// logistic map. From -1.6 the values are about -2.44, 0.95, -4.09, 11.73 and 132.67 before the
// limit is passed.
TEST(ComputeOrbit, QuadraticContinuesFromParamAfterAReplacement)
{
    // param -5, start -1.6: element 6 (about 17 597) is replaced, then
    // 0 * 0 + param = -5 and (-5)^2 - 5 = 20, both exact.
    const SweepVariant& v = variants::quadwide;
    SweepState s = state_for(v, words(0x0083, 0x0000, 0xA000), words(0xCD81, 0xCCCC, 0xCCCC));
    compute_orbit(s, v);
    EXPECT_TRUE(s.diverged);
    // A nonzero exponent byte means a nonzero value, so none of these was replaced.
    for (int k = 1; k <= 5; ++k)
        EXPECT_NE(s.orbit[static_cast<std::size_t>(k)].exponent(), 0) << "element " << k;
    EXPECT_EQ(s.orbit[5].words().w0 & 0xFF, 0x88);  // 132.67: between 128 and 256
    EXPECT_EQ(s.orbit[6].words(), zero_words);
    EXPECT_EQ(s.orbit[7].words(), (W{0x0083, 0x0000, 0xA000}));  // -5
    EXPECT_EQ(s.orbit[8].words(), (W{0x0085, 0x0000, 0x2000}));  // 20
}

TEST(ComputeOrbit, QuadzoomElementJustBelow1000StaysAndTheReplacedOneRestartsAtParam)
{
    // param -3.5, start 0.655 (accumulated): elements 1..4 stay (the 4th is
    // 999.83), element 5 is replaced, then -3.5, 8.75 and 73.0625 exactly.
    const SweepVariant& v = variants::quadzoom;
    Real48 start = v.start_first;
    // Adds step by step instead of multiplying, because each addition rounds and the start is
    // meant to carry that accumulated error.
    for (int row = 0; row < 151; ++row)  // -0.1 + 151 * 0.005
        start = add(start, v.start_step);
    SweepState s = state_for(v, v.param_first, start);
    compute_orbit(s, v);
    EXPECT_TRUE(s.diverged);
    // The two comparisons bracket element 4 between 996 and 1000: near enough to the limit to show
    // that the test is on 1000 itself and not on some rounder bound below it.
    EXPECT_TRUE(compare(s.orbit[4], divergence_limit) < 0);
    EXPECT_TRUE(compare(s.orbit[4], words(0x008A, 0x0000, 0x7900)) > 0);  // above 996
    EXPECT_EQ(s.orbit[5].words(), zero_words);
    EXPECT_EQ(s.orbit[6].words(), (W{0x0082, 0x0000, 0xE000}));  // -3.5
    EXPECT_EQ(s.orbit[7].words(), (W{0x0084, 0x0000, 0x0C00}));  // 8.75
    EXPECT_EQ(s.orbit[8].words(), (W{0x0087, 0x0000, 0x1220}));  // 73.0625
}

TEST(ComputeOrbit, MagnitudeOfExactly1000IsKept)
{
    // x1 = 0 * 0 + 1000 = 1000 exactly stays; x2 = 1 001 000 is replaced;
    // x3 = 1000 again. With -1000 the same holds for the magnitude.
    const SweepVariant& v = variants::quadwide;
    // For -1000 the second element is 1 000 000 - 1000 = 999 000, which is replaced as well.
    for (const Real48 param : {divergence_limit, divergence_limit.negated()}) {
        SweepState s = state_for(v, param, Real48{});
        compute_orbit(s, v);
        EXPECT_EQ(s.orbit[1].words(), param.words());
        EXPECT_EQ(s.orbit[2].words(), zero_words);
        EXPECT_EQ(s.orbit[3].words(), param.words());
        EXPECT_TRUE(s.diverged);

        // One step only: 1000 itself does not count as diverged.
        SweepState one_step = state_for(v, param, Real48{});
        // With 8 steps the second element sets the flag in any case. Stopping after the first
        // leaves 1000 as the largest magnitude seen.
        one_step.iterations = 1;
        compute_orbit(one_step, v);
        EXPECT_EQ(one_step.orbit[1].words(), param.words());
        EXPECT_FALSE(one_step.diverged);
    }
}

// Each element is roughly the one before times param. Element 4 would be near -5E-43, below the
// smallest representable magnitude of about 2.9E-39, and becomes a plain zero that must not set
// the diverged flag.
TEST(ComputeOrbit, TinyOrbitsUnderflowToZeroWithoutError)
{
    // logwide, column 250 (param -8.4e-11), row with start -0.00999999998:
    // elements 1..3 shrink by ~10^-10 each step, element 4 underflows to 0.
    const SweepVariant& v = variants::logwide;
    Real48 start = v.start_first;
    for (int row = 0; row < 99; ++row)
        start = add(start, v.start_step);
    // Pins the accumulated start first, since the decimal values below depend on its last bits.
    EXPECT_EQ(format_real48(start, 17).view(), "-9.9999999841E-03");
    SweepState s = state_for(v, words(0x005F, 0x0000, 0xB8E0), start);
    compute_orbit(s, v);
    EXPECT_FALSE(s.diverged);
    EXPECT_EQ(to_decimal_string(s.orbit[1]), "8.4912130523378728e-13");
    EXPECT_EQ(to_decimal_string(s.orbit[2]), "-7.1386830907159267e-23");
    EXPECT_EQ(to_decimal_string(s.orbit[3]), "6.0015919934625593e-33");
    for (int k = 4; k <= 8; ++k)
        EXPECT_EQ(s.orbit[static_cast<std::size_t>(k)].words(), zero_words) << "element " << k;
}

// The logistic map has a fixed point at 1 - 1 / param, here just above 0.75 for a param just above
// 4. Staying on it bit for bit needs every rounded product to land back on the start, so a change
// in the order or precision of the operations could break this.
TEST(ComputeOrbit, LogzoomFixedPointRepeatsItsStartBitForBit)
{
    const SweepVariant& v = variants::logzoom;
    const Real48 start = words(0x0E80, 0x0000, 0x4000);  // 0.7500000000127329
    SweepState s = state_for(v, words(0x1C83, 0x0000, 0x0000), start);
    compute_orbit(s, v);
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ(s.orbit[static_cast<std::size_t>(k)].words(), start.words()) << "element " << k;
    EXPECT_FALSE(s.diverged);
}

// Start and param are the same number. The orbit goes about 9.74, 97.4, 9497; the last is replaced
// by 0, and 0 * 0 + param is then the start again, so element 4 has no sign against it.
TEST(ComputeOrbit, QuadwideReplacementLandsExactlyOnTheStart)
{
    const SweepVariant& v = variants::quadwide;
    const Real48 param = words(0xCC82, 0x70A3, 0x2A3D);  // 2.6599999999598367
    SweepState s = state_for(v, param, param);
    compute_orbit(s, v);
    EXPECT_EQ(s.orbit[3].words(), zero_words);
    EXPECT_EQ(s.orbit[4].words(), param.words());
    // The flag stays set although later elements are back in range.
    EXPECT_TRUE(s.diverged);
}

// The search against a prepared previous orbit, on a recording platform.
struct SearchResult {
    // Whether the state reports a crossing, and the calls the search made on the platform.
    bool found;
    std::vector<std::string> log;
};

// Runs the search on a fresh platform but on the caller's state, so a test can change the state
// and search again without seeing earlier calls.
SearchResult search(SweepState& s, const SweepVariant& v)
{
    RecordingPlatform p;
    std::int16_t driver = 0, mode = 0;
    p.start_graphics(driver, mode, " ");
    // Switched on after start_graphics, so the log holds nothing but what the search draws.
    p.enable_log();
    search_crossing(s, v, p);
    return {s.crossing_found, p.log()};
}

TEST(SearchCrossing, FirstRowOfTheRunComparesWithAnAllZeroOrbit)
{
    // logfine8's first point (3.75, 0.5): x1 = 0.9375 lies above x0, every
    // previous sign is 0, so index 1 reports at the pixel mapped on the hit.
    const SweepVariant& v = variants::logfine8;
    // The previous orbit is left all zero here, which is what a run has before its first row is
    // saved.
    SweepState s = state_for(v, v.param_first, v.start_first);
    compute_orbit(s, v);
    EXPECT_EQ(s.orbit[1].words(), (W{0x0080, 0x0000, 0x7000}));  // 0.9375
    s.column = 99;                                               // not used where the pixel is mapped on a hit
    s.row = 99;
    const auto r = search(s, v);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.log, std::vector<std::string>{"put_pixel 0 400 1"});
}

// Both starts would report at index 1 if they were searched: the previous element 1 is set above
// its start, while the new one is equal to the start (0) or below it (twice -9.9e-14). An empty
// log therefore shows that the start alone rules the search out.
TEST(SearchCrossing, NegativeOrZeroStartIsNeverSearched)
{
    const SweepVariant& v = variants::logwide;
    for (const Real48 start : {Real48{}, words(0x0055, 0x0000, 0xE000) /* -9.9e-14 */}) {
        SweepState s = state_for(v, words(0x0082, 0x0000, 0x0000), start);
        compute_orbit(s, v);
        s.previous_orbit[1] = words(0x0081, 0x0000, 0x0000);  // would differ everywhere
        const auto r = search(s, v);
        EXPECT_FALSE(r.found);
        EXPECT_TRUE(r.log.empty());
    }
}

// Both orbits are filled by hand, so param plays no part. With start 0.5, an element of 1.0 has
// sign +1 and one of 0.25 has sign -1.
TEST(SearchCrossing, SmallestChangedIndexWinsAndTheLastElementIsNeverCompared)
{
    const SweepVariant& v = variants::logwide;  // 8 steps
    SweepState s = state_for(v, Real48{}, words(0x0080, 0x0000, 0x0000));
    s.orbit[0] = s.start;
    s.previous_orbit[0] = s.start;
    for (std::size_t k = 1; k <= 8; ++k) {
        s.orbit[k] = words(0x0081, 0x0000, 0x0000);           // above the start: +1
        s.previous_orbit[k] = words(0x0081, 0x0000, 0x0000);  // +1 too
    }
    // This variant draws at the column and row held in the state, so the expected pixel is 5 7.
    s.column = 5;
    s.row = 7;
    // Only element 8 differs: it is computed but not compared.
    s.previous_orbit[8] = words(0x007F, 0x0000, 0x0000);
    EXPECT_FALSE(search(s, v).found);
    // Elements 3 and 6 differ: index 3 reports, colour 3.
    s.previous_orbit[3] = words(0x007F, 0x0000, 0x0000);
    s.previous_orbit[6] = words(0x007F, 0x0000, 0x0000);
    const auto r = search(s, v);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.log, std::vector<std::string>{"put_pixel 5 7 3"});
    // An exact zero differs from both signs: index 2 now reports.
    s.orbit[2] = s.start;
    EXPECT_EQ(search(s, v).log, std::vector<std::string>{"put_pixel 5 7 2"});
}

TEST(SearchCrossing, SixteenStepsColourTheirIndicesOneToFifteen)
{
    const SweepVariant& v = variants::logfine16;
    // Ends at 15 because the 16th element is the last and is not compared.
    for (std::int16_t hit = 1; hit <= 15; ++hit) {
        SweepState s = state_for(v, v.param_first, v.start_first);
        s.orbit[0] = s.previous_orbit[0] = s.start;
        for (std::size_t k = 1; k <= 16; ++k)
            s.orbit[k] = s.previous_orbit[k] = Real48{};  // below the start: -1
        // Lifts one element so that just this index changes its sign against the previous orbit.
        s.orbit[static_cast<std::size_t>(hit)] = words(0x0081, 0x0000, 0x0000);
        const auto r = search(s, v);
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0], "put_pixel 0 400 " + std::to_string(hit));
    }
}

// Both calls hit the same pixel, so their order decides the colour that stays: reversed, the
// mark's 14 would hide the crossing's 4.
TEST(Row, CrossingIsDrawnOverTheDivergenceMarkOfTheSameRow)
{
    // quadwide column 383, row 34: the mark first, then the crossing.
    const auto p = testing_support::run_recorded(variants::quadwide, [](RecordingPlatform& p) {
        p.enable_log();
        // 383 full columns of 461 polls each, then 427 in column 383, whose 427th row is screen
        // row 34: poll 176990.
        p.add_key_at_poll(383 * 461 + 427, ScriptedKey::ordinary(' '));  // stop after row 34
    });
    const auto& log = p->log();
    const auto mark = std::find(log.begin(), log.end(), "put_pixel 383 34 14");
    // Fatal, like the next check, because the iterators are used below.
    ASSERT_NE(mark, log.end());
    ASSERT_NE(mark + 1, log.end());
    EXPECT_EQ(*(mark + 1), "put_pixel 383 34 4");
    EXPECT_EQ(p->framebuffer().at(383, 34), 4);
}

TEST(SaveOrbit, CopiesExactlyTheComputedElements)
{
    const SweepVariant& v = variants::logwide;
    SweepState s = state_for(v, words(0x0082, 0x0000, 0x0000), words(0x007F, 0x0000, 0x0000));
    compute_orbit(s, v);
    // A marker of 16 in the first slot past the orbit. The current orbit holds 0 there, so copying
    // more than the 8 steps would overwrite it.
    s.previous_orbit[9] = words(0x0085, 0x0000, 0x0000);  // beyond the orbit: left alone
    save_orbit(s, v);
    // Starts at 0: the start itself is saved along with the eight computed elements.
    for (std::size_t k = 0; k <= 8; ++k)
        EXPECT_EQ(s.previous_orbit[k].words(), s.orbit[k].words()) << "element " << k;
    EXPECT_EQ(s.previous_orbit[9].words(), (W{0x0085, 0x0000, 0x0000}));
}

}  // namespace
}  // namespace pd
