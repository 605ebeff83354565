#include "real48/parse.h"

#include "real48/real48_bits.h"
#include "text/printable.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace pd {

namespace {

/*----------------------------------------------------------------------------
| A non-negative integer of any size in base 2^32, lowest limb first, with no
| leading zero limbs. Just the operations the conversion needs.
*----------------------------------------------------------------------------*/
class Natural {
public:
    Natural() = default;
    explicit Natural(std::uint32_t value)
    {
        if (value != 0)
            m_limbs.push_back(value);
    }

    bool is_zero() const { return m_limbs.empty(); }

    // this := this * factor + addend
    void multiply_add(std::uint32_t factor, std::uint32_t addend)
    {
        std::uint64_t carry = addend;
        for (auto& limb : m_limbs) {
            const std::uint64_t v = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0)
            m_limbs.push_back(static_cast<std::uint32_t>(carry));
    }

    void multiply_by_power_of_ten(int power)
    {
        for (; power >= 9; power -= 9)
            multiply_add(1000000000u, 0);
        std::uint32_t rest = 1;
        for (; power > 0; --power)
            rest *= 10;
        multiply_add(rest, 0);
    }

    int bit_length() const
    {
        if (m_limbs.empty())
            return 0;
        return static_cast<int>(32 * (m_limbs.size() - 1)) + 32 - std::countl_zero(m_limbs.back());
    }

    Natural shifted_left(int bits) const
    {
        Natural r;
        if (is_zero())
            return r;
        const auto limbs = static_cast<std::size_t>(bits / 32);
        const int rest = bits % 32;
        r.m_limbs.assign(limbs, 0);
        std::uint32_t carry = 0;
        for (const std::uint32_t limb : m_limbs) {
            r.m_limbs.push_back(rest == 0 ? limb : (limb << rest) | carry);
            carry = rest == 0 ? 0 : limb >> (32 - rest);
        }
        if (carry != 0)
            r.m_limbs.push_back(carry);
        return r;
    }

    friend bool operator<(const Natural& a, const Natural& b)
    {
        if (a.m_limbs.size() != b.m_limbs.size())
            return a.m_limbs.size() < b.m_limbs.size();
        return std::lexicographical_compare(a.m_limbs.rbegin(), a.m_limbs.rend(), b.m_limbs.rbegin(), b.m_limbs.rend());
    }

    // this := this - other; precondition: other <= this.
    void subtract(const Natural& other)
    {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            std::int64_t v
                = std::int64_t{m_limbs[i]} - borrow - (i < other.m_limbs.size() ? std::int64_t{other.m_limbs[i]} : 0);
            borrow = v < 0 ? 1 : 0;
            if (v < 0)
                v += std::int64_t{1} << 32;
            m_limbs[i] = static_cast<std::uint32_t>(v);
        }
        while (!m_limbs.empty() && m_limbs.back() == 0)
            m_limbs.pop_back();
    }

private:
    std::vector<std::uint32_t> m_limbs;
};

// floor(n / d) for a quotient known to be below 2^bits; bits <= 63.
std::uint64_t small_quotient(Natural n, const Natural& d, int bits)
{
    std::uint64_t q = 0;
    for (int i = bits - 1; i >= 0; --i) {
        const Natural shifted = d.shifted_left(i);
        if (!(n < shifted)) {
            n.subtract(shifted);
            q |= std::uint64_t{1} << i;
        }
    }
    return q;
}

/*----------------------------------------------------------------------------
| Only so many significant digits can matter. The result depends on the value
| only through floor(value * 2^s), for the one s that puts the value in
| [2^40, 2^41); its steps lie at k * 2^-s for whole k < 2^42. Values below
| 10^-40 read as zero before that, so s <= 174, and every step k * 2^-s =
| k * 5^s / 10^s has at most 135 significant digits. Two texts whose first
| kept_digits significant digits agree and that both go on with something
| non-zero lie strictly between the same two such steps, so they read the
| same: the digits beyond are kept as one sticky digit, non-zero when any of
| them is.
*----------------------------------------------------------------------------*/
constexpr std::size_t kept_digits = 150;

struct DecimalText {
    bool negative = false;
    std::string digits;         // the significant digits, at most kept_digits + 1 (the sticky one)
    std::int64_t exponent = 0;  // value = digits * 10^exponent
};

constexpr std::int64_t exponent_cap = 1'000'000;  // far beyond any value that is not 0 or out of range

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the text in one pass, keeping at most kept_digits significant digits
// and a sticky digit for the rest.
bool read_decimal(std::string_view text, DecimalText& out)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        out.negative = text[i++] == '-';
    std::size_t mantissa_digits = 0;
    bool dropped_non_zero = false;
    const auto take = [&](char c, bool after_point) {
        ++mantissa_digits;
        if (out.digits.empty() && c == '0') {  // a leading zero: only its place counts
            out.exponent -= after_point ? 1 : 0;
            return;
        }
        if (out.digits.size() < kept_digits) {
            out.digits.push_back(c);
            out.exponent -= after_point ? 1 : 0;
        } else {
            dropped_non_zero |= c != '0';
            out.exponent += after_point ? 0 : 1;
        }
    };
    for (; i < text.size() && is_digit(text[i]); ++i)
        take(text[i], false);
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]); ++i)
            take(text[i], true);
    }
    if (mantissa_digits == 0)
        return false;
    if (dropped_non_zero) {
        out.digits.push_back('1');
        --out.exponent;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative_exponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative_exponent = text[i++] == '-';
        if (i == text.size() || !is_digit(text[i]))
            return false;
        std::int64_t e = 0;
        for (; i < text.size() && is_digit(text[i]); ++i)
            e = std::min<std::int64_t>(e * 10 + (text[i] - '0'), exponent_cap);
        out.exponent += negative_exponent ? -e : e;
    }
    return i == text.size();
}

// "'TEXT' ..." with at most a short piece of the text, made printable.
std::string quoted(std::string_view text, std::string_view rest)
{
    std::string line = "'";
    append_printable(line, text, argument_excerpt);
    line.push_back('\'');
    line.append(rest);
    return line;
}

}  // namespace

ParsedReal48 parse_real48(std::string_view text)
{
    DecimalText d;
    if (!read_decimal(text, d))
        return {Real48{}, quoted(text, " is not a decimal number")};
    if (d.digits.empty())
        return {};  // zero, whatever its sign

    // The decimal order of magnitude: 10^(magnitude - 1) <= value < 10^magnitude.
    const std::int64_t magnitude = static_cast<std::int64_t>(d.digits.size()) + d.exponent;
    const std::string out_of_range = quoted(text, " is beyond the largest Real48 (about 1.7E+38)");
    if (magnitude > 39)
        return {Real48{}, out_of_range};
    if (magnitude < -39)
        return {};  // below 10^-40, far below half the smallest Real48

    /*------------------------------------------------------------------------
    | value = n / den exactly, with n and den integers.
    *------------------------------------------------------------------------*/
    Natural n;
    for (const char c : d.digits)
        n.multiply_add(10, static_cast<std::uint32_t>(c - '0'));
    Natural den(1);
    if (d.exponent >= 0)
        n.multiply_by_power_of_ten(static_cast<int>(d.exponent));
    else
        den.multiply_by_power_of_ten(static_cast<int>(-d.exponent));

    /*------------------------------------------------------------------------
    | Scale by 2^s so that q = floor(value * 2^s) has 41 bits: the 40 bits of
    | the significand and the bit worth one half below them. Halves go away
    | from zero, so that bit alone decides the rounding.
    *------------------------------------------------------------------------*/
    int s = 41 - (n.bit_length() - den.bit_length());  // value * 2^s lies in (2^40, 2^42)
    auto scaled_quotient = [&](int shift) {
        return shift >= 0 ? small_quotient(n.shifted_left(shift), den, 43)
                          : small_quotient(n, den.shifted_left(-shift), 43);
    };
    std::uint64_t q = scaled_quotient(s);
    if (q >= std::uint64_t{1} << 41) {
        --s;
        q = scaled_quotient(s);
    }
    // q in [2^40, 2^41): value is about (q / 2) * 2^(1 - s), and m * 2^(e - 168) is a Real48.
    int e = 169 - s;
    const std::uint64_t sign = d.negative ? std::uint64_t{1} << 47 : 0;
    if (e <= 0) {
        // 2^(e - 129) <= value < 2^(e - 128). Between zero and the smallest
        // positive Real48, 2^-128, there is no other value: from 2^-129 up
        // the nearest is the smallest one, below it zero.
        if (e < 0)
            return {};
        return {Real48Bits::from_image(sign | 1).to_real48(), {}};
    }
    std::uint64_t m = (q >> 1) + (q & 1);
    if (m == std::uint64_t{1} << 40) {
        m >>= 1;
        ++e;
    }
    if (e > 255)
        return {Real48{}, out_of_range};
    return {Real48Bits::from_image(sign | (m & ((std::uint64_t{1} << 39) - 1)) << 8 | static_cast<std::uint64_t>(e))
                .to_real48(),
            {}};
}

}  // namespace pd
