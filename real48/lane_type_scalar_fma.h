#pragma once

// The double lane type of the double lane algorithm (lane_double_algorithm.h)
// in one double with fused multiply-add; its bit patterns and masks are those
// of the single integer lane (lane_type_single_lane.h).
//
// Include it only inside the matching target region, after
// lane_type_single_lane.h and sse_rounding.h, as lane_algorithm.h says.

namespace pd::lanes::scalar_fma {

struct Lanes {
    using Integer = single_lane::Lanes;
    using D = double;
    static constexpr std::size_t width = 1;

    using Environment = SseRoundToNearest;  // real48/sse_rounding.h

    PD_ALWAYS_INLINE static D splat_double(double c) { return c; }
    PD_ALWAYS_INLINE static Integer::V bits(D d) { return __builtin_bit_cast(std::uint64_t, d); }
    PD_ALWAYS_INLINE static D from_bits(Integer::V v) { return __builtin_bit_cast(double, v); }

    PD_ALWAYS_INLINE static D add(D a, D b) { return a + b; }
    PD_ALWAYS_INLINE static D sub(D a, D b) { return a - b; }
    PD_ALWAYS_INLINE static D mul(D a, D b) { return a * b; }
    PD_ALWAYS_INLINE static D product_error(D a, D b, D hi) { return __builtin_fma(a, b, -hi); }

    PD_ALWAYS_INLINE static Integer::M less(D a, D b) { return a < b; }
    PD_ALWAYS_INLINE static Integer::M less_equal(D a, D b) { return a <= b; }
    PD_ALWAYS_INLINE static Integer::M equal(D a, D b) { return a == b; }
};

}  // namespace pd::lanes::scalar_fma
