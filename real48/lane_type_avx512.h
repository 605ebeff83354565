#pragma once

// The lane type of the lane algorithm (lane_algorithm.h) in eight 64-bit lanes of AVX-512 (F, VL, CD, IFMA).
//
// Include it only inside the matching target region, after the headers it
// needs, as lane_algorithm.h says: its functions are compiled for that target.

namespace pd::lanes::avx512 {

struct Lanes {
    using V = __m512i;
    using M = __m512i;  // all ones or all zeros per lane
    static constexpr std::size_t width = 8;

    PD_ALWAYS_INLINE static V splat(std::uint64_t c) { return _mm512_set1_epi64(static_cast<long long>(c)); }
    PD_ALWAYS_INLINE static V load(const std::uint64_t* p) { return _mm512_loadu_si512(p); }
    PD_ALWAYS_INLINE static void store(std::uint64_t* p, V v) { _mm512_storeu_si512(p, v); }

    PD_ALWAYS_INLINE static V add(V a, V b) { return _mm512_add_epi64(a, b); }
    PD_ALWAYS_INLINE static V sub(V a, V b) { return _mm512_sub_epi64(a, b); }
    PD_ALWAYS_INLINE static V bit_and(V a, V b) { return _mm512_and_si512(a, b); }
    PD_ALWAYS_INLINE static V bit_or(V a, V b) { return _mm512_or_si512(a, b); }
    PD_ALWAYS_INLINE static V bit_xor(V a, V b) { return _mm512_xor_si512(a, b); }
    template <int n>
    PD_ALWAYS_INLINE static V shift_left(V a)
    {
        return _mm512_slli_epi64(a, n);
    }
    template <int n>
    PD_ALWAYS_INLINE static V shift_right(V a)
    {
        return _mm512_srli_epi64(a, n);
    }
    PD_ALWAYS_INLINE static V shift_left(V a, V count) { return _mm512_sllv_epi64(a, count); }
    PD_ALWAYS_INLINE static V shift_right(V a, V count) { return _mm512_srlv_epi64(a, count); }

    // Masks are vectors, all ones or all zeros per lane, worked out with
    // vector arithmetic: here a compare into a mask register and the blend
    // that reads it take about three times as long as a vector operation, and
    // an operation on two mask registers longer still. greater(a, b) is the
    // sign of b - a, for operands less than 2^63 apart; equal(a, b) tests
    // a ^ b for zero (all ones after the borrow of d - 1, and not d).
    PD_ALWAYS_INLINE static M equal(V a, V b)
    {
        const V d = _mm512_xor_si512(a, b);
        return _mm512_srai_epi64(_mm512_andnot_si512(d, _mm512_sub_epi64(d, splat(1))), 63);
    }
    PD_ALWAYS_INLINE static M greater(V a, V b) { return _mm512_srai_epi64(_mm512_sub_epi64(b, a), 63); }
    PD_ALWAYS_INLINE static V select(M m, V if_set, V if_clear)
    {
        return _mm512_ternarylogic_epi64(m, if_set, if_clear, 0xCA);  // m ? if_set : if_clear, bit by bit
    }
    PD_ALWAYS_INLINE static M both(M m, M n) { return _mm512_and_si512(m, n); }
    PD_ALWAYS_INLINE static M either(M m, M n) { return _mm512_or_si512(m, n); }
    PD_ALWAYS_INLINE static M but_not(M m, M n) { return _mm512_andnot_si512(n, m); }
    PD_ALWAYS_INLINE static bool any(M m) { return _mm512_test_epi64_mask(m, m) != 0; }
    PD_ALWAYS_INLINE static void to_bytes(M m, std::uint8_t* out) { to_low_bytes(_mm512_and_si512(m, splat(1)), out); }

    PD_ALWAYS_INLINE static void to_low_bytes(V v, std::uint8_t* out)
    {
        const __m128i bytes = _mm512_cvtepi64_epi8(v);
        const std::uint64_t eight = static_cast<std::uint64_t>(_mm_cvtsi128_si64(bytes));
        __builtin_memcpy(out, &eight, sizeof eight);
    }

    PD_ALWAYS_INLINE static V gather(const std::uint64_t* table, V index)
    {
        return _mm512_i64gather_epi64(index, reinterpret_cast<const long long*>(table), 8);
    }

    // The 52-bit multiplier's high half of (a * 2^12) * (b * 2^12), both
    // below 2^52, is floor(a * b / 2^28): one multiply instead of a low and
    // a high half put together.
    PD_ALWAYS_INLINE static V product_shifted_31(V a, V b)
    {
        const V high
            = _mm512_madd52hi_epu64(_mm512_setzero_si512(), _mm512_slli_epi64(a, 12), _mm512_slli_epi64(b, 12));
        return _mm512_srli_epi64(high, 3);
    }

    PD_ALWAYS_INLINE static V normalise(V r, V& exponent)
    {
        const V shift = _mm512_sub_epi64(_mm512_lzcnt_epi64(r), splat(16));
        exponent = _mm512_sub_epi64(exponent, shift);
        return _mm512_sllv_epi64(r, shift);
    }
};

}  // namespace pd::lanes::avx512
