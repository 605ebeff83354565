#pragma once

// The lane type of the lane algorithm (lane_algorithm.h) in a single 64-bit lane of plain integer arithmetic.
//
// Include it only inside the matching target region, after the headers it
// needs, as lane_algorithm.h says: its functions are compiled for that target.

namespace pd::lanes::single_lane {

struct Lanes {
    using V = std::uint64_t;
    using M = bool;
    static constexpr std::size_t width = 1;

    PD_ALWAYS_INLINE static V splat(std::uint64_t c) { return c; }
    PD_ALWAYS_INLINE static V load(const std::uint64_t* p) { return *p; }
    PD_ALWAYS_INLINE static void store(std::uint64_t* p, V v) { *p = v; }

    PD_ALWAYS_INLINE static V add(V a, V b) { return a + b; }
    PD_ALWAYS_INLINE static V sub(V a, V b) { return a - b; }
    PD_ALWAYS_INLINE static V bit_and(V a, V b) { return a & b; }
    PD_ALWAYS_INLINE static V bit_or(V a, V b) { return a | b; }
    PD_ALWAYS_INLINE static V bit_xor(V a, V b) { return a ^ b; }
    template <int n>
    PD_ALWAYS_INLINE static V shift_left(V a)
    {
        return a << n;
    }
    template <int n>
    PD_ALWAYS_INLINE static V shift_right(V a)
    {
        return a >> n;
    }
    PD_ALWAYS_INLINE static V shift_left(V a, V count) { return count < 64 ? a << count : 0; }
    PD_ALWAYS_INLINE static V shift_right(V a, V count) { return count < 64 ? a >> count : 0; }

    PD_ALWAYS_INLINE static M equal(V a, V b) { return a == b; }
    PD_ALWAYS_INLINE static M greater(V a, V b) { return static_cast<std::int64_t>(a) > static_cast<std::int64_t>(b); }
    PD_ALWAYS_INLINE static V select(M m, V if_set, V if_clear) { return m ? if_set : if_clear; }
    PD_ALWAYS_INLINE static M both(M m, M n) { return m && n; }
    PD_ALWAYS_INLINE static M either(M m, M n) { return m || n; }
    PD_ALWAYS_INLINE static M but_not(M m, M n) { return m && !n; }
    PD_ALWAYS_INLINE static bool any(M m) { return m; }
    PD_ALWAYS_INLINE static void to_bytes(M m, std::uint8_t* out) { *out = m ? 1 : 0; }

    PD_ALWAYS_INLINE static void to_low_bytes(V v, std::uint8_t* out) { *out = static_cast<std::uint8_t>(v); }

    PD_ALWAYS_INLINE static V product_shifted_31(V a, V b) { return pd::detail::product_shifted_31(a, b); }
    PD_ALWAYS_INLINE static V normalise(V r, V& exponent)
    {
        const int shift = std::countl_zero(r) - 16;  // 48 for r = 0
        exponent -= static_cast<V>(shift);
        return r << shift;
    }
};

}  // namespace pd::lanes::single_lane
