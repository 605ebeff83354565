// The run-time error exits: the console line, the exit code, the location of
// the failing call, and the handler a program or tool can install instead.

#include "real48_printers.h"

#include "real48/real48.h"
#include "real48/run_time_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <source_location>
#include <string>
#include <string_view>

namespace pd {
namespace {

using Words = Real48::Words;
using testing::ExitedWithCode;

// Lets a constant or table row spell a value as its three words, the one with the exponent in its
// low byte first.
constexpr Real48 r(Words w) { return Real48::from_words(w); }

constexpr Real48 one = r({0x0081, 0x0000, 0x0000});
// Exponent byte 255 with every fraction bit set: 2^127 - 2^87. A result that rounds to 2^127 or
// more has no representation.
constexpr Real48 largest = r({0xFFFF, 0xFFFF, 0x7FFF});
// Exponent byte 0xC1 is 193, and 193 - 129 = 64. Multiplied by two_to_63 it gives 2^127, just past
// the largest value.
constexpr Real48 two_to_64 = r({0x00C1, 0x0000, 0x0000});
constexpr Real48 two_to_63 = r({0x00C0, 0x0000, 0x0000});
constexpr Real48 zero{};

// A pattern that matches exactly the whole console output of a run-time
// error raised at (file, line): nothing before it, nothing after.
std::string exact_output(int code, const char* file, int line)
{
    // The expected text comes from the same two functions the error exit is held to, so the format
    // itself has to be pinned with literal strings, as the first test below does.
    const std::string text = run_time_error_line(code, error_location(file, static_cast<std::uint_least32_t>(line)));
    // gtest searches for the pattern anywhere in the output, so without the anchors extra text
    // around the line would go unnoticed.
    std::string pattern = "^";
    for (const char ch : text) {
        // Regex metacharacters are escaped; otherwise the full stop that ends the error line would
        // match any character.
        if (std::string_view(".[]()*+?{}|^$\\").find(ch) != std::string_view::npos)
            pattern += '\\';
        pattern += ch;
    }
    return pattern + "$";
}

TEST(RunTimeErrorLine, HasThreeDigitsUpperCaseHexAndCrLf)
{
    EXPECT_EQ(run_time_error_line(205, {0x1A2B, 0x00F3}), "Runtime error 205 at 1A2B:00F3.\r\n");
    // A code under 100 is padded with zeros to three digits, here 7 to 007, and each half of the
    // address to four hex digits.
    EXPECT_EQ(run_time_error_line(7, {0x00AB, 0xFFFF}), "Runtime error 007 at 00AB:FFFF.\r\n");
}

TEST(ErrorLocation, DependsOnBaseNameAndLineOnly)
{
    // The directory is dropped for both kinds of slash, so the reported address does not depend on
    // where the tree was checked out.
    EXPECT_EQ(error_location("/home/a/sweep/orbit.cpp", 12), error_location("orbit.cpp", 12));
    EXPECT_EQ(error_location("C:\\src\\orbit.cpp", 12), error_location("orbit.cpp", 12));
    // Shows that the name enters the digest, for this pair only; it does not promise that two
    // names can never share one.
    EXPECT_NE(error_location("orbit.cpp", 12).file_digest, error_location("label.cpp", 12).file_digest);
    EXPECT_EQ(error_location("orbit.cpp", 12).line, 12);
}

// The operations called straight from the test: the location must name the
// line of the call itself.
TEST(ErrorExitDeathTest, AddOverflowNamesTheCallingLine)
{
    // The call and __LINE__ must stay on the same source line here and in the tests below, because
    // the pattern is built from the line on which the call stands.
    EXPECT_EXIT((void)add(largest, largest), ExitedWithCode(205), exact_output(205, __FILE__, __LINE__));
}

TEST(ErrorExitDeathTest, SubtractOverflowNamesTheCallingLine)
{
    // Subtracting the negated value adds the two magnitudes, so this overflows just as the
    // addition above does.
    EXPECT_EXIT((void)subtract(largest, largest.negated()), ExitedWithCode(205), exact_output(205, __FILE__, __LINE__));
}

TEST(ErrorExitDeathTest, MultiplyOverflowNamesTheCallingLine)
{
    EXPECT_EXIT((void)multiply(two_to_64, two_to_63), ExitedWithCode(205), exact_output(205, __FILE__, __LINE__));
}

TEST(ErrorExitDeathTest, DivideOverflowNamesTheCallingLine)
{
    // 2^-128, the smallest positive value. The quotient is close to 2^255, an overflow with code
    // 205 and not the division by zero with code 200.
    const Real48 smallest = r({0x0001, 0x0000, 0x0000});
    EXPECT_EXIT((void)divide(largest, smallest), ExitedWithCode(205), exact_output(205, __FILE__, __LINE__));
}

TEST(ErrorExitDeathTest, DivideByZeroNamesTheCallingLine)
{
    EXPECT_EXIT((void)divide(one, zero), ExitedWithCode(200), exact_output(200, __FILE__, __LINE__));
}

TEST(ErrorExitDeathTest, RoundOutOfRangeNamesTheCallingLine)
{
    const Real48 just_too_big = r({0x009F, 0xFFFF, 0x7FFF});  // 2147483647.5
    // The half rounds away from zero to 2147483648, one more than an int32 can hold.
    EXPECT_EXIT((void)round_to_int32(just_too_big), ExitedWithCode(207), exact_output(207, __FILE__, __LINE__));
}

TEST(ErrorExitDeathTest, DirectCallsNameTheCallingLine)
{
    EXPECT_EXIT(run_time_error(RunTimeError::range_check), ExitedWithCode(201), exact_output(201, __FILE__, __LINE__));
    // The next statement spans two source lines, so the line of its first one is taken beforehand
    // instead of using __LINE__ inside it.
    const int line = __LINE__ + 1;
    EXPECT_EXIT(run_time_error(RunTimeError::arithmetic_overflow), ExitedWithCode(215),
                exact_output(215, __FILE__, line));
}

// One row per way to fail. The call site is passed on explicitly, so the
// line reported is the line in the test body that asked for the operation.
enum class Op { add, subtract, multiply, divide, round_to_int32 };

// The operands are kept as words so that rows can hold junk zeros too. Rounding uses x alone, and
// its rows leave y as {}, three zero words.
struct ErrorCase {
    const char* name;
    Op op;
    Words x, y;
    int code;
};

// gtest finds this by argument lookup and prints the row's name in a failure instead of a dump of
// its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Several rows sit right at a limit. For example round_below_int32_min is -2147483648.5, which
// rounds away from zero to -2147483649, and the junk zero counts as a zero divisor because its
// exponent byte is 0.
constexpr ErrorCase error_cases[] = {
    {"add_largest_twice", Op::add, {0xFFFF, 0xFFFF, 0x7FFF}, {0xFFFF, 0xFFFF, 0x7FFF}, 205},
    {"add_rounding_carry_past_255",  // 2^126 + (2^126 - 2^86) is halfway to 2^127
     Op::add,
     {0x00FF, 0x0000, 0x0000},
     {0xFFFE, 0xFFFF, 0x7FFF},
     205},
    {"add_negative_overflow", Op::add, {0x00FF, 0x0000, 0x8000}, {0x00FF, 0x0000, 0x8000}, 205},
    {"subtract_largest_from_minus_largest", Op::subtract, {0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF, 0x7FFF}, 205},
    {"multiply_two_to_64_by_two_to_63", Op::multiply, {0x00C1, 0x0000, 0x0000}, {0x00C0, 0x0000, 0x0000}, 205},
    {"multiply_rounding_carry_past_255",  // (2 - 2^-38) * (1 + 2^-39) = 2 - 2^-77 rounds up to 2 * 2^126
     Op::multiply,
     {0xFEFF, 0xFFFF, 0x7FFF},
     {0x0181, 0x0000, 0x0000},
     205},
    {"divide_by_zero", Op::divide, {0x0081, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000}, 200},
    {"divide_zero_by_zero", Op::divide, {0x0000, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000}, 200},
    {"divide_by_junk_zero", Op::divide, {0x0081, 0x0000, 0x0000}, {0xFF00, 0xFFFF, 0xFFFF}, 200},
    {"divide_largest_by_smallest", Op::divide, {0xFFFF, 0xFFFF, 0x7FFF}, {0x0001, 0x0000, 0x0000}, 205},
    {"round_just_above_int32_max", Op::round_to_int32, {0x009F, 0xFFFF, 0x7FFF}, {}, 207},
    {"round_two_to_32", Op::round_to_int32, {0x00A1, 0x0000, 0x0000}, {}, 207},
    {"round_below_int32_min", Op::round_to_int32, {0x80A0, 0x0000, 0x8000}, {}, 207},
    {"round_largest_negative", Op::round_to_int32, {0xFFFF, 0xFFFF, 0xFFFF}, {}, 207},
};

// A default argument is evaluated where the function is called, so "where" is the line that calls
// perform. Each operation must be handed it, or the error would name a line inside this function.
void perform(const ErrorCase& c, std::source_location where = std::source_location::current())
{
    const Real48 x = r(c.x);
    const Real48 y = r(c.y);
    // If an operation wrongly succeeds, perform simply returns, and EXPECT_EXIT fails because the
    // statement did not exit.
    switch (c.op) {
    case Op::add:
        (void)add(x, y, where);
        break;
    case Op::subtract:
        (void)subtract(x, y, where);
        break;
    case Op::multiply:
        (void)multiply(x, y, where);
        break;
    case Op::divide:
        (void)divide(x, y, where);
        break;
    case Op::round_to_int32:
        (void)round_to_int32(x, where);
        break;
    }
}

// gtest runs suites whose names end in DeathTest before the others, so the suffix matters.
class ErrorTableDeathTest : public testing::TestWithParam<ErrorCase> { };

TEST_P(ErrorTableDeathTest, WritesTheLineAndExitsWithTheCode)
{
    const auto& c = GetParam();
    EXPECT_EXIT(perform(c), ExitedWithCode(c.code), exact_output(c.code, __FILE__, __LINE__));
}

INSTANTIATE_TEST_SUITE_P(Real48, ErrorTableDeathTest, testing::ValuesIn(error_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A handler that records what it was given and throws it.
struct Seen {
    int code = 0;
    // A string of its own, so the record does not depend on how long the handler's string_view
    // stays valid.
    std::string line;
    int calls = 0;
};

// Updates the caller's record through the context pointer before throwing a copy of it, so the
// count goes on growing in the original across several errors.
void record_and_throw(void* context, int code, std::string_view line)
{
    auto& seen = *static_cast<Seen*>(context);
    seen.code = code;
    seen.line = line;
    ++seen.calls;
    throw seen;
}

TEST(RunTimeErrorHandler, ReceivesCodeAndConsoleLineAndMayThrow)
{
    // Declared before the scope, and so destroyed after it: the installed handler holds a pointer
    // to this object.
    Seen seen;
    const ScopedRunTimeErrorHandler scope({&record_and_throw, &seen});
    int line = 0;
    try {
        // The comma operator sets the line before the call on the same source line throws; a
        // separate later statement would never be reached.
        line = __LINE__, (void)multiply(two_to_64, two_to_63);
        FAIL() << "multiply returned after an overflow";
    } catch (const Seen& thrown) {
        EXPECT_EQ(thrown.code, 205);
    }
    EXPECT_EQ(seen.code, 205);
    EXPECT_EQ(seen.line, run_time_error_line(205, error_location(__FILE__, static_cast<std::uint_least32_t>(line))));

    // The process goes on, the handler stays installed, and arithmetic works.
    EXPECT_EQ(add(one, one).words(), (Words{0x0082, 0x0000, 0x0000}));
    EXPECT_THROW((void)divide(one, zero), Seen);
    EXPECT_EQ(seen.code, 200);
    EXPECT_THROW((void)round_to_int32(largest), Seen);
    EXPECT_EQ(seen.code, 207);
    EXPECT_THROW(run_time_error(RunTimeError::range_check), Seen);
    EXPECT_EQ(seen.code, 201);
    // Multiply, divide, round and range check make four; the successful addition must not reach
    // the handler.
    EXPECT_EQ(seen.calls, 4);
}

void count_and_throw(void* context, int code, std::string_view)
{
    ++*static_cast<int*>(context);
    throw code;
}

TEST(RunTimeErrorHandler, ScopesNestAndRestore)
{
    int outer_calls = 0;
    int inner_calls = 0;
    const ScopedRunTimeErrorHandler outer({&count_and_throw, &outer_calls});
    {
        const ScopedRunTimeErrorHandler inner({&count_and_throw, &inner_calls});
        // Only the innermost handler is called, and when the inner scope ends the outer one is in
        // force again, hence one call each at the end.
        EXPECT_THROW((void)add(largest, largest), int);
    }
    EXPECT_THROW((void)add(largest, largest), int);
    EXPECT_EQ(inner_calls, 1);
    EXPECT_EQ(outer_calls, 1);
}

TEST(RunTimeErrorHandlerDeathTest, DefaultReturnsAfterScopeEnds)
{
    {
        int calls = 0;
        const ScopedRunTimeErrorHandler scope({&count_and_throw, &calls});
        EXPECT_THROW((void)add(largest, largest), int);
    }
    // The counter is gone by now, so the handler pointing to it must have been removed along with
    // the scope.
    EXPECT_EXIT((void)add(largest, largest), ExitedWithCode(205), exact_output(205, __FILE__, __LINE__));
}

// Writes to stderr, the stream whose content EXPECT_EXIT matches.
void note_and_return(void*, int code, std::string_view) { std::fprintf(stderr, "handler saw %d\n", code); }

TEST(RunTimeErrorHandlerDeathTest, ReturningHandlerFallsBackToTheDefaultExit)
{
    const auto overflow = [] {
        // Installed inside the lambda, so that it takes effect only where the death test runs the
        // statement.
        const ScopedRunTimeErrorHandler s({&note_and_return, nullptr});
        (void)multiply(two_to_64, two_to_63);
    };
    // Breaks if lines are added between the multiply and this one.
    const int line = __LINE__ - 2;  // the line of the multiply
    // The handler's own line has to come first and the default line after it. substr(1) drops the
    // inner ^, since the pattern already starts with one.
    EXPECT_EXIT(overflow(), ExitedWithCode(205), "^handler saw 205\n" + exact_output(205, __FILE__, line).substr(1));
}

}  // namespace
}  // namespace pd
