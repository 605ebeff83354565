/*
 * Turns a Real48 into text for diagnostics: its three words in hex, its decimal value, or both.
 * The decimal path expands the value exactly in big-integer arithmetic, rounds once to 17
 * significant digits, drops trailing zeros and then picks positional or exponent notation.
 */
#include "real48/real48.h"

#include "real48/hex_word.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pd {

namespace {

// A non-negative integer in base 10^9, lowest limb first; just enough to
// print a value's exact decimal expansion for diagnostics.
class Decimal {
public:
    explicit Decimal(std::uint64_t value)
    {
        // The body runs at least once, so even 0 gets a limb; digits() relies on that when it
        // reads back().
        do {
            m_limbs.push_back(static_cast<std::uint32_t>(value % base));
            value /= base;
        } while (value != 0);
    }

    void multiply_by(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (auto& limb : m_limbs) {
            // Below 10^9 * 2^32 in all, so it cannot overflow 64 bits.
            const std::uint64_t v = static_cast<std::uint64_t>(limb) * factor + carry;
            limb = static_cast<std::uint32_t>(v % base);
            carry = v / base;
        }
        // The carry can exceed the base when the factor does, hence a loop and not a single push.
        while (carry != 0) {
            m_limbs.push_back(static_cast<std::uint32_t>(carry % base));
            carry /= base;
        }
    }

    std::string digits() const
    {
        std::string out = std::to_string(m_limbs.back());
        for (auto it = m_limbs.rbegin() + 1; it != m_limbs.rend(); ++it) {
            const std::string part = std::to_string(*it);
            // Lower limbs need their leading zeros: limbs {5, 1} read "1000000005".
            out += std::string(9 - part.size(), '0') + part;
        }
        return out;
    }

private:
    static constexpr std::uint64_t base = 1000000000;
    std::vector<std::uint32_t> m_limbs;
};

}  // namespace

std::string to_words_string(Real48 x)
{
    const auto w = x.words();
    std::string out;
    append_hex_word(out, w.w0);
    out += ' ';
    append_hex_word(out, w.w1);
    out += ' ';
    append_hex_word(out, w.w2);
    return out;
}

std::string to_decimal_string(Real48 x)
{
    if (x.is_zero())
        return "0";
    // value = m * 2^p = digits * 10^scale, exactly.
    const int p = x.exponent() - 168;
    Decimal n(x.significand());
    // For negative p, 2^p = 5^-p * 10^p, so multiplying by 5 keeps the digits whole and scale
    // takes the power of ten. For 0.5, m = 2^39 and p = -40 give a 5 with 39 zeros, and exponent10
    // = 39 - 40 = -1.
    for (int i = 0; i < (p >= 0 ? p : -p); ++i)
        n.multiply_by(p >= 0 ? 2 : 5);
    std::string digits = n.digits();
    const int scale = p >= 0 ? 0 : p;
    // The decimal exponent of the first digit.
    int exponent10 = static_cast<int>(digits.size()) - 1 + scale;

    constexpr std::size_t shown = 17;
    if (digits.size() > shown) {
        // The digits are exact, so the first one dropped decides alone; halves go away from zero.
        const bool round_up = digits[shown] >= '5';
        digits.resize(shown);
        if (round_up) {
            std::size_t i = shown;
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            // All nines: 99...9 becomes 10...0, one place higher and still 17 digits.
            if (i == 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent10;
            } else {
                ++digits[i - 1];
            }
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    // Built by appending only; concatenated temporaries make g++ 12 warn of
    // overlapping copies that cannot happen.
    std::string out;
    if (x.is_negative())
        out.push_back('-');
    if (exponent10 >= -5 && exponent10 < 17) {
        if (exponent10 < 0) {
            out.append("0.");
            out.append(static_cast<std::size_t>(-exponent10 - 1), '0');
            out.append(digits);
        } else {
            const auto int_digits = static_cast<std::size_t>(exponent10) + 1;
            // With exponent10 = 2, digits "15" give "150" and "1525" gives "152.5".
            if (digits.size() <= int_digits) {
                out.append(digits);
                out.append(int_digits - digits.size(), '0');
            } else {
                out.append(digits, 0, int_digits);
                out.push_back('.');
                out.append(digits, int_digits, std::string::npos);
            }
        }
        return out;
    }
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1, std::string::npos);
    }
    out.append(exponent10 < 0 ? "e-" : "e+");
    const int magnitude = exponent10 < 0 ? -exponent10 : exponent10;
    // Two digits are enough, as Real48 magnitudes stay between about 1e-39 and 1e+39; an exponent
    // of -6 prints as "e-06".
    out.push_back(static_cast<char>('0' + magnitude / 10));
    out.push_back(static_cast<char>('0' + magnitude % 10));
    return out;
}

std::string to_string(Real48 x) { return to_words_string(x) + " (" + to_decimal_string(x) + ")"; }

}  // namespace pd
