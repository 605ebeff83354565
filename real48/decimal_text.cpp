#include "real48/decimal_text.h"

#include "real48/parse.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pd {

namespace {

// |x| as decimal digits with the position of the point: digits d[0] d[1] ...
// and point_at, the number of digits before the point (may be <= 0 or
// beyond the digits).
struct Digits {
    std::string digits;  // no leading zeros; "0" for zero
    int point_at = 1;
};

Digits exact_digits(Real48 x)
{
    if (x.is_zero())
        return {"0", 1};
    // |x| = m * 2^p with m the 40-bit significand.
    const int p = static_cast<int>(x.exponent()) - 168;
    // The digits of m, least significant first, then doubled or halved.
    std::vector<int> d;  // little-endian decimal digits of an integer
    for (std::uint64_t m = x.significand(); m != 0; m /= 10)
        d.push_back(static_cast<int>(m % 10));
    int scale = 0;  // the value is d * 10^-scale
    for (int i = 0; i < p; ++i) {
        int carry = 0;
        for (int& digit : d) {
            const int v = digit * 2 + carry;
            digit = v % 10;
            carry = v / 10;
        }
        if (carry != 0)
            d.push_back(carry);
    }
    for (int i = 0; i < -p; ++i) {
        // Halving d * 10^-scale: times 5, one decimal place more.
        int carry = 0;
        for (int& digit : d) {
            const int v = digit * 5 + carry;
            digit = v % 10;
            carry = v / 10;
        }
        while (carry != 0) {
            d.push_back(carry % 10);
            carry /= 10;
        }
        ++scale;
    }
    // Trailing decimal zeros (the least significant) carry nothing.
    std::size_t low = 0;
    while (low + 1 < d.size() && d[low] == 0)
        ++low;
    Digits out;
    for (auto i = d.size(); i > low; --i)
        out.digits += static_cast<char>('0' + d[i - 1]);
    out.point_at = static_cast<int>(d.size()) - scale;
    return out;
}

std::string plain(const Digits& d, bool negative)
{
    std::string text = negative ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    if (d.point_at <= 0) {
        text += "0." + std::string(static_cast<std::size_t>(-d.point_at), '0') + d.digits;
    } else if (d.point_at >= n) {
        text += d.digits + std::string(static_cast<std::size_t>(d.point_at - n), '0');
    } else {
        text += d.digits.substr(0, static_cast<std::size_t>(d.point_at)) + "."
            + d.digits.substr(static_cast<std::size_t>(d.point_at));
    }
    return text;
}

std::string scientific(const Digits& d, bool negative)
{
    std::string text = negative ? "-" : "";
    text += d.digits.substr(0, 1);
    if (d.digits.size() > 1)
        text += "." + d.digits.substr(1);
    return text + "e" + std::to_string(d.point_at - 1);
}

// The digits rounded to n significant ones, halves away from zero.
Digits rounded(const Digits& exact, std::size_t n)
{
    if (exact.digits.size() <= n)
        return exact;
    Digits r{exact.digits.substr(0, n), exact.point_at};
    if (exact.digits[n] >= '5') {
        std::size_t i = n;
        while (i > 0 && r.digits[i - 1] == '9') {
            r.digits[i - 1] = '0';
            --i;
        }
        if (i == 0) {
            r.digits.insert(r.digits.begin(), '1');
            r.digits.pop_back();
            ++r.point_at;
        } else {
            ++r.digits[i - 1];
        }
    }
    while (r.digits.size() > 1 && r.digits.back() == '0')
        r.digits.pop_back();
    return r;
}

}  // namespace

std::string exact_decimal(Real48 x) { return plain(exact_digits(x), !x.is_zero() && x.is_negative()); }

std::string shortest_decimal(Real48 x)
{
    if (x.is_zero())
        return "0";
    const Digits exact = exact_digits(x);
    const bool negative = x.is_negative();
    const auto words = x.words();
    // 40 bits need at most 14 significant digits to be told apart; the
    // exact digits are the fallback, which always read back.
    for (std::size_t n = 1; n <= exact.digits.size(); ++n) {
        const Digits r = rounded(exact, n);
        const int exponent = r.point_at - 1;
        std::string text = exponent >= -6 && exponent <= 20 ? plain(r, negative) : scientific(r, negative);
        const ParsedReal48 back = parse_real48(text);
        if (back.ok() && back.value.words() == words)
            return text;
    }
    return exact_decimal(x);
}

}  // namespace pd
