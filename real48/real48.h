#pragma once

#include "real48/add.h"
#include "real48/bits.h"
#include "real48/compare.h"
#include "real48/divide.h"
#include "real48/image.h"
#include "real48/multiply.h"
#include "real48/real48_bits.h"
#include "real48/round.h"
#include "real48/run_time_error.h"

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <type_traits>

namespace pd {

// A six-byte binary floating-point number, computed entirely in integers.
//
// Byte 0 is the exponent e with bias 129 (e = 0 means the value is zero,
// whatever the other bytes hold); bytes 1 to 5 hold 39 fraction bits, low
// byte first, under a hidden leading 1; bit 7 of byte 5 is the sign. For e
// other than 0 the value is (-1)^sign * m * 2^(e - 168), where the 40-bit
// significand m is 2^39 plus the fraction.
//
// Values are written as three little-endian 16-bit words, w0 first: 1.0 is
// 0081 0000 0000, -5.0 is 0083 0000 A000. There are no infinities and no
// not-a-number values; the range is 2^-128 to (2 - 2^-39) * 2^126.
//
// The type has no operator== on purpose: every pattern with exponent byte 0
// is the same zero, so equal bytes and equal values are different questions.
// Use compare() for numbers and words() for bit patterns.
class Real48 : public detail::Real48Fields<Real48> {
public:
    struct Words {
        std::uint16_t w0, w1, w2;  // low word first; w0's low byte is the exponent
        friend constexpr bool operator==(const Words&, const Words&) = default;
    };

    constexpr Real48() = default;  // zero, 0000 0000 0000

    static constexpr Real48 from_words(std::uint16_t w0, std::uint16_t w1, std::uint16_t w2)
    {
        return from_image(static_cast<std::uint64_t>(w0) | static_cast<std::uint64_t>(w1) << 16
                          | static_cast<std::uint64_t>(w2) << 32);
    }
    static constexpr Real48 from_words(Words w) { return from_words(w.w0, w.w1, w.w2); }
    static constexpr Real48 from_bytes(const std::array<std::uint8_t, 6>& bytes)
    {
        std::uint64_t image = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            image |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
        return from_image(image);
    }

    constexpr Words words() const
    {
        const std::uint64_t v = image();
        return {static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v >> 16),
                static_cast<std::uint16_t>(v >> 32)};
    }
    constexpr std::array<std::uint8_t, 6> bytes() const
    {
        const std::uint64_t v = image();
        return {static_cast<std::uint8_t>(v),       static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24),
                static_cast<std::uint8_t>(v >> 32), static_cast<std::uint8_t>(v >> 40)};
    }

private:
    // The image is the arithmetic's business: Real48Bits converts through it.
    friend class Real48Bits;
    friend class detail::Real48Fields<Real48>;

    static constexpr Real48 from_image(std::uint64_t image)
    {
        Real48 r;
        r.m_storage.low = static_cast<std::uint32_t>(image);
        r.m_storage.high = static_cast<std::uint16_t>(image >> 32);
        return r;
    }
    constexpr std::uint64_t image() const
    {
        return static_cast<std::uint64_t>(m_storage.low) | static_cast<std::uint64_t>(m_storage.high) << 32;
    }

    // Bytes 0..3 and 4..5 of the image, packed into six bytes: on a
    // little-endian machine they lie in memory exactly in the storage order,
    // exponent first. (Of the six-byte layouts tried, this one compiles to a
    // plain register move where a value is passed or returned; a 48-bit
    // bit-field or a byte array goes through memory in pieces.)
    struct [[gnu::packed]] Storage {
        std::uint32_t low = 0;
        std::uint16_t high = 0;
    };
    Storage m_storage;
};
static_assert(std::endian::native == std::endian::little, "the storage form is little-endian");
static_assert(sizeof(Real48) == 6 && alignof(Real48) == 1);
static_assert(std::is_trivially_copyable_v<Real48> && std::is_standard_layout_v<Real48>);

// The operations on Real48.
//
// Each call is one operation, rounded once. Longer expressions are written
// out step by step so the order of the roundings is the order on the page.
//
// An operation that fails (overflow 205, division by zero 200, integer out of
// range 207) ends the program through run_time_error(); `where` names the
// call site and defaults to the caller's own position. Code that must go on
// past an overflow computes on the widened form with the outcomes instead
// (add_outcome and the others, beside Real48Bits), and code that computes
// many operands at once has the lanes (lanes.h); all give the same bits.
constexpr Real48 add(Real48 x, Real48 y, std::source_location where = std::source_location::current());
constexpr Real48 subtract(Real48 x, Real48 y, std::source_location where = std::source_location::current());
constexpr Real48 multiply(Real48 x, Real48 y, std::source_location where = std::source_location::current());
constexpr Real48 divide(Real48 x, Real48 y, std::source_location where = std::source_location::current());
// Numeric order for every value the operations produce; all zeros are equal.
constexpr std::weak_ordering compare(Real48 x, Real48 y);
// Nearest integer, halves away from zero.
constexpr std::int32_t round_to_int32(Real48 x, std::source_location where = std::source_location::current());
// The Real48 equal to n, exactly (every 32-bit integer fits in 40 bits).
constexpr Real48 real48_from_int(std::int32_t n);

// "0083 0000 A000"
std::string to_words_string(Real48 x);
// The words and an approximate decimal reading: "0083 0000 A000 (-5)".
std::string to_string(Real48 x);
// An approximate decimal reading with 17 significant digits at most, computed
// exactly from the bits and rounded for display: "-4.980000000003201".
std::string to_decimal_string(Real48 x);

// Implementation details follow: each operation runs on the widened form,
// as its outcome (add.h, multiply.h, divide.h, round.h), and the verb raises
// the run-time error the outcome calls for.

constexpr Real48Bits::Real48Bits(Real48 x) : m_image(x.image()) { }
constexpr Real48 Real48Bits::to_real48() const { return Real48::from_image(m_image); }

PD_ALWAYS_INLINE constexpr Real48 add(Real48 x, Real48 y, std::source_location where)
{
    return value_or_run_time_error(add_outcome(Real48Bits(x), Real48Bits(y)), where).to_real48();
}

PD_ALWAYS_INLINE constexpr Real48 subtract(Real48 x, Real48 y, std::source_location where)
{
    return value_or_run_time_error(subtract_outcome(Real48Bits(x), Real48Bits(y)), where).to_real48();
}

PD_ALWAYS_INLINE constexpr Real48 multiply(Real48 x, Real48 y, std::source_location where)
{
    return value_or_run_time_error(multiply_outcome(Real48Bits(x), Real48Bits(y)), where).to_real48();
}

PD_ALWAYS_INLINE constexpr Real48 divide(Real48 x, Real48 y, std::source_location where)
{
    if (y.is_zero()) [[unlikely]]
        run_time_error(RunTimeError::division_by_zero, where);
    return value_or_run_time_error(divide_outcome(Real48Bits(x), Real48Bits(y)), where).to_real48();
}

PD_ALWAYS_INLINE constexpr std::weak_ordering compare(Real48 x, Real48 y)
{
    return compare(Real48Bits(x), Real48Bits(y));
}

PD_ALWAYS_INLINE constexpr std::int32_t round_to_int32(Real48 x, std::source_location where)
{
    return value_or_run_time_error(round_to_int32_outcome(Real48Bits(x)), where);
}

PD_ALWAYS_INLINE constexpr Real48 real48_from_int(std::int32_t n) { return from_int32(n).to_real48(); }

}  // namespace pd
