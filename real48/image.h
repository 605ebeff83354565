#pragma once

#include <cstdint>

// The 48-bit image of a number, the layout that both forms of it share: the
// six-byte Real48 (real48.h) and its widened form Real48Bits (real48_bits.h).
namespace pd::detail {

// The six bytes as one little-endian 48-bit integer, the image: bits 7..0
// are the exponent, bits 46..8 the fraction, bit 47 the sign.
inline constexpr std::uint64_t sign_bit = std::uint64_t{1} << 47;
inline constexpr std::uint64_t image_mask = (std::uint64_t{1} << 48) - 1;

// What every form of the number reads off its 48-bit image.
template <class Derived>
class Real48Fields {
public:
    constexpr std::uint8_t exponent() const { return static_cast<std::uint8_t>(image()); }
    constexpr bool is_zero() const { return exponent() == 0; }
    constexpr bool is_negative() const { return (image() >> 47) != 0; }

    // The 39 stored fraction bits.
    constexpr std::uint64_t fraction() const { return image() >> 8 & ((std::uint64_t{1} << 39) - 1); }
    // The 40-bit significand m with its leading 1; meaningless for zero.
    constexpr std::uint64_t significand() const { return fraction() | std::uint64_t{1} << 39; }

    // The same value with the sign bit cleared or inverted; no arithmetic.
    constexpr Derived magnitude() const { return Derived::from_image(image() & ~sign_bit); }
    constexpr Derived negated() const { return Derived::from_image(image() ^ sign_bit); }

private:
    constexpr std::uint64_t image() const { return static_cast<const Derived&>(*this).image(); }
};

}  // namespace pd::detail
