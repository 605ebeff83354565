#pragma once

// What the sweep loop asks of a number type's comparisons, as a
// type-parameterised suite: the programs' own arithmetic runs it in
// tests/sweep, the benchmark's peers in tests/bench. Above all, an element of
// exactly +-1000 is not beyond the divergence limit; only a larger one is.

#include "real48/real48.h"
#include "sweep/variants.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pd::testing_support {

template <class Arithmetic>
class LoopArithmeticTest : public testing::Test {
};

TYPED_TEST_SUITE_P(LoopArithmeticTest);

TYPED_TEST_P(LoopArithmeticTest, ComparesAsTheLoopExpects)
{
    using A = TypeParam;
    const auto from_words = [](std::uint16_t w0, std::uint16_t w1, std::uint16_t w2) {
        return A::from_real48(Real48::from_words(w0, w1, w2));
    };
    const auto one = from_words(0x0081, 0x0000, 0x0000);
    const auto two = from_words(0x0082, 0x0000, 0x0000);
    const auto limit = from_words(0x008A, 0x0000, 0x7A00);              // 1000.0
    const auto minus_limit = from_words(0x008A, 0x0000, 0xFA00);        // -1000.0
    const auto above_limit = from_words(0x018A, 0x0000, 0x7A00);        // 1000 + 2^-30
    const auto minus_above_limit = from_words(0x018A, 0x0000, 0xFA00);  // its negative
    const auto below_limit = from_words(0xFF8A, 0xFFFF, 0x79FF);        // 1000 - 2^-30

    EXPECT_EQ(A::sign_of_difference(one, two), -1);
    EXPECT_EQ(A::sign_of_difference(two, one), 1);
    EXPECT_EQ(A::sign_of_difference(two, from_words(0x0082, 0x0000, 0x0000)), 0);
    EXPECT_EQ(A::sign_of_difference(A::zero(), one), -1);

    EXPECT_TRUE(A::passes(two, one, EndTest::greater));
    EXPECT_FALSE(A::passes(one, one, EndTest::greater));
    EXPECT_TRUE(A::passes(one, one, EndTest::greater_or_equal));
    EXPECT_FALSE(A::passes(one, two, EndTest::greater_or_equal));

    EXPECT_FALSE(A::beyond(limit, limit));        // exactly 1000 stays
    EXPECT_FALSE(A::beyond(minus_limit, limit));  // so does -1000
    EXPECT_FALSE(A::beyond(below_limit, limit));
    EXPECT_FALSE(A::beyond(A::zero(), limit));
    EXPECT_TRUE(A::beyond(above_limit, limit));
    EXPECT_TRUE(A::beyond(minus_above_limit, limit));

    EXPECT_TRUE(A::is_positive(one));
    EXPECT_FALSE(A::is_positive(A::zero()));
    EXPECT_FALSE(A::is_positive(from_words(0x0081, 0x0000, 0x8000)));
}

REGISTER_TYPED_TEST_SUITE_P(LoopArithmeticTest, ComparesAsTheLoopExpects);

struct ArithmeticNames {
    template <class Arithmetic>
    static std::string GetName(int)
    {
        return Arithmetic::name;
    }
};

}  // namespace pd::testing_support
