#pragma once

// The Real48 operations in lanes of IEEE double precision, bit for bit those
// of real48.h.
//
// Every Real48 value is exactly a double: its 40-bit significand fits the
// double's 53 bits with the 13 lowest clear, and its exponents (2^-128 to
// 2^127) lie far inside the double's range. Each operation below is one
// double operation whose result is exact, or whose rounding is put right,
// followed by integer work on the result's bit pattern:
//
// - Rounding to 40 bits, halfway cases away from zero, of a double r whose
//   value is exact: add 0x1000 (half a unit of the 40th bit) to its bit
//   pattern and clear the 13 low bits. A carry out of the significand runs
//   into the exponent by itself, as the rounding step's carry raises E.
//   Only the first bit below the 40 decides, as in the rounding step.
//
// - multiply: hi = x * y rounded to nearest, and lo = x * y - hi exactly
//   (a fused multiply-add, or products of 20-bit halves where there is
//   none), so that hi + lo is the exact product of up to 80 bits. Rounding
//   hi to 40 bits gives the product's rounding except where hi lies exactly
//   halfway between two 40-bit values (13 low bits 0x1000) and the exact
//   product lies below it in magnitude (lo not zero, its sign not hi's):
//   then hi is moved down one step first. Then below 2^-128 is zero and
//   2^127 or more the overflow.
//
// - add: with d the difference of the exponents, the smaller operand loses
//   the bits that add() shifts out below the larger one's guard byte (its
//   d - 8 lowest significand bits, the double's d + 5 lowest bits, when d > 8;
//   all of it when d is 41 or more, which leaves the larger operand
//   unchanged). The sum of what is left spans at most 49 bits and is exact
//   in one double addition, and it is exactly add()'s working value after
//   normalisation: rounding it as above gives add()'s result, for equal and
//   different signs alike. A difference below 2^-128 before rounding is the
//   normalisation reaching exponent 0: zero. 2^127 or more after rounding is
//   the overflow.
//
// This relies on the double operations rounding to nearest without flushing
// tiny values to zero; every kernel sets that up for its own work (its lane
// type's Environment) and restores the caller's settings after it.
//
// A lane type F of double lanes offers, besides F::Integer, the integer lane
// type of the same width and registers (lane_algorithm.h), whose V and M
// it uses for bit patterns and masks:
//
//   D, width, Environment                  a vector of doubles; an object that
//                                          holds round to nearest while it lives
//   splat_double(c)
//   bits(d), from_bits(v)                  the same register seen the other way
//   add(a, b), sub(a, b), mul(a, b)        rounded to nearest
//   product_error(a, b, hi)                a * b - hi exactly, for hi = mul(a, b)
//   less(a, b), less_equal(a, b), equal(a, b)   ordered comparisons, as masks
//
// Like lane_algorithm.h, this header is included inside each kernel's target
// region, after every header it relies on.

namespace pd::lanes::double_algorithm {

namespace integer = pd::lanes::algorithm;

// The double that a Real48 value is: the exponent bias differs by 1023 - 129.
inline constexpr std::uint64_t exponent_offset = 1023 - 129;
inline constexpr std::uint64_t double_sign = std::uint64_t{1} << 63;
inline constexpr std::uint64_t magnitude_bits = ~double_sign;
inline constexpr std::uint64_t below_40_bits = 0x1FFF;                             // the 13 low bits of the significand
inline constexpr std::uint64_t halfway = 0x1000;                                   // half a unit of the 40th bit
inline constexpr std::uint64_t smallest_bits = (std::uint64_t{1023 - 128}) << 52;  // 2^-128
inline constexpr std::uint64_t overflow_bits = (std::uint64_t{1023 + 127}) << 52;  // 2^127
inline constexpr int vanishing_difference = 41;  // exponents this far apart leave the larger operand

// The double of an image, for values set up outside the lanes.
constexpr double double_of_image(std::uint64_t image)
{
    const std::uint64_t e = image & integer::exponent_field;
    if (e == 0)
        return 0.0;
    return __builtin_bit_cast(
        double,
        ((image & integer::fraction_field) << 5 | (image & integer::sign_bit) << 16 | (e + exponent_offset) << 52));
}

template <class F>
struct Outcome {
    typename F::D value;
    typename F::Integer::M overflow;
};

// The double of a 48-bit image (bits 63..48 clear); +0.0 for any image
// whose exponent byte is 0.
template <class F>
PD_ALWAYS_INLINE typename F::D from_image(typename F::Integer::V image)
{
    using I = typename F::Integer;
    const auto e = I::bit_and(image, I::splat(integer::exponent_field));
    const auto fraction = I::template shift_left<5>(I::bit_and(image, I::splat(integer::fraction_field)));
    const auto sign = I::template shift_left<16>(I::bit_and(image, I::splat(integer::sign_bit)));
    const auto exponent = I::template shift_left<52>(I::add(e, I::splat(exponent_offset)));
    const auto bits = I::bit_or(I::bit_or(fraction, sign), exponent);
    return F::from_bits(I::select(I::equal(e, I::splat(0)), I::splat(0), bits));
}

// The image of a double that is zero (of either sign) or a Real48 value.
template <class F>
PD_ALWAYS_INLINE typename F::Integer::V to_image(typename F::D d)
{
    using I = typename F::Integer;
    const auto b = F::bits(d);
    const auto fraction = I::bit_and(I::template shift_right<5>(b), I::splat(integer::fraction_field));
    const auto sign = I::bit_and(I::template shift_right<16>(b), I::splat(integer::sign_bit));
    // The double's exponent (and sign) above bit 52, less the offset, modulo 256.
    const auto e = I::bit_and(I::add(I::template shift_right<52>(b), I::splat(256 - exponent_offset % 256)),
                              I::splat(integer::exponent_field));
    const auto image = I::bit_or(I::bit_or(fraction, sign), e);
    return I::select(I::equal(I::bit_and(b, I::splat(magnitude_bits)), I::splat(0)), I::splat(0), image);
}

// The bit pattern of an exact double rounded to 40 bits, halfway cases away
// from zero.
template <class F>
PD_ALWAYS_INLINE typename F::Integer::V rounded_bits(typename F::Integer::V b)
{
    using I = typename F::Integer;
    return I::bit_and(I::add(b, I::splat(halfway)), I::splat(~below_40_bits));
}

// Whether a bit pattern lies exactly halfway between two 40-bit values.
template <class F>
PD_ALWAYS_INLINE typename F::Integer::M at_halfway(typename F::Integer::V b)
{
    using I = typename F::Integer;
    return I::equal(I::bit_and(b, I::splat(below_40_bits)), I::splat(halfway));
}

template <class F>
PD_ALWAYS_INLINE typename F::Integer::V magnitude(typename F::Integer::V b)
{
    using I = typename F::Integer;
    return I::bit_and(b, I::splat(magnitude_bits));
}

// Zero below 2^-128 (unless `underflow` says otherwise), the overflow at
// 2^127 or more, of a rounded bit pattern.
template <class F>
PD_ALWAYS_INLINE Outcome<F> in_range(typename F::Integer::V r, typename F::Integer::M underflow)
{
    using I = typename F::Integer;
    const auto m = magnitude<F>(r);
    const auto overflow = I::greater(m, I::splat(overflow_bits - 1));
    return {F::from_bits(I::select(I::either(underflow, overflow), I::splat(0), r)), overflow};
}

// x * y, for x and y zero (of either sign) or Real48 values.
template <class F>
PD_ALWAYS_INLINE Outcome<F> multiply(typename F::D x, typename F::D y)
{
    using I = typename F::Integer;
    const auto hi = F::mul(x, y);
    const auto lo = F::product_error(x, y, hi);
    const auto h = F::bits(hi);
    const auto l = F::bits(lo);
    // The exact product lies below hi in magnitude: lo is not zero and has the other sign.
    const auto below = I::but_not(I::greater(I::splat(0), I::bit_xor(h, l)), I::equal(magnitude<F>(l), I::splat(0)));
    const auto corrected = I::sub(h, I::select(I::both(at_halfway<F>(h), below), I::splat(1), I::splat(0)));
    const auto r = rounded_bits<F>(corrected);
    return in_range<F>(r, I::greater(I::splat(smallest_bits), magnitude<F>(r)));
}

// x + y, for x and y zero (of either sign) or Real48 values.
template <class F>
PD_ALWAYS_INLINE Outcome<F> add(typename F::D x, typename F::D y)
{
    using I = typename F::Integer;
    const auto xb = F::bits(x);
    const auto yb = F::bits(y);
    const auto ex = I::template shift_right<53>(I::template shift_left<1>(xb));
    const auto ey = I::template shift_right<53>(I::template shift_left<1>(yb));
    const auto x_larger = I::greater(ex, ey);
    const auto l = I::select(x_larger, xb, yb);
    const auto s = I::select(x_larger, yb, xb);
    const auto d = I::select(x_larger, I::sub(ex, ey), I::sub(ey, ex));
    // The smaller operand's bits below the larger one's guard byte go; for
    // d <= 8 the mask clears only bits that are clear already.
    const auto kept = I::bit_and(s, I::shift_left(I::splat(~std::uint64_t{0}), I::add(d, I::splat(5))));
    const auto aligned = I::select(I::greater(d, I::splat(vanishing_difference - 1)), I::splat(0), kept);
    const auto sum = F::bits(F::add(F::from_bits(l), F::from_bits(aligned)));
    return in_range<F>(rounded_bits<F>(sum), I::greater(I::splat(smallest_bits), magnitude<F>(sum)));
}

template <class F>
PD_ALWAYS_INLINE Outcome<F> subtract(typename F::D x, typename F::D y)
{
    using I = typename F::Integer;
    return add<F>(x, F::from_bits(I::bit_xor(F::bits(y), I::splat(double_sign))));
}

// The operations on images, as the Kernel descriptor exports them. An
// operand whose exponent byte is 0 counts as zero whatever its other bytes
// hold, and where add() returns an operand unchanged it returns all six of
// its bytes: those lanes take the operand's image.
template <class F>
PD_ALWAYS_INLINE integer::Outcome<typename F::Integer> add_images(typename F::Integer::V x, typename F::Integer::V y)
{
    using I = typename F::Integer;
    const Outcome<F> r = add<F>(from_image<F>(x), from_image<F>(y));
    const auto x_zero = I::equal(I::bit_and(x, I::splat(integer::exponent_field)), I::splat(0));
    const auto y_zero = I::equal(I::bit_and(y, I::splat(integer::exponent_field)), I::splat(0));
    const auto value = I::select(y_zero, x, I::select(x_zero, y, to_image<F>(r.value)));
    return {value, I::but_not(r.overflow, I::either(x_zero, y_zero))};
}

template <class F>
PD_ALWAYS_INLINE integer::Outcome<typename F::Integer> subtract_images(typename F::Integer::V x,
                                                                       typename F::Integer::V y)
{
    using I = typename F::Integer;
    return add_images<F>(x, I::bit_xor(y, I::splat(integer::sign_bit)));
}

template <class F>
PD_ALWAYS_INLINE integer::Outcome<typename F::Integer> multiply_images(typename F::Integer::V x,
                                                                       typename F::Integer::V y)
{
    const Outcome<F> r = multiply<F>(from_image<F>(x), from_image<F>(y));
    return {to_image<F>(r.value), r.overflow};
}

// The array form, under the kernel's own floating-point settings. The work
// is a separate function, so that none of it moves out of their reach.
template <class F, integer::Outcome<typename F::Integer> (*operation)(typename F::Integer::V, typename F::Integer::V)>
[[gnu::noinline]] bool apply_in_environment(const std::uint64_t* x, const std::uint64_t* y, std::uint64_t* result,
                                            std::uint8_t* overflow, std::size_t n)
{
    return integer::apply<typename F::Integer, operation>(x, y, result, overflow, n);
}

template <class F, integer::Outcome<typename F::Integer> (*operation)(typename F::Integer::V, typename F::Integer::V)>
bool apply(const std::uint64_t* x, const std::uint64_t* y, std::uint64_t* result, std::uint8_t* overflow, std::size_t n)
{
    [[maybe_unused]] const typename F::Environment round_to_nearest;
    return apply_in_environment<F, operation>(x, y, result, overflow, n);
}

// The descriptor of the kernel in double lane type F.
template <class F>
constexpr Kernel kernel_of(std::string_view name, std::span<const CpuFeature> needs)
{
    return {
        .name = name,
        .needs = needs,
        .width = F::width,
        .add = &apply<F, &add_images<F>>,
        .subtract = &apply<F, &subtract_images<F>>,
        .multiply = &apply<F, &multiply_images<F>>,
    };
}

}  // namespace pd::lanes::double_algorithm
