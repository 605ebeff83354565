#pragma once

// The orbits of many rows of one column in double lanes (see
// real48/lane_double_algorithm.h): every lane is one row, iterated by the
// Real48 operations in exactly compute_orbit's order, each bit for bit.
//
// Most map steps take a short path: where no operand can reach the ends of
// the range, no addition's smaller operand loses bits to its alignment and
// no product lies halfway at the rounding bit, the operations are plain
// double operations rounded to 40 bits. A vector in which some lane fails
// those tests repeats its step in full; the tests are made so that they only
// ever send a lane to the full step, never keep one from it:
//
// - the logistic step (x * param) * (1 - x) with |param| in 2^-20..2^20:
//   for x zero or |x| in 2^-8..2^40, 1 - x is exact in a double (x's
//   exponent is at most 8 below 1.0's, or 1.0 is the smaller operand, whose
//   one bit no alignment loses), x * param lies in 2^-28..2^60, 1 - x is 0 or
//   2^-40..2^41, and their product 0 or 2^-68..2^101: no underflow, no
//   overflow. The products are then hi rounded to 40 bits unless hi is
//   halfway (real48/lane_double_algorithm.h), which is tested.
//   A vector with a lane of |x| in 2^-40..2^-8 is tried again with a wider
//   test before it takes the full step. There subtract() keeps the bits of
//   x down to 2^-47 (1.0's guard byte), cutting off the rest towards zero:
//   its result is 1 - x cut to a multiple of 2^-47 away from 1 - x, then
//   rounded to 40 bits. The double 1 - x (rounded to 53 bits) lies within
//   65 of its own last places of that cut value, so the two round alike to
//   40 bits unless a halfway point between 40-bit values lies that close;
//   the test sends a lane to the full step where the 13 bits of 1 - x below
//   the 40 lie from 128 below halfway (0x1000) to 127 above. Below 2^-40 subtract()
//   returns 1.0 unchanged, which the double need not round to: full step.
// - the quadratic step x * x + param with |param| in 2^-20..2^20: where
//   x * x (rounded) is 0 or lies in |param| 2^-8..|param| 2^8, the exponents
//   of the sum's operands differ by at most 8 and every value lies inside
//   the range; x * x is tested for halfway as above.
//
// The elements stay double bit patterns (OrbitKernel::double_elements), and
// the sign of x_k - x_0 is the order of the two doubles, taken as each
// element is computed. subtract() gives that sign unless its difference
// underflows to zero or overflows. With d the difference of the exponents
// and l the larger magnitude: for d <= 8 the difference of two unequal
// values is exact and a multiple of the smaller one's last place, at least
// 2^-47 l; for d > 8 it exceeds l / 2; so no difference underflows where
// either operand is zero or l >= 2^-80. None overflows where both lie below
// 2^126 (the exact sum is then below 2^127 - 2^87, a Real48 value that the
// rounding does not pass). A group whose start lies outside (zero,
// 2^-80..2^126), or whose full steps took an element to 2^126 or beyond,
// takes its signs again from images with the integer lane algorithm
// (sweep/lane_orbit_algorithm.h), which orders any operands as the scalar
// test does.
//
// Included inside each kernel's target region, after sweep/lane_orbits.h,
// the lane algorithms, the lane types and sweep/lane_orbit_algorithm.h.

namespace pd::sweep_lanes::double_algorithm {

namespace real = pd::lanes::double_algorithm;
namespace integer = pd::lanes::algorithm;

inline constexpr double short_param_low = 0x1p-20;
inline constexpr double short_param_high = 0x1p20;
inline constexpr std::uint64_t short_x_low = 0x3F70'0000'0000'0000;                  // 2^-8
inline constexpr std::uint64_t short_x_high = 0x4270'0000'0000'0000;                 // 2^40
inline constexpr std::uint64_t small_x_low = 0x3D70'0000'0000'0000;                  // 2^-40
inline constexpr std::uint64_t near_halfway_offset = 128;                            // in last places of 1 - x
inline constexpr std::uint64_t divergence_limit_bits = 0x408F'4000'0000'0000;        // 1000.0
inline constexpr std::uint64_t ordered_low_bits = std::uint64_t{1023 - 80} << 52;    // 2^-80
inline constexpr std::uint64_t ordered_high_bits = std::uint64_t{1023 + 126} << 52;  // 2^126

template <class F>
struct Param {
    typename F::D value;
    typename F::Integer::V low, high;  // |param| 2^-8 and |param| 2^8, as bit patterns
    bool short_steps;                  // |param| in 2^-20..2^20
};

template <class F>
Param<F> param_of(std::uint64_t image)
{
    using I = typename F::Integer;
    const double p = real::double_of_image(image);
    const double m = p < 0 ? -p : p;
    return {F::splat_double(p), I::splat(__builtin_bit_cast(std::uint64_t, m * 0x1p-8)),
            I::splat(__builtin_bit_cast(std::uint64_t, m * 0x1p8)), m >= short_param_low && m <= short_param_high};
}

// One map step of one vector in full.
template <class F, bool logistic>
PD_ALWAYS_INLINE typename F::D full_step(typename F::D x, const Param<F>& p, typename F::Integer::M& overflow)
{
    using I = typename F::Integer;
    if constexpr (logistic) {
        const auto t = real::subtract<F>(F::splat_double(1.0), x);
        const auto u = real::multiply<F>(x, p.value);
        const auto next = real::multiply<F>(u.value, t.value);
        overflow = I::either(overflow, I::either(I::either(t.overflow, u.overflow), next.overflow));
        return next.value;
    } else {
        const auto u = real::multiply<F>(x, x);
        const auto next = real::add<F>(u.value, p.value);
        overflow = I::either(overflow, I::either(u.overflow, next.overflow));
        return next.value;
    }
}

// A product's bit pattern rounded to 40 bits, and the lanes where it lay
// exactly halfway (real48/lane_double_algorithm.h): there adding half a unit
// clears its 13 low bits, which the rounding then leaves as they are.
template <class F>
struct RoundedProduct {
    typename F::Integer::V bits;
    typename F::Integer::M halfway;
};

template <class F>
PD_ALWAYS_INLINE RoundedProduct<F> rounded_product(typename F::Integer::V b)
{
    using I = typename F::Integer;
    const auto up = I::add(b, I::splat(real::halfway));
    const auto r = I::bit_and(up, I::splat(~real::below_40_bits));
    return {r, I::equal(r, up)};
}

// One map step of one vector on the short path; `unsure` gets the lanes for
// which it does not hold. With small_x (the logistic map only), the wider
// test for |x| from 2^-40 (above).
template <class F, bool logistic, bool small_x = false>
PD_ALWAYS_INLINE typename F::D short_step(typename F::D x, const Param<F>& p, typename F::Integer::M& unsure)
{
    using I = typename F::Integer;
    if constexpr (logistic) {
        const auto m = real::magnitude<F>(F::bits(x));
        const auto one_less_x = F::bits(F::sub(F::splat_double(1.0), x));
        auto outside = I::either(
            I::but_not(I::greater(I::splat(small_x ? small_x_low : short_x_low), m), I::equal(m, I::splat(0))),
            I::greater(m, I::splat(short_x_high)));
        if constexpr (small_x) {
            const auto near_halfway = I::equal(
                I::bit_and(I::add(one_less_x, I::splat(near_halfway_offset)), I::splat(real::below_40_bits & ~0xFF)),
                I::splat(real::halfway));
            outside = I::either(outside, I::both(I::greater(I::splat(short_x_low), m), near_halfway));
        }
        const auto t = real::rounded_bits<F>(one_less_x);
        const auto u = rounded_product<F>(F::bits(F::mul(x, p.value)));
        const auto next = rounded_product<F>(F::bits(F::mul(F::from_bits(u.bits), F::from_bits(t))));
        unsure = I::either(unsure, I::either(outside, I::either(u.halfway, next.halfway)));
        return F::from_bits(next.bits);
    } else {
        const auto u = rounded_product<F>(F::bits(F::mul(x, x)));  // never negative
        const auto outside = I::either(I::but_not(I::greater(p.low, u.bits), I::equal(u.bits, I::splat(0))),
                                       I::greater(u.bits, p.high));
        unsure = I::either(unsure, I::either(outside, u.halfway));
        return F::from_bits(real::rounded_bits<F>(F::bits(F::add(F::from_bits(u.bits), p.value))));
    }
}

// Lanes of magnitude 2^126 or more, which a full step can reach (the short
// steps' results stay far below).
template <class F>
PD_ALWAYS_INLINE typename F::Integer::M beyond_order(typename F::D x)
{
    using I = typename F::Integer;
    return I::greater(real::magnitude<F>(F::bits(x)), I::splat(ordered_high_bits - 1));
}

// One map step of `count` vectors side by side; `large` gets the lanes that
// a full step took to 2^126 or beyond.
template <class F, int count, bool logistic>
PD_ALWAYS_INLINE void map_step(typename F::D (&x)[count], const Param<F>& p, typename F::Integer::M& overflow,
                               typename F::Integer::M& large)
{
    using I = typename F::Integer;
    if (p.short_steps) [[likely]] {
        typename F::D next[count];
        typename I::M unsure[count];
        PD_EACH_VECTOR
        for (int i = 0; i < count; ++i) {
            unsure[i] = I::equal(I::splat(0), I::splat(1));
            next[i] = short_step<F, logistic>(x[i], p, unsure[i]);
        }
        auto any_unsure = unsure[0];
        PD_EACH_VECTOR
        for (int i = 1; i < count; ++i)
            any_unsure = I::either(any_unsure, unsure[i]);
        if (I::any(any_unsure)) [[unlikely]] {
            for (int i = 0; i < count; ++i)
                if (I::any(unsure[i])) {
                    if constexpr (logistic) {
                        auto again = I::equal(I::splat(0), I::splat(1));
                        const auto wider = short_step<F, true, true>(x[i], p, again);
                        if (!I::any(again)) {
                            next[i] = wider;
                            continue;
                        }
                    }
                    next[i] = full_step<F, logistic>(x[i], p, overflow);
                    large = I::either(large, beyond_order<F>(next[i]));
                }
        }
        PD_EACH_VECTOR
        for (int i = 0; i < count; ++i)
            x[i] = next[i];
    } else {
        PD_EACH_VECTOR
        for (int i = 0; i < count; ++i) {
            x[i] = full_step<F, logistic>(x[i], p, overflow);
            large = I::either(large, beyond_order<F>(x[i]));
        }
    }
}

// The sign of x_k - x_0 by the order of the doubles, -1, 0 or +1 per lane
// (see above for where it is subtract's).
template <class F>
PD_ALWAYS_INLINE typename F::Integer::V order_of(typename F::D a, typename F::D b)
{
    using I = typename F::Integer;
    if constexpr (F::width > 1) {
        // The masks of vector lanes are lanes of all ones: -1 less 0, or 0 less -1.
        return I::sub(F::less(a, b), F::less(b, a));
    } else {
        return I::select(F::less(a, b), I::splat(~std::uint64_t{0}),
                         I::select(F::less(b, a), I::splat(1), I::splat(0)));
    }
}

// Lanes whose start the order does not settle: not zero, and below 2^-80 or
// at 2^126 or beyond.
template <class F>
PD_ALWAYS_INLINE typename F::Integer::M start_unordered(typename F::D x0)
{
    using I = typename F::Integer;
    const auto m = real::magnitude<F>(F::bits(x0));
    return I::but_not(
        I::either(I::greater(I::splat(ordered_low_bits), m), I::greater(m, I::splat(ordered_high_bits - 1))),
        I::equal(m, I::splat(0)));
}

template <class F>
PD_ALWAYS_INLINE typename F::Integer::M beyond_limit(typename F::D x)
{
    using I = typename F::Integer;
    return I::greater(real::magnitude<F>(F::bits(x)), I::splat(divergence_limit_bits));
}

// Lane i of table[index] for every lane.
template <class I>
PD_ALWAYS_INLINE typename I::V look_up(const std::uint64_t* table, typename I::V index)
{
    if constexpr (requires { I::gather(table, index); }) {
        return I::gather(table, index);
    } else {
        std::uint64_t lanes[I::width];
        I::store(lanes, index);
        for (std::size_t j = 0; j < I::width; ++j)
            lanes[j] = table[lanes[j]];
        return I::load(lanes);
    }
}

// The orbit from 0.0 at param, replacements included, as double bit
// patterns: c[j] for j in 0..iterations.
template <class F, bool logistic>
void continuation_from_zero(const Param<F>& p, int iterations, std::uint64_t* c, typename F::Integer::M& overflow)
{
    using I = typename F::Integer;
    typename F::D x = F::from_bits(I::splat(0));
    c[0] = 0;
    std::uint64_t lanes[F::width];
    for (int j = 1; j <= iterations; ++j) {
        x = full_step<F, logistic>(x, p, overflow);
        x = F::from_bits(I::select(beyond_limit<F>(x), I::splat(0), F::bits(x)));
        I::store(lanes, F::bits(x));
        c[j] = lanes[0];
    }
}

// Rows [0, job.stride) in groups of `count` vectors, as
// sweep_lanes::algorithm::compute_orbits_of does them in integer lanes;
// elements 1 to iterations are left as double bit patterns, the starts as
// the images they are.
template <class F, int count, bool logistic, bool divergence_test>
bool compute_orbits_of(const OrbitJob& job)
{
    using I = typename F::Integer;
    constexpr std::size_t w = F::width;
    constexpr std::size_t group = w * count;
    const Param<F> param = param_of<F>(job.param);
    // The job's fields in locals: the stores below could otherwise be its own.
    const std::size_t stride = job.stride;
    const int iterations = job.iterations;
    std::uint64_t* const elements = job.elements;
    std::int8_t* const signs = job.signs;
    std::uint8_t* const diverged_rows = job.diverged;
    const auto none = I::equal(I::splat(0), I::splat(1));
    const auto all = I::equal(I::splat(0), I::splat(0));
    auto overflow = none;
    [[maybe_unused]] std::uint64_t from_zero[divergence_test ? sweep_lanes::algorithm::max_iterations + 1 : 1];
    if constexpr (divergence_test)
        continuation_from_zero<F, logistic>(param, iterations, from_zero, overflow);
    const int last_sign = iterations - 1;
    for (std::size_t r = 0; r < stride; r += group) {
        typename F::D x[count];
        typename F::D start[count];
        typename I::V x0[count];
        typename I::M diverged[count];
        [[maybe_unused]] typename I::V replaced_at[count];  // the index of the last replacement
        auto unordered = none;                              // lanes whose signs the order does not give
        PD_EACH_VECTOR
        for (int i = 0; i < count; ++i) {
            x0[i] = I::bit_and(I::load(elements + r + i * w), I::splat(integer::image_mask));
            start[i] = real::from_image<F>(x0[i]);
            x[i] = start[i];
            unordered = I::either(unordered, start_unordered<F>(start[i]));
            diverged[i] = none;
            replaced_at[i] = I::splat(0);
        }
        int k = 1;
        for (; k <= iterations; ++k) {
            map_step<F, count, logistic>(x, param, overflow, unordered);
            const std::size_t at = static_cast<std::size_t>(k) * stride + r;
            [[maybe_unused]] auto every_row = all;
            PD_EACH_VECTOR
            for (int i = 0; i < count; ++i) {
                if constexpr (divergence_test) {
                    const auto replaced = beyond_limit<F>(x[i]);
                    x[i] = F::from_bits(I::select(replaced, I::splat(0), F::bits(x[i])));
                    diverged[i] = I::either(diverged[i], replaced);
                    replaced_at[i] = I::select(replaced, I::splat(static_cast<std::uint64_t>(k)), replaced_at[i]);
                    every_row = I::both(every_row, diverged[i]);
                }
                I::store(elements + at + i * w, F::bits(x[i]));
                if (k <= last_sign)
                    I::to_low_bytes(order_of<F>(x[i], start[i]), reinterpret_cast<std::uint8_t*>(signs + at + i * w));
            }
            if constexpr (divergence_test) {
                if (!I::any(I::but_not(all, every_row))) {
                    ++k;
                    break;
                }
            }
        }
        if constexpr (divergence_test) {
            for (; k <= iterations; ++k) {
                const std::size_t at = static_cast<std::size_t>(k) * stride + r;
                PD_EACH_VECTOR
                for (int i = 0; i < count; ++i) {
                    const auto e
                        = look_up<I>(from_zero, I::sub(I::splat(static_cast<std::uint64_t>(k)), replaced_at[i]));
                    I::store(elements + at + i * w, e);
                    if (k <= last_sign)
                        I::to_low_bytes(order_of<F>(F::from_bits(e), start[i]),
                                        reinterpret_cast<std::uint8_t*>(signs + at + i * w));
                }
            }
        }
        PD_EACH_VECTOR
        for (int i = 0; i < count; ++i)
            I::to_bytes(diverged[i], diverged_rows + r + i * w);
        if (I::any(unordered)) [[unlikely]] {
            // The signs again, from images, as the scalar test takes them.
            sweep_lanes::algorithm::Start<I> starts[count];
            PD_EACH_VECTOR
            for (int i = 0; i < count; ++i)
                starts[i] = sweep_lanes::algorithm::start_of<I>(x0[i]);
            for (int j = 1; j <= last_sign; ++j) {
                const std::size_t at = static_cast<std::size_t>(j) * stride + r;
                PD_EACH_VECTOR
                for (int i = 0; i < count; ++i) {
                    const auto image = real::to_image<F>(F::from_bits(I::load(elements + at + i * w)));
                    I::to_low_bytes(sweep_lanes::algorithm::sign_of_difference<I>(image, x0[i], starts[i], overflow),
                                    reinterpret_cast<std::uint8_t*>(signs + at + i * w));
                }
            }
        }
    }
    return !I::any(overflow);
}

template <class F, int count>
[[gnu::noinline]] bool compute_orbits_in_environment(const OrbitJob& job)
{
    if (job.logistic)
        return job.divergence_test ? compute_orbits_of<F, count, true, true>(job)
                                   : compute_orbits_of<F, count, true, false>(job);
    return job.divergence_test ? compute_orbits_of<F, count, false, true>(job)
                               : compute_orbits_of<F, count, false, false>(job);
}

// Under the kernel's own floating-point settings, the caller's restored after.
template <class F, int count>
bool compute_orbits(const OrbitJob& job)
{
    [[maybe_unused]] const typename F::Environment round_to_nearest;
    return compute_orbits_in_environment<F, count>(job);
}

}  // namespace pd::sweep_lanes::double_algorithm
