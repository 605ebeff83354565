// A Real48's exact and shortest decimals against GMP's exact rationals:
// the exact text is the value m * 2^(e - 168) digit for digit; the shortest
// reads back to the same words, and no decimal of one digit fewer does.

#include "real48/decimal_text.h"
#include "real48/parse.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace pd {
namespace {

mpq_class value_of(Real48 x)
{
    if (x.is_zero())
        return 0;
    mpz_class m(static_cast<unsigned long>(x.significand()));
    const int p = static_cast<int>(x.exponent()) - 168;
    mpq_class q(m);
    if (p >= 0)
        mpz_mul_2exp(q.get_num_mpz_t(), q.get_num_mpz_t(), static_cast<mp_bitcnt_t>(p));
    else
        mpz_mul_2exp(q.get_den_mpz_t(), q.get_den_mpz_t(), static_cast<mp_bitcnt_t>(-p));
    q.canonicalize();
    return x.is_negative() ? mpq_class(-q) : q;
}

// A plain decimal text ("-0.00125", "42") as an exact rational.
mpq_class rational_of_plain(const std::string& text)
{
    const bool negative = text.starts_with('-');
    const std::string digits = negative ? text.substr(1) : text;
    const auto point = digits.find('.');
    const std::string whole = digits.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
    mpz_class ten_power;
    mpz_ui_pow_ui(ten_power.get_mpz_t(), 10, fraction.size());
    mpq_class q(mpz_class(whole + fraction, 10), ten_power);
    q.canonicalize();
    return negative ? mpq_class(-q) : q;
}

bool reads_back(const std::string& text, Real48 x)
{
    const ParsedReal48 back = parse_real48(text);
    return back.ok() && back.value.words() == x.words();
}

// From the first nonzero digit to the last one.
int significant_digits(const std::string& text)
{
    std::string digits;
    for (const char c : text.substr(0, text.find('e')))
        if (c >= '0' && c <= '9')
            digits += c;
    const auto first = digits.find_first_not_of('0');
    const auto last = digits.find_last_not_of('0');
    return first == std::string::npos ? 0 : static_cast<int>(last - first + 1);
}

// The two decimals of n significant digits on either side of |x| (the
// nearest ones below and above), as texts with an exponent.
std::pair<std::string, std::string> neighbours(const mpq_class& magnitude, int n)
{
    // 10^(d - n) is the unit of the n-th digit, d being the decade of |x|.
    int d = 0;
    mpq_class scaled = magnitude;
    while (scaled >= 1) {
        scaled /= 10;
        ++d;
    }
    while (scaled < mpq_class(1, 10)) {
        scaled *= 10;
        --d;
    }
    const int unit = d - n;
    mpq_class units = magnitude;
    mpz_class power;
    mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(unit < 0 ? -unit : unit));
    if (unit < 0)
        units *= power;
    else
        units /= power;
    mpz_class below;
    mpz_fdiv_q(below.get_mpz_t(), units.get_num_mpz_t(), units.get_den_mpz_t());
    const mpz_class above = below + 1;
    return {below.get_str() + "e" + std::to_string(unit), above.get_str() + "e" + std::to_string(unit)};
}

TEST(DecimalText, ExactAndShortestOfWorkedValues)
{
    struct Case {
        Real48 x;
        const char* exact;
        const char* shortest;
    };
    const Case cases[] = {
        {Real48::from_words(0x0081, 0x0000, 0x0000), "1", "1"},
        {Real48::from_words(0x0083, 0x0000, 0xA000), "-5", "-5"},
        {Real48::from_words(0x0000, 0x1234, 0x8000), "0", "0"},
        {Real48::from_words(0x0080, 0x0000, 0x0000), "0.5", "0.5"},
        {Real48::from_words(0xCD7D, 0xCCCC, 0x4CCC), "0.1000000000000227373675443232059478759765625", "0.1"},
        {Real48::from_words(0x9A83, 0x9999, 0x7999), "7.8000000000029103830456733703613281250", "7.8"},
        {Real48::from_words(0x00A0, 0x0000, 0x0000), "2147483648", "2147483648"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rational_of_plain(exact_decimal(c.x)), value_of(c.x)) << c.exact;
        EXPECT_EQ(shortest_decimal(c.x), c.shortest);
    }
}

TEST(DecimalText, RandomValuesAreExactAndShortest)
{
    std::mt19937_64 random(20240527);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        auto w0 = static_cast<std::uint16_t>(bits);
        if ((w0 & 0xFF) == 0)
            w0 |= 1;  // a value, not zero
        const Real48 x
            = Real48::from_words(w0, static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits >> 32));
        const std::string exact = exact_decimal(x);
        ASSERT_EQ(rational_of_plain(exact), value_of(x)) << exact;
        ASSERT_FALSE(exact.ends_with('.'));
        const std::string shortest = shortest_decimal(x);
        ASSERT_TRUE(reads_back(shortest, x)) << shortest << " for " << exact;
        const int n = significant_digits(shortest);
        ASSERT_LE(n, 14) << shortest;
        if (n > 1) {
            const mpq_class magnitude = abs(value_of(x));
            const auto [below, above] = neighbours(magnitude, n - 1);
            const std::string sign = x.is_negative() ? "-" : "";
            EXPECT_FALSE(reads_back(sign + below, x)) << sign + below << " reads back as " << shortest;
            EXPECT_FALSE(reads_back(sign + above, x)) << sign + above << " reads back as " << shortest;
        }
    }
}

}  // namespace
}  // namespace pd
