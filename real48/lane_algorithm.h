#pragma once

// The Real48 operations written once for any lane type, without a branch:
// every lane computes every path and keeps the one its operands take.
//
// A lane type L offers, on vectors L::V of L::width 64-bit lanes and lane
// masks L::M:
//
//   splat(c), load(p), store(p, v)
//   add, sub, bit_and, bit_or, bit_xor                  lane by lane
//   shift_left<n>(v), shift_right<n>(v)                 logical, by a constant
//   shift_left(v, count), shift_right(v, count)         by a count per lane; 64 or more gives 0
//   equal(a, b), greater(a, b)                          masks; greater is signed, for operands
//                                                       less than 2^62 apart (every operand
//                                                       here lies within +-2^50)
//   select(m, if_set, if_clear)
//   both(m, n), either(m, n), but_not(m, n)             m & n, m | n, m & ~n
//   any(m), to_bytes(m, out)                            out[i] = 1 or 0 per lane
//   to_low_bytes(v, out)                                out[i] = the low byte of lane i
//   gather(table, index)                                lane i = table[index[i]] (only the
//                                                       column orbits use it)
//   product_shifted_31(a, b)    floor(a * b / 2^31) for a, b below 2^40
//   normalise(r, exponent)      for r below 2^48: r shifted left until bit 47
//                               is set, the shift taken off exponent; for r = 0
//                               any result will do
//
// The last two are where instruction sets differ most (a 52-bit multiplier
// and a leading-zero count on some, 32-bit multiplies and a binary search on
// others); the rest is plain integer lane arithmetic.
//
// This header is included inside each kernel's target region, after every
// header it relies on: whatever it defines is compiled for that target, and
// it must not be the first to include any header with inline functions of
// its own (they would be compiled for the target and could be picked by the
// linker for callers that run anywhere).

namespace pd::lanes::algorithm {

// Fields of the 48-bit image, and of the 48-bit working value (the 40-bit
// significand followed by the guard byte).
inline constexpr std::uint64_t image_mask = (std::uint64_t{1} << 48) - 1;
inline constexpr std::uint64_t sign_bit = std::uint64_t{1} << 47;
inline constexpr std::uint64_t exponent_field = 0xFF;
inline constexpr std::uint64_t fraction_field = ((std::uint64_t{1} << 39) - 1) << 8;  // bits 46..8
inline constexpr std::uint64_t working_top = std::uint64_t{1} << 47;
inline constexpr std::uint64_t working_half_unit = 0x80;
inline constexpr std::uint64_t vanishing_shift = 41;  // an addend this far below the other leaves no trace
inline constexpr std::uint64_t max_exponent = 255;

template <class L>
struct Outcome {
    typename L::V value;
    typename L::M overflow;
};

template <class L>
PD_ALWAYS_INLINE typename L::V exponent_of(typename L::V image)
{
    return L::bit_and(image, L::splat(exponent_field));
}

// The magnitude in the working form, m * 2^8; meaningless for a zero.
template <class L>
PD_ALWAYS_INLINE typename L::V working_of(typename L::V image)
{
    return L::bit_or(L::bit_and(image, L::splat(fraction_field)), L::splat(working_top));
}

// The one rounding step: half a unit at the top of the guard byte, a carry
// out of the 48 bits raises the exponent (the fraction field of the carried
// value is then all zero, as it must be). exponent is a signed lane and may
// lie outside 1..255 on entry: 0 or less after the carry gives zero, 256 or
// more is an overflow (value 0, overflow set).
template <class L>
PD_ALWAYS_INLINE Outcome<L> round_and_pack(typename L::V sign, typename L::V exponent, typename L::V bits)
{
    const auto rounded = L::add(bits, L::splat(working_half_unit));
    const auto e = L::add(exponent, L::template shift_right<48>(rounded));
    const auto underflow = L::greater(L::splat(1), e);
    const auto overflow = L::greater(e, L::splat(max_exponent));
    const auto packed = L::bit_or(L::bit_or(sign, e), L::bit_and(rounded, L::splat(fraction_field)));
    return {L::select(L::either(underflow, overflow), L::splat(0), packed), overflow};
}

// x + y, step for step as add() of real48.h does it. Both signs take one
// path: the aligned smaller operand is added to the larger one or, for
// different signs, subtracted from it; a negative difference (equal
// exponents only) is turned round and takes the smaller operand's sign.
//
// Operands here and below are 48-bit images, bits 63..48 clear.
template <class L>
PD_ALWAYS_INLINE Outcome<L> add(typename L::V x, typename L::V y)
{
    const auto zero = L::splat(0);
    const auto ex = exponent_of<L>(x);
    const auto ey = exponent_of<L>(y);

    // With equal exponents the right operand counts as the larger one.
    const auto x_larger = L::greater(ex, ey);
    const auto l = L::select(x_larger, x, y);
    const auto s = L::select(x_larger, y, x);
    const auto el = exponent_of<L>(l);
    const auto shift = L::sub(el, exponent_of<L>(s));
    const auto fl = working_of<L>(l);
    const auto fs = L::shift_right(working_of<L>(s), shift);  // the bits shifted out are discarded

    // Tests of a bit or of a field for zero are written as signed order, one
    // comparison on every lane type: bit 47 moved to the top is the sign, and
    // an exponent or magnitude is zero when it is below 1.
    const auto different_signs = L::greater(zero, L::template shift_left<16>(L::bit_xor(l, s)));
    auto r = L::add(fl, L::select(different_signs, L::sub(zero, fs), fs));
    const auto turned = L::greater(zero, r);
    r = L::select(turned, L::sub(zero, r), r);
    const auto sign = L::bit_xor(L::bit_and(l, L::splat(sign_bit)), L::select(turned, L::splat(sign_bit), zero));

    // A sum that carried out of 48 bits moves down one place (its lowest bit
    // dropped); a difference moves up until bit 47 is set, zeros entering.
    const auto carry = L::template shift_right<48>(r);
    r = L::shift_right(r, carry);
    auto exponent = L::add(el, carry);
    const auto cancelled = L::greater(L::splat(1), r);
    r = L::normalise(r, exponent);
    // Zero when the difference is zero or needs an exponent below 1.
    const auto vanished = L::either(cancelled, L::greater(L::splat(1), exponent));

    Outcome<L> result = round_and_pack<L>(sign, exponent, r);
    result.value = L::select(vanished, zero, result.value);

    // The operands that come back unchanged, all six bytes: l when s is too
    // small to reach it, x when y is zero, else y when x is zero.
    const auto far = L::greater(shift, L::splat(vanishing_shift - 1));
    const auto y_zero = L::greater(L::splat(1), ey);
    const auto x_zero = L::greater(L::splat(1), ex);
    result.value = L::select(far, l, result.value);
    result.value = L::select(x_zero, y, result.value);
    result.value = L::select(y_zero, x, result.value);
    result.overflow = L::but_not(result.overflow, L::either(far, L::either(x_zero, y_zero)));
    return result;
}

// x - y is x + y with y's sign bit inverted.
template <class L>
PD_ALWAYS_INLINE Outcome<L> subtract(typename L::V x, typename L::V y)
{
    return add<L>(x, L::bit_xor(y, L::splat(sign_bit)));
}

// x * y: the exact product of the significands cut to 48 bits with bit 47
// set, then rounded once.
template <class L>
PD_ALWAYS_INLINE Outcome<L> multiply(typename L::V x, typename L::V y)
{
    const auto ex = exponent_of<L>(x);
    const auto ey = exponent_of<L>(y);
    const auto zero = L::splat(0);
    const auto either_zero = L::either(L::greater(L::splat(1), ex), L::greater(L::splat(1), ey));
    // mx * my has 79 or 80 bits; shifted down 31 places it has 48 or 49.
    const auto mx = L::template shift_right<8>(working_of<L>(x));
    const auto my = L::template shift_right<8>(working_of<L>(y));
    const auto product = L::product_shifted_31(mx, my);
    const auto top = L::template shift_right<48>(product);  // 1 when the product has 80 bits
    const auto bits = L::shift_right(product, top);
    const auto exponent = L::sub(L::add(L::add(ex, ey), top), L::splat(129));
    Outcome<L> r = round_and_pack<L>(L::bit_and(L::bit_xor(x, y), L::splat(sign_bit)), exponent, bits);
    // With an exponent byte of 0 the exponent above is at most 127, so a
    // zero operand never shows as an overflow.
    r.value = L::select(either_zero, zero, r.value);
    return r;
}

// The array form the kernels export: whole vectors, then the rest through a
// vector's worth of padding.
template <class L, Outcome<L> (*operation)(typename L::V, typename L::V)>
bool apply(const std::uint64_t* x, const std::uint64_t* y, std::uint64_t* result, std::uint8_t* overflow, std::size_t n)
{
    constexpr std::size_t w = L::width;
    auto overflowed = L::equal(L::splat(0), L::splat(1));  // no lane
    std::size_t i = 0;
    for (; i + w <= n; i += w) {
        const Outcome<L> r = operation(L::bit_and(L::load(x + i), L::splat(image_mask)),
                                       L::bit_and(L::load(y + i), L::splat(image_mask)));
        L::store(result + i, r.value);
        L::to_bytes(r.overflow, overflow + i);
        overflowed = L::either(overflowed, r.overflow);
    }
    bool any = L::any(overflowed);
    if (i < n) {
        std::uint64_t xs[w] = {}, ys[w] = {}, rs[w];
        std::uint8_t os[w];
        for (std::size_t j = 0; i + j < n; ++j) {
            xs[j] = x[i + j];
            ys[j] = y[i + j];
        }
        const Outcome<L> r
            = operation(L::bit_and(L::load(xs), L::splat(image_mask)), L::bit_and(L::load(ys), L::splat(image_mask)));
        L::store(rs, r.value);
        L::to_bytes(r.overflow, os);
        for (std::size_t j = 0; i + j < n; ++j) {
            result[i + j] = rs[j];
            overflow[i + j] = os[j];
            any = any || os[j] != 0;
        }
    }
    return any;
}

// The descriptor of the kernel in lane type L.
template <class L>
constexpr Kernel kernel_of(std::string_view name, std::span<const CpuFeature> needs)
{
    return {
        .name = name,
        .needs = needs,
        .width = L::width,
        .add = &apply<L, &add<L>>,
        .subtract = &apply<L, &subtract<L>>,
        .multiply = &apply<L, &multiply<L>>,
    };
}

}  // namespace pd::lanes::algorithm
