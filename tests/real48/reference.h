#pragma once

// A slow, obvious model of the Real48 operations, for differential tests and
// the fuzzer. It shares no code with real48/: it reads the six bytes itself,
// unpacks them into sign, exponent and significand, computes the exact
// result in 128-bit integers and rounds it in one plain way, by comparing
// the distances to the two neighbouring values.
//
// Exact rounding describes add of equal signs, multiply, divide and
// round_to_int32. A sum of different signs is not always exactly rounded
// (the smaller operand loses its low bits in the alignment), so for it the
// model offers the nearest value, the value one unit larger, and
// add_steps(), a step-by-step transcription of the addition.

#include <array>
#include <compare>
#include <cstdint>
#include <tuple>

namespace pd::reference {

__extension__ typedef unsigned __int128 u128;

using Bytes = std::array<std::uint8_t, 6>;  // memory order, exponent byte first

// What an operation produced: either six bytes or a run-time error number.
struct Outcome {
    int error = 0;  // 0 when `value` holds the result
    Bytes value{};
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline Outcome result(const Bytes& value) { return {0, value}; }
inline Outcome failure(int code) { return {code, {}}; }

inline constexpr int overflow_error = 205;
inline constexpr int division_by_zero_error = 200;
inline constexpr int conversion_error = 207;

inline constexpr std::uint64_t hidden_bit = std::uint64_t{1} << 39;
inline constexpr std::uint64_t significand_limit = std::uint64_t{1} << 40;

// Sign, biased exponent and 40-bit significand (hidden bit included). An
// exponent of 0 means zero; the significand is then meaningless.
struct Unpacked {
    bool negative;
    int exponent;
    std::uint64_t significand;
};

inline Unpacked unpack(const Bytes& b)
{
    std::uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i)
        fraction = fraction << 8 | b[static_cast<std::size_t>(i)];
    fraction &= hidden_bit - 1;  // drop the sign bit
    return {(b[5] & 0x80) != 0, b[0], hidden_bit | fraction};
}

// Precondition: 1 <= exponent <= 255, 2^39 <= significand < 2^40.
inline Bytes pack(bool negative, int exponent, std::uint64_t significand)
{
    const std::uint64_t fraction = significand - hidden_bit;
    Bytes b{};
    b[0] = static_cast<std::uint8_t>(exponent);
    for (int i = 1; i <= 5; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(fraction >> (8 * (i - 1)));
    if (negative)
        b[5] |= 0x80;
    return b;
}

inline Bytes zero() { return {}; }

inline constexpr std::uint64_t low_bits(int count) { return (std::uint64_t{1} << count) - 1; }

inline int bit_length(u128 n)
{
    int length = 0;
    while (n != 0) {
        n >>= 1;
        ++length;
    }
    return length;
}

// A 40-bit significand and the exponent that goes with it, before the range
// of the format is applied: value = significand * 2^(exponent - 168).
struct Rounded {
    std::uint64_t significand;
    int exponent;
};

// Applies the range: exponent 0 or less underflows to zero, above 255 is an
// overflow.
inline Outcome fit(bool negative, Rounded r)
{
    if (r.exponent <= 0)
        return result(zero());
    if (r.exponent > 255)
        return failure(overflow_error);
    return result(pack(negative, r.exponent, r.significand));
}

// Rounds n * 2^p, n > 0, to 40 significant bits: whichever neighbour is
// nearer, the larger one when both are equally near.
inline Rounded round_integer(u128 n, int p)
{
    const int length = bit_length(n);
    if (length <= 40) {  // exact: just move the leading 1 up to bit 39
        const int up = 40 - length;
        return {static_cast<std::uint64_t>(n << up), p - up + 168};
    }
    const int cut = length - 40;
    const u128 unit = u128{1} << cut;
    const u128 below = n >> cut << cut;  // the neighbour towards zero
    const u128 distance_down = n - below;
    const u128 distance_up = below + unit - n;
    std::uint64_t significand = static_cast<std::uint64_t>(below >> cut);
    int exponent = p + cut + 168;
    if (distance_up <= distance_down)
        ++significand;
    if (significand == significand_limit) {
        significand = hidden_bit;
        ++exponent;
    }
    return {significand, exponent};
}

// Rounds (a / b) * 2^p for 40-bit significands a and b the same way.
inline Rounded round_quotient(std::uint64_t a, std::uint64_t b, int p)
{
    // Scale a up until the integer quotient has exactly 40 bits. Since a / b
    // lies between 1/2 and 2, that takes 39 or 40 places.
    int scale = 38;
    while ((u128{a} << scale) / b < hidden_bit)
        ++scale;
    const u128 numerator = u128{a} << scale;
    std::uint64_t significand = static_cast<std::uint64_t>(numerator / b);
    const u128 distance_down = numerator - u128{significand} * b;  // in units of 1/b
    const u128 distance_up = b - distance_down;
    int exponent = p - scale + 168;
    if (distance_up <= distance_down)
        ++significand;
    if (significand == significand_limit) {
        significand = hidden_bit;
        ++exponent;
    }
    return {significand, exponent};
}

// The operand one unit of the last place larger in magnitude.
inline Outcome next_larger_magnitude(const Bytes& x)
{
    const Unpacked u = unpack(x);
    return fit(u.negative,
               u.significand + 1 == significand_limit ? Rounded{hidden_bit, u.exponent + 1}
                                                      : Rounded{u.significand + 1, u.exponent});
}

inline Bytes with_sign_inverted(Bytes x)
{
    x[5] ^= 0x80;
    return x;
}

// x + y exactly, rounded to nearest with halves away from zero. An operand
// with exponent byte 0 hands back the other one as it stands.
inline Outcome add_nearest(const Bytes& x, const Bytes& y)
{
    if (y[0] == 0)
        return result(x);
    if (x[0] == 0)
        return result(y);
    Unpacked a = unpack(x);
    Unpacked b = unpack(y);
    if (a.exponent < b.exponent)
        std::swap(a, b);
    // Both on b's scale: a * 2^d + b, d <= 254, exact in 128 bits only when
    // d is small; beyond 60 the smaller operand is far below half a unit.
    const int d = a.exponent - b.exponent;
    if (d > 60)
        return result(pack(a.negative, a.exponent, a.significand));
    const u128 big = u128{a.significand} << d;
    const u128 small = b.significand;
    const int p = b.exponent - 168;
    if (a.negative == b.negative)
        return fit(a.negative, round_integer(big + small, p));
    if (big == small)
        return result(zero());
    return big > small ? fit(a.negative, round_integer(big - small, p))
                       : fit(b.negative, round_integer(small - big, p));
}

// add() as its steps are written, one by one.
inline Outcome add_steps(const Bytes& x, const Bytes& y)
{
    // Step 1: an operand with exponent byte 0 gives back the other one.
    if (y[0] == 0)
        return result(x);
    if (x[0] == 0)
        return result(y);
    // Step 2: L has the larger exponent; with equal exponents L is y.
    const Bytes& l_bytes = x[0] > y[0] ? x : y;
    const Bytes& s_bytes = x[0] > y[0] ? y : x;
    const Unpacked l = unpack(l_bytes);
    const Unpacked s = unpack(s_bytes);
    const int d = l.exponent - s.exponent;
    // Step 3.
    if (d >= 41)
        return result(l_bytes);
    // Step 4: working values, 40 significand bits and an 8-bit guard.
    const std::uint64_t fl = l.significand * 256;
    std::uint64_t fs = s.significand * 256;
    for (int i = 0; i < d; ++i)
        fs /= 2;
    bool negative;
    int e = l.exponent;
    std::uint64_t r;
    const std::uint64_t two_to_48 = std::uint64_t{1} << 48;
    const std::uint64_t two_to_47 = std::uint64_t{1} << 47;
    if (l.negative == s.negative) {
        // Step 5.
        r = fl + fs;
        negative = l.negative;
        if (r >= two_to_48) {
            r /= 2;
            e += 1;
            if (e == 256)
                return failure(overflow_error);
        }
    } else {
        // Step 6.
        std::int64_t difference = static_cast<std::int64_t>(fs) - static_cast<std::int64_t>(fl);
        negative = s.negative;
        if (difference < 0) {
            difference = -difference;
            negative = l.negative;
        }
        if (difference == 0)
            return result(zero());
        r = static_cast<std::uint64_t>(difference);
        while ((r & two_to_47) == 0) {
            r *= 2;
            e -= 1;
            if (e == 0)
                return result(zero());
        }
    }
    // Step 7: the rounding step.
    r += 128;
    if (r >= two_to_48) {
        r = two_to_47;
        e += 1;
    }
    if (e == 256)
        return failure(overflow_error);
    // Step 8.
    return result(pack(negative, e, r / 256));
}

inline Outcome multiply(const Bytes& x, const Bytes& y)
{
    if (x[0] == 0 || y[0] == 0)
        return result(zero());
    const Unpacked a = unpack(x);
    const Unpacked b = unpack(y);
    const u128 product = u128{a.significand} * b.significand;
    return fit(a.negative != b.negative, round_integer(product, a.exponent + b.exponent - 336));
}

inline Outcome divide(const Bytes& x, const Bytes& y)
{
    if (y[0] == 0)
        return failure(division_by_zero_error);
    if (x[0] == 0)
        return result(zero());
    const Unpacked a = unpack(x);
    const Unpacked b = unpack(y);
    return fit(a.negative != b.negative, round_quotient(a.significand, b.significand, a.exponent - b.exponent));
}

// Operands whose exponent byte is 0 and whose other bytes are all 0 too are
// the only zero the operations produce; every other pattern with exponent
// byte 0 is a zero with junk in it.
inline bool is_canonical(const Bytes& x) { return x[0] != 0 || x == zero(); }

// |x| * 2^167 as a 320-bit integer, most significant 64-bit limb first: every
// value of the format is an integer multiple of 2^-167.
using Wide = std::array<std::uint64_t, 5>;

inline Wide scaled_magnitude(const Bytes& x)
{
    Wide w{};
    if (x[0] == 0)
        return w;
    const Unpacked u = unpack(x);
    const int offset = u.exponent - 1;  // where bit 0 of the significand goes
    const int limb = offset / 64;
    const int bit = offset % 64;
    w[static_cast<std::size_t>(4 - limb)] |= u.significand << bit;
    if (bit > 24)  // the 40 bits run into the next limb up
        w[static_cast<std::size_t>(3 - limb)] |= u.significand >> (64 - bit);
    return w;
}

// The order of two arrays of integers, element by element from the first (as
// <=> on std::array, which the WebAssembly build's standard library lacks).
template <class T, std::size_t n>
std::strong_ordering lexicographic(const std::array<T, n>& a, const std::array<T, n>& b)
{
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] <=> b[i];
    return std::strong_ordering::equal;
}

// Numeric order of two canonical operands.
inline std::strong_ordering compare_numbers(const Bytes& x, const Bytes& y)
{
    auto sign_of = [](const Bytes& v) { return v[0] == 0 ? 0 : (v[5] & 0x80) != 0 ? -1 : 1; };
    const int sx = sign_of(x);
    const int sy = sign_of(y);
    if (sx != sy)
        return sx <=> sy;
    if (sx == 0)
        return std::strong_ordering::equal;
    const auto magnitude_order = lexicographic(scaled_magnitude(x), scaled_magnitude(y));
    return sx > 0 ? magnitude_order : 0 <=> magnitude_order;
}

// The byte rules, which also order operands with exponent byte 0 and other
// bytes not 0: sign bits first, then two exponent-0 operands are equal, then
// (exponent byte, w2, w1, high byte of w0), reversed for negatives.
inline std::strong_ordering compare_bytes(const Bytes& x, const Bytes& y)
{
    const bool nx = (x[5] & 0x80) != 0;
    const bool ny = (y[5] & 0x80) != 0;
    if (nx != ny)
        return nx ? std::strong_ordering::less : std::strong_ordering::greater;
    if (x[0] == 0 && y[0] == 0)
        return std::strong_ordering::equal;
    auto key = [](const Bytes& v) { return std::array<int, 4>{v[0], v[4] | v[5] << 8, v[2] | v[3] << 8, v[1]}; };
    const auto magnitude_order = lexicographic(key(x), key(y));
    return nx ? 0 <=> magnitude_order : magnitude_order;
}

// The nearest integer, halves away from zero, or run-time error 207 when it
// lies outside the 32-bit signed range.
struct IntegerOutcome {
    int error = 0;
    std::int64_t value = 0;
    friend bool operator==(const IntegerOutcome&, const IntegerOutcome&) = default;
};

inline IntegerOutcome round_to_int32(const Bytes& x)
{
    if (x[0] == 0)
        return {};
    const Unpacked u = unpack(x);
    u128 n;
    if (u.exponent >= 168) {
        n = u128{u.significand} << (u.exponent - 168);  // at most 127 bits
    } else {
        const int cut = 168 - u.exponent;  // the value is m / 2^cut
        if (cut > 41)
            return {};  // below a quarter
        const u128 unit = u128{1} << cut;
        const u128 below = u.significand >> cut;
        const u128 distance_down = u.significand - below * unit;
        const u128 distance_up = unit - distance_down;
        n = distance_up <= distance_down ? below + 1 : below;
    }
    const u128 limit = u.negative ? u128{1} << 31 : (u128{1} << 31) - 1;
    if (n > limit)
        return {conversion_error, 0};
    const auto magnitude = static_cast<std::int64_t>(n);
    return {0, u.negative ? -magnitude : magnitude};
}

}  // namespace pd::reference
