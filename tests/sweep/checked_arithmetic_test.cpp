// The outcomes of the operations give the operation's own result wherever it
// has one, and their flag exactly where the operation would raise a run-time
// error; so does the renderer's arithmetic, which goes on past an overflow.

#include "real48_printers.h"
#include "sweep/checked_real48_arithmetic.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace pd {
namespace {

// Draws operands near the limits of the format and performs each operation twice: once as the
// plain operation, with a handler that turns a run-time error into an exception and then into an
// empty optional, and once in its checked form. Both must have a result in the same cases, and the
// results must match bit for bit. The CheckedReal48Arithmetic policy reports overflow through a
// flag that outlives the call, so through_policy clears the flag first and translates it into the
// same optional form.
struct RaisedError {
    int code;
};

[[noreturn]] void throw_error(void*, int code, std::string_view) { throw RaisedError{code}; }

// The operation's result, or nothing where it raised a run-time error.
template <class Operation>
std::optional<Real48Bits> outcome_of(Operation op)
{
    ScopedRunTimeErrorHandler handler({throw_error, nullptr});
    try {
        return op();
    } catch (const RaisedError&) {
        return std::nullopt;
    }
}

// An outcome's value, or nothing where its flag is set.
std::optional<Real48Bits> value_of(Real48Outcome r)
{
    if (r.overflow)
        return std::nullopt;
    return r.value;
}

// The verbs of real48.h on the widened form.
using Verb = Real48 (*)(Real48, Real48, std::source_location);
std::optional<Real48Bits> through_verb(Verb verb, Real48Bits x, Real48Bits y)
{
    return outcome_of([&] { return Real48Bits(verb(x.to_real48(), y.to_real48(), std::source_location::current())); });
}

::testing::AssertionResult agree(std::optional<Real48Bits> expected, std::optional<Real48Bits> actual)
{
    if (expected.has_value() != actual.has_value())
        return ::testing::AssertionFailure() << (expected ? "the operation has a result, the check says it overflows"
                                                          : "the operation raises an error, the check gives a result");
    if (expected && expected->image() != actual->image())
        return ::testing::AssertionFailure()
            << to_string(expected->to_real48()) << " vs " << to_string(actual->to_real48());
    return ::testing::AssertionSuccess();
}

// Operands whose exponents lie near the top and bottom of the range, where
// results overflow or just fit, with all-ones and all-zero fractions mixed in.
Real48Bits operand(std::mt19937_64& random)
{
    const std::uint64_t fraction_choices[]
        = {0, (std::uint64_t{1} << 39) - 1, random() & ((std::uint64_t{1} << 39) - 1)};
    const int exponent_choices[]
        = {255, 254, 253, 192, 191, 190, 130, 129, 128, 127, 126, 64, 63, 1, static_cast<int>(random() % 256)};
    const std::uint64_t fraction = fraction_choices[random() % 3];
    const auto exponent = static_cast<std::uint64_t>(exponent_choices[random() % std::size(exponent_choices)]);
    const std::uint64_t sign = (random() & 1) << 47;
    return Real48Bits::from_image(sign | fraction << 8 | exponent);
}

TEST(Outcomes, OverflowExactlyWhereTheOperationsRaiseAnError)
{
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        const Real48Bits x = operand(random);
        const Real48Bits y = operand(random);
        SCOPED_TRACE(to_string(x.to_real48()) + " and " + to_string(y.to_real48()));
        ASSERT_TRUE(agree(through_verb(pd::add, x, y), value_of(add_outcome(x, y))));
        ASSERT_TRUE(agree(through_verb(pd::subtract, x, y), value_of(subtract_outcome(x, y))));
        ASSERT_TRUE(agree(through_verb(pd::multiply, x, y), value_of(multiply_outcome(x, y))));
        if (!y.is_zero()) {  // the outcome's precondition; the verb's error 200 is tested below
            ASSERT_TRUE(agree(through_verb(pd::divide, x, y), value_of(divide_outcome(x, y))));
        }
        const auto difference = through_verb(pd::subtract, x, y);
        const Real48Arithmetic::SignOutcome sign = Real48Arithmetic::sign_of_difference_outcome(x, y);
        ASSERT_EQ(!sign.overflow, difference.has_value());
        if (difference) {
            ASSERT_EQ(sign.sign, difference->is_zero() ? 0 : difference->is_negative() ? -1 : 1);
        } else {
            ASSERT_EQ(sign.sign, 0);
        }
    }
}

// The renderer's policy: the operation's result where it has one, zero and
// the policy object's overflow flag where it has none.
using PolicyOperation = Real48Bits (CheckedReal48Arithmetic::*)(Real48Bits, Real48Bits);
std::optional<Real48Bits> through_policy(PolicyOperation op, Real48Bits x, Real48Bits y)
{
    CheckedReal48Arithmetic policy;
    const Real48Bits r = (policy.*op)(x, y);
    if (policy.take_overflow())
        return r.is_zero() ? std::nullopt : std::optional<Real48Bits>(Real48Bits::from_image(0xBAD));
    return r;
}

TEST(CheckedOperations, ThePolicyFlagsExactlyTheOverflows)
{
    std::mt19937_64 random(13);
    for (int i = 0; i < 200000; ++i) {
        const Real48Bits x = operand(random);
        const Real48Bits y = operand(random);
        SCOPED_TRACE(to_string(x.to_real48()) + " and " + to_string(y.to_real48()));
        ASSERT_TRUE(agree(through_verb(pd::add, x, y), through_policy(&CheckedReal48Arithmetic::add, x, y)));
        ASSERT_TRUE(agree(through_verb(pd::subtract, x, y), through_policy(&CheckedReal48Arithmetic::subtract, x, y)));
        ASSERT_TRUE(agree(through_verb(pd::multiply, x, y), through_policy(&CheckedReal48Arithmetic::multiply, x, y)));
        CheckedReal48Arithmetic policy;
        const int sign = policy.sign_of_difference(x, y);
        const auto difference = through_verb(pd::subtract, x, y);
        ASSERT_EQ(policy.take_overflow(), !difference.has_value());
        if (difference) {
            ASSERT_EQ(sign, difference->is_zero() ? 0 : difference->is_negative() ? -1 : 1);
        }
    }
}

TEST(Outcomes, RoundToInt32IsInvalidExactlyWhereTheConversionFails)
{
    std::mt19937_64 random(12);
    for (int i = 0; i < 200000; ++i) {
        // Exponents 150..170 hold the 32-bit boundary; the fractions around 2^31.
        const auto exponent = static_cast<std::uint64_t>(150 + random() % 21);
        const std::uint64_t fractions[] = {0, (std::uint64_t{1} << 39) - 1, random() & ((std::uint64_t{1} << 39) - 1),
                                           (std::uint64_t{1} << 39) - 1 - (random() & 0xFFFF)};
        const Real48Bits x = Real48Bits::from_image((random() & 1) << 47 | fractions[random() % 4] << 8 | exponent);
        SCOPED_TRACE(to_string(x.to_real48()));
        std::optional<std::int32_t> expected;
        {
            ScopedRunTimeErrorHandler handler({throw_error, nullptr});
            try {
                expected = pd::round_to_int32(x.to_real48());
            } catch (const RaisedError&) {
            }
        }
        const Int32Outcome r = round_to_int32_outcome(x);
        ASSERT_EQ(r.invalid, !expected.has_value());
        ASSERT_EQ(r.value, expected.value_or(0));
    }
}

TEST(Outcomes, DivisionByZeroIsTheVerbsRunTimeError200)
{
    ScopedRunTimeErrorHandler handler({throw_error, nullptr});
    try {
        (void)pd::divide(Real48::from_words(0x0081, 0, 0), Real48{});
        FAIL() << "no run-time error";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.code, error_number(RunTimeError::division_by_zero));
    }
}

// The flag is the state of one policy object: an overflow in one leaves
// another's clear, it stays raised until read, and reading clears it.
TEST(CheckedOperations, TheFlagBelongsToItsObject)
{
    const Real48Bits largest = Real48Bits::from_image(0x7FFFFFFFFFFF | 0xFF);
    const Real48Bits two(real48_from_int(2));
    CheckedReal48Arithmetic overflowing, other;
    EXPECT_TRUE(overflowing.multiply(largest, two).is_zero());
    EXPECT_EQ(other.multiply(two, two).image(), Real48Bits(real48_from_int(4)).image());
    EXPECT_FALSE(other.take_overflow());
    EXPECT_EQ(overflowing.add(two, two).image(), Real48Bits(real48_from_int(4)).image());  // no overflow of its own
    EXPECT_TRUE(overflowing.take_overflow());
    EXPECT_FALSE(overflowing.take_overflow());
}

}  // namespace
}  // namespace pd
