#pragma once

// The orbits of many rows of one column in the lanes of a lane type (see
// real48/lane_algorithm.h): every lane is one row, iterated by exactly the
// Real48 operations, in exactly the order, that compute_orbit uses; then the
// sign of x_k - x_0 for each index, as the crossing search needs it.
//
// Like lane_algorithm.h, this header is included inside each kernel's target
// region, after everything it relies on (sweep/lane_orbits.h, the lane
// algorithm and the lane type).

namespace pd::sweep_lanes::algorithm {

// Loops over the vectors side by side are unrolled, so that each vector's
// values stay in registers.
#define PD_EACH_VECTOR _Pragma("GCC unroll 8")

namespace arithmetic = pd::lanes::algorithm;

inline constexpr std::uint64_t one_image = 0x81;                          // 0081 0000 0000, 1.0
inline constexpr std::uint64_t divergence_limit_key = 0x8A'7A00'0000'00;  // 1000.0 (008A 0000 7A00) as a magnitude key
inline constexpr int max_iterations = 20;

// |x| > 1000: the magnitude (x with its sign bit cleared) ordered as compare
// orders two positive operands: exponent byte, then w2, w1 and the high byte
// of w0. Every pattern, zero or not, is ordered as the scalar test orders it.
template <class L>
PD_ALWAYS_INLINE typename L::M beyond_limit(typename L::V x)
{
    const auto magnitude = L::bit_and(x, L::splat(arithmetic::image_mask & ~arithmetic::sign_bit));
    const auto key = L::bit_or(L::template shift_left<40>(L::bit_and(magnitude, L::splat(0xFF))),
                               L::template shift_right<8>(magnitude));
    return L::greater(key, L::splat(divergence_limit_key));
}

// An ordering key for the values the operations produce (zero only as all
// bits clear): the magnitude key with the value's sign, so that keys order
// as the values do.
template <class L>
PD_ALWAYS_INLINE typename L::V signed_key(typename L::V x)
{
    const auto magnitude_key
        = L::bit_or(L::template shift_left<39>(arithmetic::exponent_of<L>(x)),
                    L::bit_and(L::template shift_right<8>(x), L::splat((std::uint64_t{1} << 39) - 1)));
    const auto negative = L::greater(L::splat(0), L::template shift_left<16>(x));  // the sign bit, bit 47
    return L::select(negative, L::sub(L::splat(0), magnitude_key), magnitude_key);
}

// Element 0 of a vector of rows as sign_of_difference compares with it: its
// exponent, its signed key, and the lanes where the order of the two
// operands can be not the sign of their difference even for an exponent of
// the other below 254 (see below).
template <class L>
struct Start {
    typename L::V exponent, key;
    typename L::M unsettled;
};

template <class L>
PD_ALWAYS_INLINE Start<L> start_of(typename L::V b)
{
    const auto eb = arithmetic::exponent_of<L>(b);
    const auto settled
        = L::either(L::greater(L::splat(1), eb), L::both(L::greater(eb, L::splat(48)), L::greater(L::splat(254), eb)));
    return {eb, signed_key<L>(b), L::but_not(L::equal(eb, eb), settled)};
}

// The sign of subtract(a, b) as sign_of gives it, -1, 0 or +1 per lane.
// Where the subtraction can neither underflow to zero nor overflow, that is
// the order of a and b: a difference is zero only for equal operands, and
// takes the sign of the larger magnitude. That holds when either is zero
// (the other comes back unchanged, or negated) or when the larger exponent
// lies in 49..253, so for every lane where b is settled and a's exponent is
// below 254; elsewhere the exact test decides, and the subtraction itself
// where it fails, for a whole vector at once. Its overflow is added to
// `overflow`.
template <class L>
PD_ALWAYS_INLINE typename L::V sign_of_difference(typename L::V a, typename L::V b, const Start<L>& start,
                                                  typename L::M& overflow)
{
    const auto zero = L::splat(0);
    const auto plus = L::splat(1);
    const auto minus = L::splat(~std::uint64_t{0});
    const auto ea = arithmetic::exponent_of<L>(a);
    const auto ka = signed_key<L>(a);
    const auto kb = start.key;
    auto sign = L::select(L::greater(ka, kb), plus, L::select(L::greater(kb, ka), minus, zero));
    if (L::any(L::either(start.unsettled, L::greater(ea, L::splat(253))))) [[unlikely]] {
        const auto eb = start.exponent;
        const auto larger = L::select(L::greater(ea, eb), ea, eb);
        const auto ordered = L::either(L::either(L::greater(plus, ea), L::greater(plus, eb)),
                                       L::both(L::greater(larger, L::splat(48)), L::greater(L::splat(254), larger)));
        const auto unordered = L::but_not(L::equal(zero, zero), ordered);
        if (L::any(unordered)) {
            const arithmetic::Outcome<L> d = arithmetic::subtract<L>(a, b);
            const auto d_sign
                = L::select(L::greater(plus, arithmetic::exponent_of<L>(d.value)), zero,
                            L::select(L::greater(zero, L::template shift_left<16>(d.value)), minus, plus));
            sign = L::select(unordered, d_sign, sign);
            overflow = L::either(overflow, L::both(unordered, d.overflow));
        }
    }
    return sign;
}

// One map step of `count` vectors side by side, so that the long chains of
// dependent operations of different vectors overlap.
template <class L, int count, bool logistic>
PD_ALWAYS_INLINE void map_step(typename L::V (&x)[count], typename L::V param, typename L::M& overflow)
{
    PD_EACH_VECTOR
    for (int i = 0; i < count; ++i) {
        if constexpr (logistic) {
            const auto t = arithmetic::subtract<L>(L::splat(one_image), x[i]);
            const auto u = arithmetic::multiply<L>(x[i], param);
            const auto next = arithmetic::multiply<L>(u.value, t.value);
            overflow = L::either(overflow, L::either(L::either(t.overflow, u.overflow), next.overflow));
            x[i] = next.value;
        } else {
            const auto u = arithmetic::multiply<L>(x[i], x[i]);
            const auto next = arithmetic::add<L>(u.value, param);
            overflow = L::either(overflow, L::either(u.overflow, next.overflow));
            x[i] = next.value;
        }
    }
}

// The orbit from 0.0 at param, replacements included: c[j] for j in
// 0..iterations. An element replaced by 0.0 continues as this orbit does,
// element for element. Computed in every lane alike; its overflow counts.
template <class L, bool logistic>
void continuation_from_zero(typename L::V param, int iterations, std::uint64_t* c, typename L::M& overflow)
{
    typename L::V x[1] = {L::splat(0)};
    c[0] = 0;
    std::uint64_t lanes[L::width];
    for (int j = 1; j <= iterations; ++j) {
        map_step<L, 1, logistic>(x, param, overflow);
        x[0] = L::select(beyond_limit<L>(x[0]), L::splat(0), x[0]);
        L::store(lanes, x[0]);
        c[j] = lanes[0];
    }
}

// Rows [0, job.stride) in groups of `count` vectors; job.stride is a
// multiple of count * L::width and the start row is filled up to it. One
// instance per map and divergence test.
//
// With the divergence test, once every row of a group has had an element
// replaced, the rest of each row is the orbit from zero, from the row's last
// replacement on: those elements are looked up, not computed.
template <class L, int count, bool logistic, bool divergence_test>
bool compute_orbits_of(const OrbitJob& job)
{
    constexpr std::size_t w = L::width;
    constexpr std::size_t group = w * count;
    const auto param = L::splat(job.param);
    const std::size_t stride = job.stride;
    const auto none = L::equal(L::splat(0), L::splat(1));
    auto overflow = none;
    [[maybe_unused]] std::uint64_t from_zero[divergence_test ? max_iterations + 1 : 1];
    if constexpr (divergence_test)
        continuation_from_zero<L, logistic>(param, job.iterations, from_zero, overflow);
    for (std::size_t r = 0; r < stride; r += group) {
        typename L::V x[count];
        typename L::V x0[count];
        typename L::M diverged[count];
        [[maybe_unused]] typename L::V replaced_at[count];  // the index of the last replacement
        PD_EACH_VECTOR
        for (int i = 0; i < count; ++i) {
            x0[i] = L::load(job.elements + r + i * w);
            x[i] = x0[i];
            diverged[i] = none;
            replaced_at[i] = L::splat(0);
        }
        int k = 1;
        for (; k <= job.iterations; ++k) {
            map_step<L, count, logistic>(x, param, overflow);
            std::uint64_t* row_k = job.elements + static_cast<std::size_t>(k) * stride + r;
            [[maybe_unused]] auto every_row = L::equal(L::splat(0), L::splat(0));
            PD_EACH_VECTOR
            for (int i = 0; i < count; ++i) {
                if constexpr (divergence_test) {
                    const auto replaced = beyond_limit<L>(x[i]);
                    x[i] = L::select(replaced, L::splat(0), x[i]);
                    diverged[i] = L::either(diverged[i], replaced);
                    replaced_at[i] = L::select(replaced, L::splat(static_cast<std::uint64_t>(k)), replaced_at[i]);
                    every_row = L::both(every_row, diverged[i]);
                }
                L::store(row_k + i * w, x[i]);
            }
            if constexpr (divergence_test) {
                if (!L::any(L::but_not(L::equal(L::splat(0), L::splat(0)), every_row))) {
                    ++k;
                    break;
                }
            }
        }
        if constexpr (divergence_test) {
            for (; k <= job.iterations; ++k) {
                std::uint64_t* row_k = job.elements + static_cast<std::size_t>(k) * stride + r;
                PD_EACH_VECTOR
                for (int i = 0; i < count; ++i)
                    L::store(row_k + i * w,
                             L::gather(from_zero, L::sub(L::splat(static_cast<std::uint64_t>(k)), replaced_at[i])));
            }
        }
        PD_EACH_VECTOR
        for (int i = 0; i < count; ++i)
            L::to_bytes(diverged[i], job.diverged + r + i * w);
        // Elements 1 to iterations - 1 against element 0.
        Start<L> starts[count];
        PD_EACH_VECTOR
        for (int i = 0; i < count; ++i)
            starts[i] = start_of<L>(x0[i]);
        for (int k = 1; k < job.iterations; ++k) {
            const std::size_t at = static_cast<std::size_t>(k) * stride + r;
            PD_EACH_VECTOR
            for (int i = 0; i < count; ++i)
                L::to_low_bytes(sign_of_difference<L>(L::load(job.elements + at + i * w), x0[i], starts[i], overflow),
                                reinterpret_cast<std::uint8_t*>(job.signs + at + i * w));
        }
    }
    return !L::any(overflow);
}

template <class L, int count>
bool compute_orbits(const OrbitJob& job)
{
    if (job.logistic)
        return job.divergence_test ? compute_orbits_of<L, count, true, true>(job)
                                   : compute_orbits_of<L, count, true, false>(job);
    return job.divergence_test ? compute_orbits_of<L, count, false, true>(job)
                               : compute_orbits_of<L, count, false, false>(job);
}

}  // namespace pd::sweep_lanes::algorithm
