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
PD_ALWAYS_INLINE constexpr int leading_zeros_in(std::uint64_t a, int width)
{
    return std::countl_zero(a) - (64 - width);
}

PD_ALWAYS_INLINE constexpr std::uint64_t low_bits(int count) { return (std::uint64_t{1} << count) - 1; }

// floor(a * b / 2^31) for a, b below 2^40, from 64-bit products alone. With
// a = a1 2^20 + a0 and b = b1 2^20 + b0 (all four below 2^20),
// a b = a1 b1 2^40 + (a1 b0 + a0 b1) 2^20 + a0 b0: the first part divides by
// 2^31 exactly, and the rest stays below 2^62.
PD_ALWAYS_INLINE constexpr std::uint64_t product_shifted_31_by_halves(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a1 = a >> 20;
    const std::uint64_t a0 = a & low_bits(20);
    const std::uint64_t b1 = b >> 20;
    const std::uint64_t b0 = b & low_bits(20);
    return (a1 * b1 << 9) + ((((a1 * b0 + a0 * b1) << 20) + a0 * b0) >> 31);
}

// The same, as the machine computes it best: one wide multiply where there
// is one; WebAssembly has none (a 128-bit product would be a library call).
PD_ALWAYS_INLINE constexpr std::uint64_t product_shifted_31(std::uint64_t a, std::uint64_t b)
{
#if defined(__wasm__)
    return product_shifted_31_by_halves(a, b);
#else
    return static_cast<std::uint64_t>(static_cast<uint128>(a) * b >> 31);
#endif
}

}  // namespace pd::detail
