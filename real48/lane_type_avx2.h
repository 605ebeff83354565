#pragma once

// The lane type of the lane algorithm (lane_algorithm.h) in four 64-bit lanes of AVX2.
//
// Include it only inside the matching target region, after the headers it
// needs, as lane_algorithm.h says: its functions are compiled for that target.

namespace pd::lanes::avx2 {

struct Lanes {
    using V = __m256i;
    using M = __m256i;  // all ones or all zeros per lane
    static constexpr std::size_t width = 4;

    PD_ALWAYS_INLINE static V splat(std::uint64_t c) { return _mm256_set1_epi64x(static_cast<long long>(c)); }
    PD_ALWAYS_INLINE static V load(const std::uint64_t* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    PD_ALWAYS_INLINE static void store(std::uint64_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

    PD_ALWAYS_INLINE static V add(V a, V b) { return _mm256_add_epi64(a, b); }
    PD_ALWAYS_INLINE static V sub(V a, V b) { return _mm256_sub_epi64(a, b); }
    PD_ALWAYS_INLINE static V bit_and(V a, V b) { return _mm256_and_si256(a, b); }
    PD_ALWAYS_INLINE static V bit_or(V a, V b) { return _mm256_or_si256(a, b); }
    PD_ALWAYS_INLINE static V bit_xor(V a, V b) { return _mm256_xor_si256(a, b); }
    template <int n>
    PD_ALWAYS_INLINE static V shift_left(V a)
    {
        return _mm256_slli_epi64(a, n);
    }
    template <int n>
    PD_ALWAYS_INLINE static V shift_right(V a)
    {
        return _mm256_srli_epi64(a, n);
    }
    PD_ALWAYS_INLINE static V shift_left(V a, V count) { return _mm256_sllv_epi64(a, count); }
    PD_ALWAYS_INLINE static V shift_right(V a, V count) { return _mm256_srlv_epi64(a, count); }

    PD_ALWAYS_INLINE static M equal(V a, V b) { return _mm256_cmpeq_epi64(a, b); }
    PD_ALWAYS_INLINE static M greater(V a, V b) { return _mm256_cmpgt_epi64(a, b); }
    PD_ALWAYS_INLINE static V select(M m, V if_set, V if_clear) { return _mm256_blendv_epi8(if_clear, if_set, m); }
    PD_ALWAYS_INLINE static M both(M m, M n) { return _mm256_and_si256(m, n); }
    PD_ALWAYS_INLINE static M either(M m, M n) { return _mm256_or_si256(m, n); }
    PD_ALWAYS_INLINE static M but_not(M m, M n) { return _mm256_andnot_si256(n, m); }
    PD_ALWAYS_INLINE static bool any(M m) { return _mm256_testz_si256(m, m) == 0; }
    PD_ALWAYS_INLINE static void to_bytes(M m, std::uint8_t* out)
    {
        const int bits = _mm256_movemask_pd(_mm256_castsi256_pd(m));
        for (std::size_t i = 0; i < width; ++i)
            out[i] = static_cast<std::uint8_t>(bits >> i & 1);
    }

    PD_ALWAYS_INLINE static void to_low_bytes(V v, std::uint8_t* out)
    {
        // Bytes 0 and 8 of each half to its bottom, then the halves' pairs side by side.
        const V gathered
            = _mm256_shuffle_epi8(v,
                                  _mm256_setr_epi8(0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 8,
                                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
        const __m128i four
            = _mm_unpacklo_epi16(_mm256_castsi256_si128(gathered), _mm256_extracti128_si256(gathered, 1));
        const std::uint32_t bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(four));
        __builtin_memcpy(out, &bytes, sizeof bytes);
    }

    PD_ALWAYS_INLINE static V gather(const std::uint64_t* table, V index)
    {
        return _mm256_i64gather_epi64(reinterpret_cast<const long long*>(table), index, 8);
    }

    // a = ah * 2^32 + al and b likewise, ah and bh below 2^8:
    // a * b = ah bh 2^64 + (ah bl + al bh) 2^32 + al bl, and each part divides
    // by 2^31 exactly except the last, whose floor is taken alone.
    PD_ALWAYS_INLINE static V product_shifted_31(V a, V b)
    {
        const V ah = _mm256_srli_epi64(a, 32);
        const V bh = _mm256_srli_epi64(b, 32);
        const V low = _mm256_mul_epu32(a, b);
        const V cross = _mm256_add_epi64(_mm256_mul_epu32(ah, b), _mm256_mul_epu32(a, bh));
        const V high = _mm256_mul_epu32(ah, bh);
        return _mm256_add_epi64(_mm256_add_epi64(_mm256_slli_epi64(high, 33), _mm256_slli_epi64(cross, 1)),
                                _mm256_srli_epi64(low, 31));
    }

    // Shifts by 32, 16, 8, 4, 2 and 1 places wherever the value is still
    // short of that many leading bits.
    template <int step>
    PD_ALWAYS_INLINE static void normalise_step(V& r, V& exponent)
    {
        const M short_of = _mm256_cmpgt_epi64(splat(std::uint64_t{1} << (48 - step)), r);
        const V amount = _mm256_and_si256(short_of, splat(step));
        r = _mm256_sllv_epi64(r, amount);
        exponent = _mm256_sub_epi64(exponent, amount);
    }
    // Most differences lose at most one leading bit, and nearly all fewer
    // than eight; the longer steps are taken only when some lane needs them.
    PD_ALWAYS_INLINE static V normalise(V r, V& exponent)
    {
        const M short_of_two = _mm256_cmpgt_epi64(splat(std::uint64_t{1} << 46), r);
        if (!_mm256_testz_si256(short_of_two, short_of_two)) {
            const M far_short = _mm256_cmpgt_epi64(splat(std::uint64_t{1} << 40), r);
            if (!_mm256_testz_si256(far_short, far_short)) {
                normalise_step<32>(r, exponent);
                normalise_step<16>(r, exponent);
                normalise_step<8>(r, exponent);
            }
            normalise_step<4>(r, exponent);
            normalise_step<2>(r, exponent);
        }
        normalise_step<1>(r, exponent);
        return r;
    }
};

}  // namespace pd::lanes::avx2
