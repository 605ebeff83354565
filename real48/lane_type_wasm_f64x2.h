#pragma once

// The double lane type of the double lane algorithm (lane_double_algorithm.h)
// in two f64 lanes of WebAssembly SIMD128; its bit patterns and masks are
// those of the SIMD128 integer lane type (lane_type_wasm_simd128.h), the same
// registers.
//
// SIMD128 has no fused multiply-add: the error of a product comes from the
// operands cut into halves of 20 significand bits (their low 33 double bits
// cleared, and the rest), whose four products are exact, summed in an order
// in which every sum is exact too. WebAssembly rounds to nearest and keeps
// tiny values: there is no floating-point state to set.
//
// Include it after lane_type_wasm_simd128.h, as that header says.

namespace pd::lanes::wasm_f64x2 {

struct Lanes {
    using Integer = wasm_simd128::Lanes;
    using D = v128_t;
    static constexpr std::size_t width = 2;

    struct Environment { };

    PD_ALWAYS_INLINE static D splat_double(double c) { return wasm_f64x2_splat(c); }
    PD_ALWAYS_INLINE static Integer::V bits(D d) { return d; }
    PD_ALWAYS_INLINE static D from_bits(Integer::V v) { return v; }

    PD_ALWAYS_INLINE static D add(D a, D b) { return wasm_f64x2_add(a, b); }
    PD_ALWAYS_INLINE static D sub(D a, D b) { return wasm_f64x2_sub(a, b); }
    PD_ALWAYS_INLINE static D mul(D a, D b) { return wasm_f64x2_mul(a, b); }

    // With a = ah + al and b = bh + bl, the halves of 20 bits, and hi the
    // rounded product of at most 80 bits: ah bh - hi is a multiple of hi's
    // last place below 2^-18 hi, the two cross products lie below 2^-19 hi
    // and are multiples of al bl's 2^20, and the whole, a b - hi, is at most
    // half of hi's last place: each partial sum fits 53 bits.
    PD_ALWAYS_INLINE static D product_error(D a, D b, D hi)
    {
        const D top = wasm_u64x2_splat(~((std::uint64_t{1} << 33) - 1));
        const D ah = wasm_v128_and(a, top);
        const D bh = wasm_v128_and(b, top);
        const D al = wasm_f64x2_sub(a, ah);
        const D bl = wasm_f64x2_sub(b, bh);
        const D e = wasm_f64x2_add(wasm_f64x2_add(wasm_f64x2_sub(wasm_f64x2_mul(ah, bh), hi), wasm_f64x2_mul(ah, bl)),
                                   wasm_f64x2_mul(al, bh));
        return wasm_f64x2_add(e, wasm_f64x2_mul(al, bl));
    }

    PD_ALWAYS_INLINE static Integer::M less(D a, D b) { return wasm_f64x2_lt(a, b); }
    PD_ALWAYS_INLINE static Integer::M less_equal(D a, D b) { return wasm_f64x2_le(a, b); }
    PD_ALWAYS_INLINE static Integer::M equal(D a, D b) { return wasm_f64x2_eq(a, b); }
};

}  // namespace pd::lanes::wasm_f64x2
