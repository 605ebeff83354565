#pragma once

// The double lane type of the double lane algorithm (lane_double_algorithm.h)
// in four lanes of AVX2 with fused multiply-add; its bit patterns and masks
// are those of the AVX2 integer lane type (lane_type_avx2.h), the same
// registers.
//
// Include it only inside the matching target region, after
// lane_type_avx2.h and sse_rounding.h, as lane_algorithm.h says.

namespace pd::lanes::avx2_fma {

struct Lanes {
    using Integer = avx2::Lanes;
    using D = __m256d;
    static constexpr std::size_t width = 4;

    using Environment = SseRoundToNearest;  // real48/sse_rounding.h

    PD_ALWAYS_INLINE static D splat_double(double c) { return _mm256_set1_pd(c); }
    PD_ALWAYS_INLINE static Integer::V bits(D d) { return _mm256_castpd_si256(d); }
    PD_ALWAYS_INLINE static D from_bits(Integer::V v) { return _mm256_castsi256_pd(v); }

    PD_ALWAYS_INLINE static D add(D a, D b) { return _mm256_add_pd(a, b); }
    PD_ALWAYS_INLINE static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    PD_ALWAYS_INLINE static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    PD_ALWAYS_INLINE static D product_error(D a, D b, D hi) { return _mm256_fmsub_pd(a, b, hi); }

    PD_ALWAYS_INLINE static Integer::M less(D a, D b) { return bits(_mm256_cmp_pd(a, b, _CMP_LT_OQ)); }
    PD_ALWAYS_INLINE static Integer::M less_equal(D a, D b) { return bits(_mm256_cmp_pd(a, b, _CMP_LE_OQ)); }
    PD_ALWAYS_INLINE static Integer::M equal(D a, D b) { return bits(_mm256_cmp_pd(a, b, _CMP_EQ_OQ)); }
};

}  // namespace pd::lanes::avx2_fma
