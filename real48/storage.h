#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace pd {

class Real48Bits;

namespace detail {

// The six bytes as one little-endian 48-bit integer, the image: bits 7..0
// are the exponent, bits 46..8 the fraction, bit 47 the sign.
inline constexpr std::uint64_t sign_bit = std::uint64_t {1} << 47;
inline constexpr std::uint64_t image_mask = (std::uint64_t {1} << 48) - 1;

// What every form of the number reads off its 48-bit image.
template <class Derived>
class Real48Fields {
public:
    constexpr std::uint8_t exponent() const { return static_cast<std::uint8_t>(image()); }
    constexpr bool is_zero() const { return exponent() == 0; }
    constexpr bool is_negative() const { return (image() >> 47) != 0; }

    // The 39 stored fraction bits.
    constexpr std::uint64_t fraction() const { return image() >> 8 & ((std::uint64_t {1} << 39) - 1); }
    // The 40-bit significand m with its leading 1; meaningless for zero.
    constexpr std::uint64_t significand() const { return fraction() | std::uint64_t {1} << 39; }

    // The same value with the sign bit cleared or inverted; no arithmetic.
    constexpr Derived magnitude() const { return Derived::from_image(image() & ~sign_bit); }
    constexpr Derived negated() const { return Derived::from_image(image() ^ sign_bit); }

private:
    constexpr std::uint64_t image() const { return static_cast<const Derived&>(*this).image(); }
};

}  // namespace detail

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
        return from_image(static_cast<std::uint64_t>(w0) | static_cast<std::uint64_t>(w1) << 16 |
                          static_cast<std::uint64_t>(w2) << 32);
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
        return {static_cast<std::uint16_t>(v), static_cast<std::uint16_t>(v >> 16), static_cast<std::uint16_t>(v >> 32)};
    }
    constexpr std::array<std::uint8_t, 6> bytes() const
    {
        const std::uint64_t v = image();
        return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 32),
                static_cast<std::uint8_t>(v >> 40)};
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

}  // namespace pd
