#pragma once

#include "real48/real48.h"
#include "sweep/label_text.h"

#include <array>
#include <cstdint>
#include <string>

namespace pd {

// The text of x in scientific notation, "-4.9800000000E+00" for width 17:
// width - 6 significant digits (at least 2, at most 11), a sign character, a
// signed two-digit decimal exponent, and blanks in front up to `width`. The
// digits are found in Real48 arithmetic: x is scaled into 1 <= y < 10 by
// rounded multiplications and divisions with powers of ten, then y's exact
// binary expansion is read off to twelve digits and rounded on the twelfth.
// Values below 1 pass through rounded products, so their last digit may
// differ from the exactly rounded decimal; the steps define the text.
// Every value converts, the smallest and the largest included.
constexpr LabelText format_real48(Real48 x, int width);

// The same text without the blanks in front, for a reading in running text:
// "3.750E+00" for width 10.
inline std::string format_real48_trimmed(Real48 x, int width)
{
    const LabelText text = format_real48(x, width);
    std::string s(text.view());
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

namespace detail {

inline constexpr Real48 ten = Real48::from_words(0x0084, 0x0000, 0x2000);

// 10^(4j) for j = 0..9, each the Real48 nearest to it.
inline constexpr std::array<Real48, 10> powers_of_ten_by_four{
    Real48::from_words(0x0081, 0x0000, 0x0000),  // 1
    Real48::from_words(0x008E, 0x0000, 0x1C40),  // 1e4
    Real48::from_words(0x009B, 0x2000, 0x3EBC),  // 1e8
    Real48::from_words(0x00A8, 0xA510, 0x68D4),  // 1e12
    Real48::from_words(0x04B6, 0xC9BF, 0x0E1B),  // 1e16
    Real48::from_words(0xACC3, 0xEBC5, 0x2D78),  // 1e20
    Real48::from_words(0xCDD0, 0x1BCE, 0x53C2),  // 1e24
    Real48::from_words(0xF9DE, 0x3978, 0x013F),  // 1e28
    Real48::from_words(0x2BEB, 0xADA8, 0x1DC5),  // 1e32
    Real48::from_words(0xC9F8, 0xCE7B, 0x4097),  // 1e36
};

// 10^i for i = 0..38: the table entry for i div 4, then (i mod 4) rounded
// multiplications by ten, one after the other.
constexpr Real48 power_of_ten(int i)
{
    Real48 p = powers_of_ten_by_four[static_cast<std::size_t>(i / 4)];
    for (int r = 0; r < i % 4; ++r)
        p = multiply(p, ten);
    return p;
}

// floor(a / 256) for any sign of a.
constexpr int floor_div_256(int a) { return a >= 0 ? a / 256 : -((-a + 255) / 256); }

}  // namespace detail

constexpr LabelText format_real48(Real48 x, int width)
{
    int digit_count = width - 6;
    if (digit_count < 2)
        digit_count = 2;
    if (digit_count > 11)
        digit_count = 11;

    // Twelve digits D1..D12 of the scaled value and its decimal exponent.
    std::array<std::uint8_t, 12> digits{};
    int exponent10 = 0;
    if (!x.is_zero()) {
        Real48 y = x.magnitude();
        exponent10 = detail::floor_div_256((y.exponent() - 128) * 77 + 5);
        if (exponent10 == -39)
            exponent10 = -38;
        if (exponent10 <= 0)
            y = multiply(y, detail::power_of_ten(-exponent10));
        else
            y = divide(y, detail::power_of_ten(exponent10));
        if (y.exponent() < 129) {  // y < 1
            y = multiply(y, detail::ten);
            --exponent10;
        }
        // y in [1, 10) as a fixed-point number with 44 fraction bits: exact.
        constexpr int fraction_bits = 44;
        std::uint64_t fixed = y.significand() << (y.exponent() - 124);
        for (auto& d : digits) {
            d = static_cast<std::uint8_t>(fixed >> fraction_bits);
            fixed = (fixed & ((std::uint64_t{1} << fraction_bits) - 1)) * 10;
        }
    }

    // Round to digit_count digits on the next one, carrying upwards.
    const auto n = static_cast<std::size_t>(digit_count);
    if (digits[n] >= 5) {
        std::size_t i = n;
        while (i > 0 && digits[i - 1] == 9)
            digits[--i] = 0;
        if (i > 0) {
            ++digits[i - 1];
        } else {  // carried out of the first digit: 9.99.. became 10.0..
            digits[0] = 1;
            ++exponent10;
        }
    }

    // Sign, D1, "." and D2..Dn, "E", the exponent's sign and two digits.
    std::array<char, 20> body{};
    std::size_t length = 0;
    body[length++] = x.is_negative() ? '-' : ' ';
    body[length++] = static_cast<char>('0' + digits[0]);
    if (n > 1) {
        body[length++] = '.';
        for (std::size_t i = 1; i < n; ++i)
            body[length++] = static_cast<char>('0' + digits[i]);
    }
    body[length++] = 'E';
    body[length++] = exponent10 < 0 ? '-' : '+';
    const int magnitude = exponent10 < 0 ? -exponent10 : exponent10;
    body[length++] = static_cast<char>('0' + magnitude / 10);
    body[length++] = static_cast<char>('0' + magnitude % 10);

    LabelText text;
    for (int pad = width - static_cast<int>(length); pad > 0; --pad)
        text.push_back(' ');
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(body[i]);
    return text;
}

}  // namespace pd
