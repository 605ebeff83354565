#pragma once

// The lane type of the lane algorithm (lane_algorithm.h) in two 64-bit lanes
// of WebAssembly SIMD128.
//
// The whole module is built for SIMD128 (-msimd128), so there is no target
// region: include it after <wasm_simd128.h> and the headers the lane
// algorithm needs.
//
// SIMD128 shifts both lanes by one count and has no leading-zero count for
// its lanes: the shifts by a count per lane and the normalising shift are
// taken lane by lane in the scalar unit, two lanes being cheap to take apart.
// Its widening multiply (32 x 32 -> 64 bits, on the low or the high pair of
// 32-bit lanes) builds the 80-bit product from 20-bit halves.

namespace pd::lanes::wasm_simd128 {

struct Lanes {
    using V = v128_t;
    using M = v128_t;  // all ones or all zeros per lane
    static constexpr std::size_t width = 2;

    PD_ALWAYS_INLINE static V splat(std::uint64_t c) { return wasm_u64x2_splat(c); }
    PD_ALWAYS_INLINE static V load(const std::uint64_t* p) { return wasm_v128_load(p); }
    PD_ALWAYS_INLINE static void store(std::uint64_t* p, V v) { wasm_v128_store(p, v); }

    PD_ALWAYS_INLINE static V add(V a, V b) { return wasm_i64x2_add(a, b); }
    PD_ALWAYS_INLINE static V sub(V a, V b) { return wasm_i64x2_sub(a, b); }
    PD_ALWAYS_INLINE static V bit_and(V a, V b) { return wasm_v128_and(a, b); }
    PD_ALWAYS_INLINE static V bit_or(V a, V b) { return wasm_v128_or(a, b); }
    PD_ALWAYS_INLINE static V bit_xor(V a, V b) { return wasm_v128_xor(a, b); }
    template <int n>
    PD_ALWAYS_INLINE static V shift_left(V a)
    {
        return wasm_i64x2_shl(a, n);
    }
    template <int n>
    PD_ALWAYS_INLINE static V shift_right(V a)
    {
        return wasm_u64x2_shr(a, n);
    }
    PD_ALWAYS_INLINE static V shift_left(V a, V count)
    {
        return per_lane(a, count, [](std::uint64_t x, std::uint64_t c) { return c < 64 ? x << c : 0; });
    }
    PD_ALWAYS_INLINE static V shift_right(V a, V count)
    {
        return per_lane(a, count, [](std::uint64_t x, std::uint64_t c) { return c < 64 ? x >> c : 0; });
    }

    PD_ALWAYS_INLINE static M equal(V a, V b) { return wasm_i64x2_eq(a, b); }
    PD_ALWAYS_INLINE static M greater(V a, V b) { return wasm_i64x2_gt(a, b); }
    PD_ALWAYS_INLINE static V select(M m, V if_set, V if_clear) { return wasm_v128_bitselect(if_set, if_clear, m); }
    PD_ALWAYS_INLINE static M both(M m, M n) { return wasm_v128_and(m, n); }
    PD_ALWAYS_INLINE static M either(M m, M n) { return wasm_v128_or(m, n); }
    PD_ALWAYS_INLINE static M but_not(M m, M n) { return wasm_v128_andnot(m, n); }
    PD_ALWAYS_INLINE static bool any(M m) { return wasm_v128_any_true(m); }
    PD_ALWAYS_INLINE static void to_bytes(M m, std::uint8_t* out)
    {
        const std::uint32_t bits = wasm_i64x2_bitmask(m);
        out[0] = static_cast<std::uint8_t>(bits & 1);
        out[1] = static_cast<std::uint8_t>(bits >> 1);
    }

    PD_ALWAYS_INLINE static void to_low_bytes(V v, std::uint8_t* out)
    {
        // Byte 0 of each lane side by side at the bottom.
        const V pair = wasm_i8x16_shuffle(v, v, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8, 0, 8);
        const std::uint16_t bytes = wasm_u16x8_extract_lane(pair, 0);
        __builtin_memcpy(out, &bytes, sizeof bytes);
    }

    PD_ALWAYS_INLINE static V gather(const std::uint64_t* table, V index)
    {
        return wasm_u64x2_make(table[wasm_u64x2_extract_lane(index, 0)], table[wasm_u64x2_extract_lane(index, 1)]);
    }

    // With a = a1 2^20 + a0 and b likewise, every part below 2^20:
    // a b = a1 b1 2^40 + (a1 b0 + a0 b1) 2^20 + a0 b0, and floor(a b / 2^31)
    // is a1 b1 2^9 plus the floor of the rest, which stays below 2^62. The
    // halves go into 32-bit lanes as (a0, a0', a1, a1') for the two lanes, so
    // that one widening multiply takes the low pair and one the high pair.
    PD_ALWAYS_INLINE static V product_shifted_31(V a, V b)
    {
        const V half = splat((std::uint64_t{1} << 20) - 1);
        const V ah = halves(wasm_v128_and(a, half), wasm_u64x2_shr(a, 20));
        const V bh = halves(wasm_v128_and(b, half), wasm_u64x2_shr(b, 20));
        const V bh_swapped = wasm_i32x4_shuffle(bh, bh, 2, 3, 0, 1);                   // (b1, b1', b0, b0')
        const V low = wasm_u64x2_extmul_low_u32x4(ah, bh);                             // a0 b0
        const V high = wasm_u64x2_extmul_high_u32x4(ah, bh);                           // a1 b1
        const V cross = wasm_i64x2_add(wasm_u64x2_extmul_low_u32x4(ah, bh_swapped),    // a0 b1
                                       wasm_u64x2_extmul_high_u32x4(ah, bh_swapped));  // a1 b0
        return wasm_i64x2_add(wasm_i64x2_shl(high, 9),
                              wasm_u64x2_shr(wasm_i64x2_add(wasm_i64x2_shl(cross, 20), low), 31));
    }

    PD_ALWAYS_INLINE static V normalise(V r, V& exponent)
    {
        const std::uint64_t r0 = wasm_u64x2_extract_lane(r, 0);
        const std::uint64_t r1 = wasm_u64x2_extract_lane(r, 1);
        // 48 for r = 0, whose result does not matter.
        const int s0 = std::countl_zero(r0) - 16;
        const int s1 = std::countl_zero(r1) - 16;
        exponent
            = wasm_i64x2_sub(exponent, wasm_u64x2_make(static_cast<std::uint64_t>(s0), static_cast<std::uint64_t>(s1)));
        return wasm_u64x2_make(r0 << s0, r1 << s1);
    }

private:
    template <class F>
    PD_ALWAYS_INLINE static V per_lane(V a, V count, F f)
    {
        return wasm_u64x2_make(f(wasm_u64x2_extract_lane(a, 0), wasm_u64x2_extract_lane(count, 0)),
                               f(wasm_u64x2_extract_lane(a, 1), wasm_u64x2_extract_lane(count, 1)));
    }

    // The low 32 bits of each lane of lo and of hi as (lo, lo', hi, hi').
    PD_ALWAYS_INLINE static V halves(V lo, V hi) { return wasm_i32x4_shuffle(lo, hi, 0, 2, 4, 6); }
};

}  // namespace pd::lanes::wasm_simd128
