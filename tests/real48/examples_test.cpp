// Tables of exact expectations for every operation: the worked examples of
// the arithmetic and the cases at its edges. Values are written as their
// three words, as everywhere else; the decimal beside a row is its reading.

#include "real48_printers.h"
#include "reference.h"

#include "real48/real48.h"

#include <gtest/gtest.h>

#include <compare>
#include <cstdint>
#include <string>

namespace pd {
namespace {

using Words = Real48::Words;

constexpr Real48 r(Words w) { return Real48::from_words(w); }

// The same results at compile time: the operations are usable in constant
// expressions.
static_assert(add(r({0x0081, 0, 0}), r({0x0081, 0, 0})).words() == Words{0x0082, 0, 0});
// -5 + 0.02, the sum that add_cases repeats as minus_five_plus_two_hundredths. A wrong result here
// stops the build, before any test can run.
static_assert(add(r({0x0083, 0, 0xA000}), r({0x717B, 0x0A3D, 0x23D7})).words() == Words{0xC383, 0x28F5, 0x9F5C});
static_assert(subtract(r({0x0081, 0, 0}), r({0x8178, 0, 0})).words() == Words{0x0080, 0, 0x7F80});
static_assert(multiply(r({0x0083, 0, 0xA000}), r({0x717B, 0x0A3D, 0x23D7})).words() == Words{0xCD7D, 0xCCCC, 0xCCCC});
static_assert(divide(r({0x0081, 0, 0}), r({0x0081, 0, 0x6000})).words() == Words{0x4980, 0x2492, 0x1249});
static_assert(compare(r({0x0E82, 0, 0}), r({0x0082, 0, 0})) > 0);
// -2.5 gives -3: halves go away from zero.
static_assert(round_to_int32(r({0x0082, 0, 0xA000})) == -3);

// One row type serves all four arithmetic tables, and each row is used twice: for the real
// operation and for the model.
struct BinaryCase {
    const char* name;
    Words x, y, expected;
};

// Makes gtest show the row's name and its values as words when a check fails.
void PrintTo(const BinaryCase& c, std::ostream* os)
{
    *os << c.name << ": " << to_words_string(r(c.x)) << ", " << to_words_string(r(c.y)) << " -> "
        << to_words_string(r(c.expected));
}

std::string case_name(const testing::TestParamInfo<BinaryCase>& info) { return info.param.name; }

// The numbers in the shift names are differences between exponent bytes: 0x81 - 0x59 = 40. At 40
// the smaller operand is half a unit of the larger and still rounds it up; at 41 it is a quarter
// of a unit and is lost. Cancellation must give six zero bytes, without a leftover sign, and a
// difference of 2^-167 is below the smallest value, 2^-128, so it becomes zero without an error.
constexpr BinaryCase add_cases[] = {
    {"one_plus_one", {0x0081, 0x0000, 0x0000}, {0x0081, 0x0000, 0x0000}, {0x0082, 0x0000, 0x0000}},
    {"minus_five_plus_two_hundredths",  // -4.980000000003201
     {0x0083, 0x0000, 0xA000},
     {0x717B, 0x0A3D, 0x23D7},
     {0xC383, 0x28F5, 0x9F5C}},
    {"rounding_carry_into_exponent",  // (2 - 2^-39) + 2^-40 = 2
     {0xFF81, 0xFFFF, 0x7FFF},
     {0x0059, 0x0000, 0x0000},
     {0x0082, 0x0000, 0x0000}},
    {"shift_40_halfway_rounds_up",  // 1 + 2^-40 gives 1 + 2^-39
     {0x0081, 0x0000, 0x0000},
     {0x0059, 0x0000, 0x0000},
     {0x0181, 0x0000, 0x0000}},
    {"shift_40_smaller_operand_first", {0x0059, 0x0000, 0x0000}, {0x0081, 0x0000, 0x0000}, {0x0181, 0x0000, 0x0000}},
    {"shift_41_leaves_larger", {0x0081, 0x0000, 0x0000}, {0x0058, 0x0000, 0x0000}, {0x0081, 0x0000, 0x0000}},
    {"shift_41_smaller_operand_first", {0x0058, 0x0000, 0x0000}, {0x0081, 0x0000, 0x0000}, {0x0081, 0x0000, 0x0000}},
    {"exact_cancellation", {0x0083, 0x0000, 0xA000}, {0x0083, 0x0000, 0x2000}, {0x0000, 0x0000, 0x0000}},
    {"exact_cancellation_negative_right", {0x1234, 0x5678, 0x1ABC}, {0x1234, 0x5678, 0x9ABC}, {0x0000, 0x0000, 0x0000}},
    {"equal_exponents_different_signs",  // -5 + 4 = -1
     {0x0083, 0x0000, 0xA000},
     {0x0083, 0x0000, 0x0000},
     {0x0081, 0x0000, 0x8000}},
    {"difference_below_smallest_is_zero", {0x0101, 0x0000, 0x0000}, {0x0001, 0x0000, 0x8000}, {0x0000, 0x0000, 0x0000}},
    {"sum_reaches_largest",  // 2^126 + (2^126 - 2^87) = 2^127 - 2^87
     {0x00FF, 0x0000, 0x0000},
     {0xFEFE, 0xFFFF, 0x7FFF},
     {0xFFFF, 0xFFFF, 0x7FFF}},
};

// In one_unit_above_nearest y is 2^-9 + 129 * 2^-48. Units below 1 are 2^-40, or 256 * 2^-48, so
// the exact difference lies 129/256 of a unit under the expected 1 - 2^-9, and correct rounding
// would go one unit lower. The row pins the result the operation really has to give; do not
// replace it with the nearest value.
constexpr BinaryCase subtract_cases[] = {
    {"one_minus_one", {0x0081, 0x0000, 0x0000}, {0x0081, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000}},
    {"one_unit_above_nearest",  // the nearest value would be FF80 FFFF 7F7F
     {0x0081, 0x0000, 0x0000},
     {0x8178, 0x0000, 0x0000},
     {0x0080, 0x0000, 0x7F80}},
    {"zero_minus_one", {0x0000, 0x0000, 0x0000}, {0x0081, 0x0000, 0x0000}, {0x0081, 0x0000, 0x8000}},
    {"one_minus_zero", {0x0081, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000}, {0x0081, 0x0000, 0x0000}},
    {"underflow_while_normalising", {0x0101, 0x0000, 0x0000}, {0x0001, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000}},
    {"minus_one_minus_minus_one", {0x0081, 0x0000, 0x8000}, {0x0081, 0x0000, 0x8000}, {0x0000, 0x0000, 0x0000}},
    {"two_minus_minus_five", {0x0082, 0x0000, 0x0000}, {0x0083, 0x0000, 0xA000}, {0x0083, 0x0000, 0x6000}},
};

// A product with a junk zero is the plain zero: neither the junk bytes nor a sign survive. The
// smallest value is still reached at 2^-128, while 2^-64 * 2^-65 = 2^-129 silently becomes zero.
// In two_minus_ulp_squared the exact product is 4 - 2^-37 + 2^-78, and the last term is rounded
// off.
constexpr BinaryCase multiply_cases[] = {
    {"minus_five_by_two_hundredths",  // -0.10000000000002274
     {0x0083, 0x0000, 0xA000},
     {0x717B, 0x0A3D, 0x23D7},
     {0xCD7D, 0xCCCC, 0xCCCC}},
    {"two_by_minus_five", {0x0082, 0x0000, 0x0000}, {0x0083, 0x0000, 0xA000}, {0x0084, 0x0000, 0xA000}},
    {"two_minus_ulp_squared", {0xFF81, 0xFFFF, 0x7FFF}, {0xFF81, 0xFFFF, 0x7FFF}, {0xFE82, 0xFFFF, 0x7FFF}},
    {"smallest_from_two_halves",  // 2^-64 * 2^-64 = 2^-128
     {0x0041, 0x0000, 0x0000},
     {0x0041, 0x0000, 0x0000},
     {0x0001, 0x0000, 0x0000}},
    {"underflow_to_zero", {0x0041, 0x0000, 0x0000}, {0x0040, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000}},
    {"zero_by_largest", {0x0000, 0x0000, 0x0000}, {0xFFFF, 0xFFFF, 0x7FFF}, {0x0000, 0x0000, 0x0000}},
    {"largest_by_junk_zero", {0xFFFF, 0xFFFF, 0x7FFF}, {0x5500, 0x1234, 0x8765}, {0x0000, 0x0000, 0x0000}},
    {"negatives_cancel", {0x0081, 0x0000, 0x8000}, {0x0083, 0x0000, 0xA000}, {0x0083, 0x0000, 0x2000}},
    {"two_by_half", {0x0082, 0x0000, 0x0000}, {0x0080, 0x0000, 0x0000}, {0x0081, 0x0000, 0x0000}},
    {"largest_by_one", {0xFFFF, 0xFFFF, 0x7FFF}, {0x0081, 0x0000, 0x0000}, {0xFFFF, 0xFFFF, 0x7FFF}},
};

// Zero divisors cannot stand here, since they end in a run-time error instead of a value. A junk
// zero as dividend gives the plain zero, and 2^-128 / 2 underflows to zero.
constexpr BinaryCase divide_cases[] = {
    {"one_by_one_and_three_quarters",  // 0.5714285714284415
     {0x0081, 0x0000, 0x0000},
     {0x0081, 0x0000, 0x6000},
     {0x4980, 0x2492, 0x1249}},
    {"fifteen_by_ten", {0x0084, 0x0000, 0x7000}, {0x0084, 0x0000, 0x2000}, {0x0081, 0x0000, 0x4000}},
    {"zero_by_five", {0x0000, 0x0000, 0x0000}, {0x0083, 0x0000, 0x2000}, {0x0000, 0x0000, 0x0000}},
    {"junk_zero_by_five", {0x3400, 0x0012, 0x8000}, {0x0083, 0x0000, 0x2000}, {0x0000, 0x0000, 0x0000}},
    {"minus_ten_by_two", {0x0084, 0x0000, 0xA000}, {0x0082, 0x0000, 0x0000}, {0x0083, 0x0000, 0xA000}},
    {"smallest_by_two_underflows", {0x0001, 0x0000, 0x0000}, {0x0082, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000}},
};

// A fixture class for each operation keeps its rows apart: a TEST_P runs for all rows instantiated
// for its fixture, so one shared class would feed the addition rows to the division.
class AddTable : public testing::TestWithParam<BinaryCase> { };
class SubtractTable : public testing::TestWithParam<BinaryCase> { };
class MultiplyTable : public testing::TestWithParam<BinaryCase> { };
class DivideTable : public testing::TestWithParam<BinaryCase> { };

TEST_P(AddTable, GivesExactWords)
{
    const auto& c = GetParam();
    // Comparing words and not decimal values makes every bit count, including the bytes of a zero
    // result.
    EXPECT_EQ(add(r(c.x), r(c.y)).words(), c.expected);
}

TEST_P(SubtractTable, GivesExactWords)
{
    const auto& c = GetParam();
    // Passes y with the sign the row gives; the inversion is left to subtract itself, whereas the
    // model test further down does it by hand.
    EXPECT_EQ(subtract(r(c.x), r(c.y)).words(), c.expected);
}

TEST_P(MultiplyTable, GivesExactWords)
{
    const auto& c = GetParam();
    EXPECT_EQ(multiply(r(c.x), r(c.y)).words(), c.expected);
}

TEST_P(DivideTable, GivesExactWords)
{
    const auto& c = GetParam();
    EXPECT_EQ(divide(r(c.x), r(c.y)).words(), c.expected);
}

// gtest pairs tests and rows only when it sets up the run, so the model tests defined further down
// for the same fixtures get these rows as well.
INSTANTIATE_TEST_SUITE_P(Real48, AddTable, testing::ValuesIn(add_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Real48, SubtractTable, testing::ValuesIn(subtract_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Real48, MultiplyTable, testing::ValuesIn(multiply_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Real48, DivideTable, testing::ValuesIn(divide_cases), case_name);

// The differential tests lean on the model in reference.h; it has to give
// the table values too, or a shared mistake could pass unseen.
reference::Bytes bytes_of(Words w) { return r(w).bytes(); }

// Uses the step-by-step model rather than the nearest sum, because for operands of different signs
// the two may differ by one unit.
TEST_P(AddTable, ModelStepsAgree)
{
    const auto& c = GetParam();
    const auto steps = reference::add_steps(bytes_of(c.x), bytes_of(c.y));
    // An outcome holds an error code or a value, so a model that reports an error for a row fails
    // here too.
    EXPECT_EQ(steps, reference::result(bytes_of(c.expected)));
}

TEST_P(SubtractTable, ModelStepsAgree)
{
    const auto& c = GetParam();
    // The model has no subtraction of its own: x - y is x + y with the sign bit of y inverted,
    // which is also how the differential check treats it.
    const auto steps = reference::add_steps(bytes_of(c.x), reference::with_sign_inverted(bytes_of(c.y)));
    EXPECT_EQ(steps, reference::result(bytes_of(c.expected)));
}

TEST_P(MultiplyTable, ModelAgrees)
{
    const auto& c = GetParam();
    // Multiplication and division have a single model each, the exact result rounded, as no extra
    // unit is allowed there.
    EXPECT_EQ(reference::multiply(bytes_of(c.x), bytes_of(c.y)), reference::result(bytes_of(c.expected)));
}

TEST_P(DivideTable, ModelAgrees)
{
    const auto& c = GetParam();
    EXPECT_EQ(reference::divide(bytes_of(c.x), bytes_of(c.y)), reference::result(bytes_of(c.expected)));
}

// Takes the row one_unit_above_nearest apart to show why the differential check accepts a sum of
// different signs that is one unit too large: the nearest value and its next larger neighbour must
// be exactly these two patterns.
TEST(ModelNearest, SubtractionExampleIsOneUnitBelowTheSteps)
{
    const auto one = bytes_of({0x0081, 0x0000, 0x0000});
    const auto y = reference::with_sign_inverted(bytes_of({0x8178, 0x0000, 0x0000}));
    EXPECT_EQ(reference::add_nearest(one, y), reference::result(bytes_of({0xFF80, 0xFFFF, 0x7F7F})));
    EXPECT_EQ(reference::next_larger_magnitude(bytes_of({0xFF80, 0xFFFF, 0x7F7F})),
              reference::result(bytes_of({0x0080, 0x0000, 0x7F80})));
}

// add hands back an operand as it stands, all six bytes, when the other is
// zero (exponent byte 0, whatever else it holds) or too small to matter.
struct PassThroughCase {
    const char* name;
    Words x, y;
    // Tells which operand must come back, so a row needs no third set of words.
    bool result_is_x;
};

void PrintTo(const PassThroughCase& c, std::ostream* os) { *os << c.name; }

// With two junk zeros x is returned, so the check for a zero y has to win over the one for a zero
// x, and the result keeps the junk of x instead of becoming the plain zero. In shift_200 the
// exponent bytes are 0xF0 and 0x28, 240 - 40 = 200, far beyond the 40 at which the smaller operand
// still counts.
constexpr PassThroughCase pass_through_cases[] = {
    {"y_zero", {0x1234, 0x5678, 0x9ABC}, {0x0000, 0x0000, 0x0000}, true},
    {"y_junk_zero", {0x1234, 0x5678, 0x9ABC}, {0xFF00, 0xFFFF, 0xFFFF}, true},
    {"x_junk_zero", {0xAB00, 0xCDEF, 0x8123}, {0x0181, 0x0000, 0x8000}, false},
    {"both_junk_zero_gives_x", {0xAB00, 0xCDEF, 0x8123}, {0x1200, 0x0034, 0x0056}, true},
    {"x_junk_zero_y_largest", {0x0100, 0x0000, 0x0000}, {0xFFFF, 0xFFFF, 0x7FFF}, false},
    {"shift_41_negative_larger", {0x7F58, 0x1234, 0x0001}, {0x5581, 0x4433, 0xA211}, false},
    {"shift_200", {0x99F0, 0x8877, 0xE655}, {0x0128, 0x0000, 0x8000}, true},
    {"junk_low_byte_kept", {0xFFC9, 0x0000, 0x0000}, {0x0000, 0x0001, 0x0000}, true},
};

class AddPassThrough : public testing::TestWithParam<PassThroughCase> { };

TEST_P(AddPassThrough, KeepsAllSixBytes)
{
    const auto& c = GetParam();
    const Real48 x = r(c.x);
    const Real48 y = r(c.y);
    // Bytes are compared because two zeros with different junk have the same numeric value, and a
    // normalised copy would then pass.
    EXPECT_EQ(add(x, y).bytes(), (c.result_is_x ? x : y).bytes());
}

INSTANTIATE_TEST_SUITE_P(Real48, AddPassThrough, testing::ValuesIn(pass_through_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SubtractPassThrough, ZeroMinusYInvertsOnlyTheSignBit)
{
    const Real48 junk_zero = r({0x5600, 0x1234, 0x0078});
    const Real48 y = r({0x3C92, 0xBEEF, 0x1234});
    // 0x1234 becomes 0x9234, only the top bit of the last word changing; the junk in the zero
    // leaves no trace.
    EXPECT_EQ(subtract(junk_zero, y).words(), (Words{0x3C92, 0xBEEF, 0x9234}));
    EXPECT_EQ(subtract(y, junk_zero).words(), y.words());
}

// The expected order is that of x against y; the test derives the reverse from it.
struct CompareCase {
    const char* name;
    Words x, y;
    std::weak_ordering expected;
};

void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.name << ": " << to_words_string(r(c.x)) << " against " << to_words_string(r(c.y));
}

// The sign bit decides first, then the exponent byte, then the fraction, with the order reversed
// when both are negative. Junk zeros follow the same rules: a set sign bit puts one below the
// plain zero, yet still above -1, while differing fraction bytes under exponent 0 do not count, so
// equal order does not mean equal bytes.
const CompareCase compare_cases[] = {
    {"minus_one_below_zero", {0x0081, 0x0000, 0x8000}, {0x0000, 0x0000, 0x0000}, std::weak_ordering::less},
    {"zero_below_tiny_start", {0x0000, 0x0000, 0x0000}, {0x005D, 0x0000, 0x0C40}, std::weak_ordering::less},
    {"minus_two_below_minus_one", {0x0082, 0x0000, 0x8000}, {0x0081, 0x0000, 0x8000}, std::weak_ordering::less},
    {"just_above_two", {0x0E82, 0x0000, 0x0000}, {0x0082, 0x0000, 0x0000}, std::weak_ordering::greater},
    {"two_zeros", {0x0000, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000}, std::weak_ordering::equivalent},
    {"equal_values", {0x717A, 0x0A3D, 0x23D7}, {0x717A, 0x0A3D, 0x23D7}, std::weak_ordering::equivalent},
    {"low_byte_of_fraction_decides", {0x0181, 0x0000, 0x0000}, {0x0081, 0x0000, 0x0000}, std::weak_ordering::greater},
    {"exponent_before_fraction", {0x0082, 0x0000, 0x0000}, {0xFF81, 0xFFFF, 0x7FFF}, std::weak_ordering::greater},
    {"negatives_reversed", {0x0181, 0x0000, 0x8000}, {0x0081, 0x0000, 0x8000}, std::weak_ordering::less},
    {"junk_zeros_are_equal", {0x1200, 0x3456, 0x0078}, {0x0000, 0x0000, 0x0000}, std::weak_ordering::equivalent},
    {"sign_bit_of_junk_zero_decides", {0x0000, 0x0000, 0x8000}, {0x0000, 0x0000, 0x0000}, std::weak_ordering::less},
    {"junk_zero_below_smallest", {0xFF00, 0xFFFF, 0x7FFF}, {0x0001, 0x0000, 0x0000}, std::weak_ordering::less},
    {"negative_junk_zero_above_minus_one",
     {0x0000, 0x0000, 0x8000},
     {0x0081, 0x0000, 0x8000},
     std::weak_ordering::greater},
};

class CompareTable : public testing::TestWithParam<CompareCase> { };

TEST_P(CompareTable, OrdersAsExpected)
{
    const auto& c = GetParam();
    EXPECT_EQ(compare(r(c.x), r(c.y)), c.expected);
    // 0 <=> order turns less into greater and the other way round and leaves equivalent alone, so
    // swapping the operands must exactly mirror the result.
    EXPECT_EQ(compare(r(c.y), r(c.x)), 0 <=> c.expected);
}

INSTANTIATE_TEST_SUITE_P(Real48, CompareTable, testing::ValuesIn(compare_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RoundCase {
    const char* name;
    Words x;
    std::int32_t expected;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name << ": " << to_words_string(r(c.x)); }

// Halves round away from zero on both sides. just_below_one_half is 0.5 - 2^-41: adding one half
// and rounding to 40 bits would carry it to 1, but the answer is 0. At the lower limit a quarter
// beyond -2147483648 still rounds back into range, whereas a half beyond is an error.
constexpr RoundCase round_cases[] = {
    {"two_and_a_half", {0x0082, 0x0000, 0x2000}, 3},
    {"minus_two_and_a_half", {0x0082, 0x0000, 0xA000}, -3},
    {"one_half", {0x0080, 0x0000, 0x0000}, 1},
    {"minus_one_half", {0x0080, 0x0000, 0x8000}, -1},
    {"just_below_one_half", {0xFF7F, 0xFFFF, 0x7FFF}, 0},
    {"most_negative", {0x00A0, 0x0000, 0x8000}, -2147483648},
    {"most_negative_and_a_quarter", {0x40A0, 0x0000, 0x8000}, -2147483648},
    {"int32_max", {0x009F, 0xFFFE, 0x7FFF}, 2147483647},
    {"one_and_a_half", {0x0081, 0x0000, 0x4000}, 2},
    {"three_quarters", {0x0080, 0x0000, 0x4000}, 1},
    {"just_below_one_and_a_half", {0xFF81, 0xFFFF, 0x3FFF}, 1},
    {"zero", {0x0000, 0x0000, 0x0000}, 0},
    {"junk_zero", {0xFF00, 0xFFFF, 0xFFFF}, 0},
    {"tiny", {0x0001, 0x0000, 0x0000}, 0},
    {"four_hundred", {0x0089, 0x0000, 0x4800}, 400},
};

class RoundTable : public testing::TestWithParam<RoundCase> { };

TEST_P(RoundTable, GivesNearestInteger)
{
    const auto& c = GetParam();
    EXPECT_EQ(round_to_int32(r(c.x)), c.expected);
    // Holds the model to the same integer with error code 0, so the differential check of rounding
    // does not rest on an untested model.
    EXPECT_EQ(reference::round_to_int32(bytes_of(c.x)), (reference::IntegerOutcome{0, c.expected}));
}

INSTANTIATE_TEST_SUITE_P(Real48, RoundTable, testing::ValuesIn(round_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FromInt, GivesTheIntegerExactly)
{
    struct Case {
        std::int32_t n;
        Words words;
    };
    // INT32_MIN is the delicate row, because its magnitude 2^31 does not fit in an int32 and
    // cannot be formed by negating n in that type.
    const Case cases[] = {
        {0, {0x0000, 0x0000, 0x0000}},         {1, {0x0081, 0x0000, 0x0000}},   {-1, {0x0081, 0x0000, 0x8000}},
        {-5, {0x0083, 0x0000, 0xA000}},        {400, {0x0089, 0x0000, 0x4800}}, {1000, {0x008A, 0x0000, 0x7A00}},
        {640, {0x008A, 0x0000, 0x2000}},       {479, {0x0089, 0x0000, 0x6F80}}, {INT32_MIN, {0x00A0, 0x0000, 0x8000}},
        {INT32_MAX, {0x009F, 0xFFFE, 0x7FFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(real48_from_int(c.n).words(), c.words) << c.n;
    // The value from the bits alone: significand * 2^(exponent - 168), with
    // nothing below the integer part.
    for (const std::int32_t n : {2, 3, 479, 1919, 16384, -16383, 123456789, INT32_MAX, INT32_MIN + 1}) {
        const Real48 x = real48_from_int(n);
        // The number of significand bits below the integer part. For 479 the exponent byte is
        // 0x89, or 137, so the shift is 31 and the significand is 479 * 2^31.
        const int shift = 168 - static_cast<int>(x.exponent());
        // Stops the test before the shifts below could get a negative count. Zero is not in the
        // list because its exponent byte 0 would give 168, more than a 64-bit shift allows.
        ASSERT_GE(shift, 8) << n;
        const std::uint64_t m = x.significand();
        // Every bit below the integer part must be clear, or the value would carry a fraction that
        // the shift two lines down discards unseen.
        EXPECT_EQ(m & ((std::uint64_t{1} << shift) - 1), 0u) << n;
        // 64 bits wide, so that negating and comparing with n cannot overflow.
        const auto magnitude = static_cast<std::int64_t>(m >> shift);
        EXPECT_EQ(x.is_negative() ? -magnitude : magnitude, n);
        // Closes the circle: an exact integer has nothing to round, so it must come back
        // unchanged.
        EXPECT_EQ(round_to_int32(x), n);
    }
}

}  // namespace
}  // namespace pd
