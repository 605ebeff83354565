#pragma once

#include <bit>
#include <cstdint>

// The operations sit in the innermost loops of the sweep: they are inlined
// into every caller, so that each call compiles to straight-line integer code.
#define PD_ALWAYS_INLINE [[gnu::always_inline]] inline

// Integer bit tools; they know nothing of the number format.
namespace pd::detail {

__extension__ typedef unsigned __int128 uint128;

// Shifts a right by count bits, 0 <= count < 64. The bits shifted out are
// discarded: nothing is jammed into the lowest bit.
PD_ALWAYS_INLINE constexpr std::uint64_t shift_right_discarding(std::uint64_t a, int count) { return a >> count; }

// The number of leading zero bits of a in a field of `width` bits, a != 0.
PD_ALWAYS_INLINE constexpr int leading_zeros_in(std::uint64_t a, int width) { return std::countl_zero(a) - (64 - width); }

PD_ALWAYS_INLINE constexpr std::uint64_t low_bits(int count) { return (std::uint64_t {1} << count) - 1; }

}  // namespace pd::detail
