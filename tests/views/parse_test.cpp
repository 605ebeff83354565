// parse_real48 against exact rational arithmetic: the result is the Real48
// nearest to the text's exact value, a tie goes to the one farther from
// zero, and texts that are no number or lie beyond the range are refused.

#include "parse_reference.h"
#include "real48/parse.h"
#include "real48_printers.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pd {
namespace {

mpq_class power_of_two(long p)
{
    mpz_class z = 1;
    mpz_mul_2exp(z.get_mpz_t(), z.get_mpz_t(), static_cast<mp_bitcnt_t>(p < 0 ? -p : p));
    return p < 0 ? mpq_class(mpz_class(1), z) : mpq_class(z);
}

mpq_class power_of_ten(long p)
{
    mpz_class z;
    mpz_ui_pow_ui(z.get_mpz_t(), 10, static_cast<unsigned long>(p < 0 ? -p : p));
    return p < 0 ? mpq_class(mpz_class(1), z) : mpq_class(z);
}

// The exact value of a Real48.
mpq_class exact(Real48 x)
{
    if (x.is_zero())
        return 0;
    mpq_class v = mpq_class(mpz_class(static_cast<unsigned long>(x.significand()))) * power_of_two(x.exponent() - 168);
    return x.is_negative() ? mpq_class(-v) : v;
}

// The magnitudes just below and above |r| that a Real48 can hold (the one
// above may be 2^127, which none can).
mpq_class magnitude_below(Real48 r)
{
    if (r.is_zero())
        return -1;  // none
    if (r.exponent() == 1 && r.fraction() == 0)
        return 0;
    const long p = r.exponent() - 168;
    if (r.fraction() == 0)
        return mpq_class(mpz_class((1ul << 40) - 1)) * power_of_two(p - 1);
    return mpq_class(mpz_class(static_cast<unsigned long>(r.significand() - 1))) * power_of_two(p);
}

mpq_class magnitude_above(Real48 r)
{
    if (r.is_zero())
        return power_of_two(-128);
    return mpq_class(mpz_class(static_cast<unsigned long>(r.significand() + 1))) * power_of_two(r.exponent() - 168);
}

// Nothing is nearer to x than r, and of two equally near, r lies farther from zero.
::testing::AssertionResult is_nearest(const mpq_class& x, Real48 r)
{
    const mpq_class ax = abs(x);
    const mpq_class ar = abs(exact(r));
    if (!r.is_zero() && (x < 0) != r.is_negative())
        return ::testing::AssertionFailure() << "sign of " << to_string(r);
    const mpq_class d = abs(ax - ar);
    const mpq_class below = magnitude_below(r);
    const mpq_class above = magnitude_above(r);
    if (below >= 0 && abs(ax - below) < d)
        return ::testing::AssertionFailure() << "the value below " << to_string(r) << " is nearer";
    if (abs(ax - above) <= d)
        return ::testing::AssertionFailure() << "the value above " << to_string(r) << " is as near or nearer";
    return ::testing::AssertionSuccess();
}

struct Exact {
    const char* text;
    Real48::Words words;
};

const Exact exact_cases[] = {
    {"0", {0x0000, 0x0000, 0x0000}},
    {"-0", {0x0000, 0x0000, 0x0000}},  // zero has no sign
    {"1", {0x0081, 0x0000, 0x0000}},
    {"-5", {0x0083, 0x0000, 0xA000}},
    {"-5.0", {0x0083, 0x0000, 0xA000}},
    {"7.8", {0x9A83, 0x9999, 0x7999}},
    {"0.02", {0x717B, 0x0A3D, 0x23D7}},
    {".5", {0x0080, 0x0000, 0x0000}},
    {"5.", {0x0083, 0x0000, 0x2000}},
    {"+1000", {0x008A, 0x0000, 0x7A00}},
    {"1e3", {0x008A, 0x0000, 0x7A00}},
    {"0.1E+4", {0x008A, 0x0000, 0x7A00}},
    {"10000e-1", {0x008A, 0x0000, 0x7A00}},
    // 1 + 2^-40 lies halfway between 1 and 1 + 2^-39: away from zero.
    {"1.0000000000009094947017729282379150390625", {0x0181, 0x0000, 0x0000}},
    {"-1.0000000000009094947017729282379150390625", {0x0181, 0x0000, 0x8000}},
    {"1.0000000000009094947017729282379150390624", {0x0081, 0x0000, 0x0000}},
    // The largest value, and the largest text below the halfway point to 2^127.
    {"170141183460314489226776631181521715200", {0xFFFF, 0xFFFF, 0x7FFF}},
    {"170141183460391860479231967448702910463", {0xFFFF, 0xFFFF, 0x7FFF}},
    // The smallest positive value 2^-128; half of it (2^-129) is a tie that
    // goes away from zero; anything below reads as zero.
    {"2.938735877055718769921841343055614194546663891930218803771879265696043148636817932128906250e-39",
     {0x0001, 0x0000, 0x0000}},
    {"1.469367938527859384960920671527807097273331945965109401885939632848021574318408966064453125E-39",
     {0x0001, 0x0000, 0x0000}},
    {"-1.469367938527859384960920671527807097273331945965109401885939632848021574318408966064453125E-39",
     {0x0001, 0x0000, 0x8000}},
    {"1.469367938527859384960920671527807097273331945965109401885939632848021574318408966064453124E-39",
     {0x0000, 0x0000, 0x0000}},
    {"1e-45", {0x0000, 0x0000, 0x0000}},
    {"1e-999999999999999999999", {0x0000, 0x0000, 0x0000}},
    // Many leading zeros and a large exponent: 10^-102 * 10^100 = 0.01.
    {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001e100",
     {0x717A, 0x0A3D, 0x23D7}},
};

TEST(ParseReal48, ReadsTheseTextsToTheseWords)
{
    for (const auto& c : exact_cases) {
        SCOPED_TRACE(c.text);
        const ParsedReal48 r = parse_real48(c.text);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.value.words(), c.words);
    }
}

TEST(ParseReal48, RefusesTextsThatAreNoNumber)
{
    for (const char* text : {"",   "-",  "+",    ".",   "-.",  "e5",  ".e5", "1e",  "1e+",  "1.2.3",
                             " 1", "1 ", "0x10", "inf", "nan", "1,5", "--1", "+-1", "1e5x", "1e5.0"}) {
        SCOPED_TRACE(text);
        const ParsedReal48 r = parse_real48(text);
        EXPECT_EQ(r.error, std::string("'") + text + "' is not a decimal number");
    }
}

// The message quotes at most 40 bytes of the text, as plain ASCII.
TEST(ParseReal48, QuotesAShortPrintablePieceOfARefusedText)
{
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"\xD9\xA1", "'\\xD9\\xA1' is not a decimal number"},  // an Arabic-Indic digit one
        {"1\n2", "'1\\x0A2' is not a decimal number"},
        {"\x1B[2J", "'\\x1B[2J' is not a decimal number"},
        {std::string(1 << 20, 'x'), "'" + std::string(40, 'x') + "...' is not a decimal number"},
        {std::string(1 << 20, '7') + "x", "'" + std::string(40, '7') + "...' is not a decimal number"},
        {std::string(100, '9'), "'" + std::string(40, '9') + "...' is beyond the largest Real48 (about 1.7E+38)"},
    };
    for (const auto& c : cases) {
        const ParsedReal48 r = parse_real48(c.text);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(ParseReal48, RefusesValuesThatRoundBeyondTheLargest)
{
    for (const char* text : {"170141183460391860479231967448702910464", "-170141183460391860479231967448702910464",
                             "1.8e38", "1e39", "-1e39", "1e999999999999999999999"}) {
        SCOPED_TRACE(text);
        const ParsedReal48 r = parse_real48(text);
        EXPECT_EQ(r.error, std::string("'") + text + "' is beyond the largest Real48 (about 1.7E+38)");
    }
}

// Random digit strings with the decimal point and the exponent anywhere in
// the range, each compared with its exact value.
TEST(ParseReal48, GivesTheNearestValueForRandomTexts)
{
    std::mt19937_64 random(20261224);
    std::uniform_int_distribution<int> length(1, 30);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(-75, 45);
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        const int n = length(random);
        for (int j = 0; j < n; ++j)
            digits.push_back(static_cast<char>('0' + digit(random)));
        const bool negative = (random() & 1) != 0;
        const int e = exponent(random);
        const int point = std::uniform_int_distribution<int>(0, n)(random);  // digits after the point
        std::string text = negative ? "-" : "";
        text += digits.substr(0, static_cast<std::size_t>(n - point));
        if (point > 0)
            text.append(1, '.').append(digits, static_cast<std::size_t>(n - point));
        text.append(1, 'e').append(std::to_string(e));
        if (n - point == 0 && point == 0)
            continue;
        const mpq_class x = mpq_class(mpz_class(digits, 10)) * power_of_ten(e - point) * (negative ? -1 : 1);

        SCOPED_TRACE(text);
        const ParsedReal48 r = parse_real48(text);
        if (abs(x) >= power_of_two(127) - power_of_two(86)) {
            EXPECT_FALSE(r.ok());
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(is_nearest(x, r.value));
    }
}

/*----------------------------------------------------------------------------
| Long texts: the reader keeps a bounded number of significant digits and a
| sticky one, and must read every text as the reader that keeps them all.
| The hardest texts lie at and next to the values where the result changes:
| the halfway points between neighbouring Real48s, written out exactly (up
| to some 130 significant digits for the smallest values), and texts that
| differ from them far beyond any digit kept.
*----------------------------------------------------------------------------*/

// The exact decimal digits of a positive dyadic value and how many of them
// lie after the point.
struct DecimalDigits {
    std::string digits;
    long after_point = 0;
};

DecimalDigits decimal_digits(const mpq_class& x)
{
    // x = n / 2^k = n * 5^k / 10^k
    const mpz_class& den = x.get_den();
    const long k = static_cast<long>(mpz_sizeinbase(den.get_mpz_t(), 2)) - 1;
    mpz_class five_k;
    mpz_ui_pow_ui(five_k.get_mpz_t(), 5, static_cast<unsigned long>(k));
    const mpz_class scaled = x.get_num() * five_k;
    return {scaled.get_str(10), k};
}

// digits * 10^-after_point as a text with the point placed `shift` digits
// further left and an exponent that makes up for it.
std::string text_of(const std::string& digits, long after_point, long shift, bool negative)
{
    std::string text = negative ? "-" : "";
    const long point = static_cast<long>(digits.size()) - after_point - shift;  // digits before the point
    if (point <= 0)
        text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    else if (point >= static_cast<long>(digits.size()))
        text += digits + std::string(static_cast<std::size_t>(point - static_cast<long>(digits.size())), '0');
    else
        text
            += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    if (shift != 0)
        text += "e" + std::to_string(shift);
    return text;
}

void expect_as_every_digit_reads(const std::string& text)
{
    const ParsedReal48 fast = parse_real48(text);
    const ParsedReal48 every = reference::parse_real48_every_digit(text);
    ASSERT_EQ(fast.ok(), every.ok()) << text.substr(0, 80) << "... (" << text.size() << " bytes)";
    if (fast.ok()) {
        ASSERT_EQ(fast.value.words(), every.value.words()) << text.substr(0, 80) << "... (" << text.size() << " bytes)";
    }
}

TEST(ParseReal48, ReadsLongTextsAtAndNextToTheHalfwayPointsAsEveryDigitDoes)
{
    std::mt19937_64 random(20261225);
    std::vector<Real48> values;
    // Every exponent from the smallest to the largest, with random fractions,
    // and the edges: the smallest, the largest, a fraction of all ones.
    for (int exponent = 1; exponent <= 255; ++exponent) {
        const std::uint64_t fraction = random() & ((std::uint64_t{1} << 39) - 1);
        values.push_back(Real48::from_words(static_cast<std::uint16_t>(exponent | (fraction & 0xFF) << 8),
                                            static_cast<std::uint16_t>(fraction >> 8),
                                            static_cast<std::uint16_t>(fraction >> 24 & 0x7FFF)));
    }
    values.push_back(Real48::from_words(0x0001, 0x0000, 0x0000));
    values.push_back(Real48::from_words(0xFFFF, 0xFFFF, 0x7FFF));
    values.push_back(Real48::from_words(0xFF81, 0xFFFF, 0x7FFF));
    for (const Real48 r : values) {
        SCOPED_TRACE(to_words_string(r));
        const mpq_class halfway = (exact(r) + magnitude_above(r)) / 2;
        const DecimalDigits d = decimal_digits(halfway);
        for (const bool negative : {false, true}) {
            // The halfway point itself, and with the point moved into an exponent.
            expect_as_every_digit_reads(text_of(d.digits, d.after_point, 0, negative));
            expect_as_every_digit_reads(text_of(d.digits, d.after_point, 50, negative));
            expect_as_every_digit_reads(text_of(d.digits, d.after_point, -300, negative));
            for (const std::size_t zeros : {0, 1, 20, 200, 2000}) {
                // Just above: zeros then a one; just below: nines.
                const std::string above = d.digits + std::string(zeros, '0') + "1";
                expect_as_every_digit_reads(text_of(above, d.after_point + static_cast<long>(zeros) + 1, 0, negative));
                // One unit less in the halfway point's last digit, followed by nines.
                mpz_class lower(d.digits, 10);
                lower -= 1;
                const std::string below = lower.get_str(10) + std::string(zeros + 1, '9');
                expect_as_every_digit_reads(text_of(below, d.after_point + static_cast<long>(zeros) + 1, 0, negative));
                // The same with trailing zeros, which change nothing.
                expect_as_every_digit_reads(text_of(above + std::string(zeros, '0'),
                                                    d.after_point + 2 * static_cast<long>(zeros) + 1, 0, negative));
            }
        }
    }
}

TEST(ParseReal48, ReadsLongRandomTextsAsEveryDigitDoes)
{
    std::mt19937_64 random(20261226);
    std::uniform_int_distribution<int> length(100, 3000);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 300; ++i) {
        const int n = length(random);
        std::string digits;
        for (int j = 0; j < n; ++j)
            digits.push_back(static_cast<char>('0' + digit(random)));
        // A run of zeros somewhere in it, so that the sticky digit meets both.
        const auto zeros_at = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, n - 1)(random));
        const auto zeros = std::min<std::size_t>(digits.size() - zeros_at, 500);
        digits.replace(zeros_at, zeros, std::string(zeros, '0'));
        // Leading zeros, and a magnitude across the whole range and beyond.
        const std::string leading(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 60)(random)), '0');
        const long magnitude = std::uniform_int_distribution<long>(-45, 42)(random);
        const long after_point = static_cast<long>(digits.size()) - magnitude;
        const long shift = std::uniform_int_distribution<long>(-3, 3)(random) * 17;
        const bool negative = (random() & 1) != 0;
        const std::string text = text_of(leading + digits, after_point, shift, negative);
        expect_as_every_digit_reads(text);
        // And the nearest value to the exact one, as the short texts are.
        const mpq_class x = mpq_class(mpz_class(digits, 10)) * power_of_ten(-after_point) * (negative ? -1 : 1);
        const ParsedReal48 r = parse_real48(text);
        if (abs(x) >= power_of_two(127) - power_of_two(86)) {
            EXPECT_FALSE(r.ok()) << text.substr(0, 80);
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(is_nearest(x, r.value)) << text.substr(0, 80) << "... (" << text.size() << " bytes)";
    }
}

}  // namespace
}  // namespace pd
