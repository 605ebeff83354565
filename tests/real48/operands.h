#pragma once

// Seeded operand generators for the property tests: random bytes, and
// operands aimed at the places where the arithmetic changes its course
// (range limits, alignment shifts near 40, cancellation, carries, exponent
// byte 0 with junk in the other bytes).

#include "differential.h"
#include "reference.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string_view>
#include <utility>

namespace pd::operands {

using reference::Bytes;

enum class Shape {
    random_bytes,     // all six bytes uniform
    low_exponents,    // exponents 1 to 8, one or both operands
    mid_exponents,    // exponents 128 to 170
    high_exponents,   // exponents 247 to 255
    equal_exponents,  // the same exponent, any value
    shifts_39_to_42,  // exponents 39 to 42 apart, either way round
    near_equal,       // y a few units from x (or from -x)
    all_ones,         // all fraction bits set
    junk_zero,        // exponent byte 0, other bytes not all 0
    alignment_loss,   // add: different signs, and the bits lost in the alignment decide the rounding
    range_edges,      // results next to underflow and overflow for the operation
    halves,           // round_to_int32: integers plus one half, and neighbours
    int32_edges,      // round_to_int32: around 0.5, 2^31 and 2^32
};

inline const char* name_of(Shape s)
{
    switch (s) {
    case Shape::random_bytes:
        return "random_bytes";
    case Shape::low_exponents:
        return "low_exponents";
    case Shape::mid_exponents:
        return "mid_exponents";
    case Shape::high_exponents:
        return "high_exponents";
    case Shape::equal_exponents:
        return "equal_exponents";
    case Shape::shifts_39_to_42:
        return "shifts_39_to_42";
    case Shape::near_equal:
        return "near_equal";
    case Shape::all_ones:
        return "all_ones";
    case Shape::junk_zero:
        return "junk_zero";
    case Shape::alignment_loss:
        return "alignment_loss";
    case Shape::range_edges:
        return "range_edges";
    case Shape::halves:
        return "halves";
    case Shape::int32_edges:
        return "int32_edges";
    }
    return "?";
}

// A fixed seed for a test case, from its name (64-bit FNV-1a), so that every
// run sees the same operands and a failure can be repeated by running that
// one test.
inline std::uint64_t seed_for(std::string_view name)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char ch : name) {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 0x100000001b3u;
    }
    return hash;
}

inline constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 39) - 1;

class OperandSource {
public:
    explicit OperandSource(std::uint64_t seed) : m_rng(seed) { }

    std::uint64_t bits(int count) { return count == 0 ? 0 : m_rng() >> (64 - count); }
    int between(int low, int high)  // inclusive
    {
        return low + static_cast<int>(m_rng() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool coin() { return (m_rng() & 1) != 0; }
    // A distance in units of the last place: -most..most times 2^0..2^longest_shift.
    std::int64_t step(int most, int longest_shift)
    {
        return std::int64_t{between(-most, most)} * (std::int64_t{1} << between(0, longest_shift));
    }

    Bytes random_bytes()
    {
        const std::uint64_t r = m_rng();
        Bytes b;
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<std::uint8_t>(r >> (8 * i));
        return b;
    }

    // 39 fraction bits in one of the patterns that stress rounding.
    std::uint64_t fraction()
    {
        switch (between(0, 9)) {
        case 0:
            return fraction_mask;  // all ones
        case 1:
            return 0;  // a power of two
        case 2:
            return bits(between(1, 16));  // low bits only
        case 3:
            return fraction_mask & ~(fraction_mask >> between(1, 16));  // high bits only
        case 4:
            return std::uint64_t{1} << between(0, 38);  // one bit
        case 5:
            return bits(39) | 0xFF;  // low byte all ones
        case 6:
            return bits(39) & ~std::uint64_t{0xFF};  // low byte all zeros
        case 7:
            return fraction_mask ^ (std::uint64_t{1} << between(0, 38));  // all ones but one
        default:
            return bits(39);
        }
    }

    Bytes with(bool negative, int exponent, std::uint64_t fraction)
    {
        return reference::pack(negative, exponent, reference::hidden_bit | (fraction & fraction_mask));
    }
    Bytes with_exponent(int exponent) { return with(coin(), exponent, fraction()); }
    Bytes any_value() { return with_exponent(between(1, 255)); }

    Bytes junk_zero()
    {
        Bytes b = random_bytes();
        b[0] = 0;
        if (b == Bytes{})
            b[3] = 1;
        return b;
    }

    // The value `steps` representable values away in magnitude from x (x
    // not zero), kept inside the range; the sign stays.
    static Bytes neighbour(const Bytes& x, std::int64_t steps)
    {
        const auto u = reference::unpack(x);
        constexpr std::int64_t lowest = std::int64_t{1} << 39;           // exponent 1, fraction 0
        constexpr std::int64_t highest = (std::int64_t{256} << 39) - 1;  // exponent 255, all ones
        std::int64_t key
            = static_cast<std::int64_t>(u.exponent) << 39 | static_cast<std::int64_t>(u.significand & fraction_mask);
        key = std::clamp(key + steps, lowest, highest);
        return reference::pack(u.negative, static_cast<int>(key >> 39),
                               reference::hidden_bit | (static_cast<std::uint64_t>(key) & fraction_mask));
    }

private:
    std::mt19937_64 m_rng;
};

inline Bytes negated(Bytes b)
{
    b[5] ^= 0x80;
    return b;
}

// An operand pair of the given shape, aimed at `op` where the shape depends
// on it. For round_to_int32 only the first operand counts.
inline std::pair<Bytes, Bytes> make_operands(Shape shape, differential::Operation op, OperandSource& s)
{
    using differential::Operation;
    switch (shape) {
    case Shape::random_bytes:
        return {s.random_bytes(), s.random_bytes()};
    case Shape::low_exponents: {
        Bytes x = s.with_exponent(s.between(1, 8));
        Bytes y = s.coin() ? s.with_exponent(s.between(1, 8)) : s.any_value();
        return s.coin() ? std::pair{x, y} : std::pair{y, x};
    }
    case Shape::mid_exponents:
        return {s.with_exponent(s.between(128, 170)), s.with_exponent(s.between(128, 170))};
    case Shape::high_exponents: {
        Bytes x = s.with_exponent(s.between(247, 255));
        Bytes y = s.coin() ? s.with_exponent(s.between(247, 255)) : s.any_value();
        return s.coin() ? std::pair{x, y} : std::pair{y, x};
    }
    case Shape::equal_exponents: {
        const int e = s.coin() ? s.between(1, 255) : (s.coin() ? s.between(1, 3) : s.between(253, 255));
        return {s.with_exponent(e), s.with_exponent(e)};
    }
    case Shape::shifts_39_to_42: {
        const int d = s.between(39, 42);
        const int low = s.between(1, 255 - d);
        Bytes a = s.with_exponent(low + d);
        Bytes b = s.with_exponent(low);
        return s.coin() ? std::pair{a, b} : std::pair{b, a};
    }
    case Shape::near_equal: {
        const int e = s.coin() ? s.between(1, 255) : (s.coin() ? s.between(1, 42) : s.between(214, 255));
        const Bytes x = s.with_exponent(e);
        Bytes y = OperandSource::neighbour(x, s.step(4, 40));
        if (s.coin())
            y = negated(y);  // near cancellation
        return s.coin() ? std::pair{x, y} : std::pair{y, x};
    }
    case Shape::all_ones: {
        const int e = s.between(1, 255);
        const int other = std::clamp(e + s.between(-42, 42), 1, 255);
        return {s.with(s.coin(), e, fraction_mask), s.with(s.coin(), other, fraction_mask)};
    }
    case Shape::junk_zero: {
        switch (s.between(0, 2)) {
        case 0:
            return {s.junk_zero(), s.any_value()};
        case 1:
            return {s.any_value(), s.junk_zero()};
        default:
            return {s.junk_zero(), s.junk_zero()};
        }
    }
    case Shape::alignment_loss: {
        // L and S of different signs, S shifted 9 to 40 places. The bits of
        // S that stay in the guard byte are chosen so that L - S, computed
        // without the bits that fall off, ends exactly halfway in the guard
        // (0x80, or 0x40 when the difference is one place shorter than L),
        // while the exact difference is a little below halfway.
        const int d = s.between(9, 40);
        const int el = s.between(d + 1, 255);
        const bool one_place_shorter = s.coin();
        const Bytes l = s.with(s.coin(), el, one_place_shorter ? s.bits(s.between(0, 8)) : s.fraction());
        const int kept = d - 8;  // S's bits from here up reach the working value
        std::uint64_t m = reference::hidden_bit | s.bits(39);
        if (one_place_shorter)
            m = (m & ~(std::uint64_t{0x7F} << kept)) | std::uint64_t{0x40} << kept;
        else
            m = (m & ~(std::uint64_t{0xFF} << kept)) | std::uint64_t{0x80} << kept;
        m = (m & ~reference::low_bits(kept)) | (s.bits(kept) | 1);  // something is lost
        Bytes small = reference::pack((l[5] & 0x80) == 0, el - d, m);
        if (op == Operation::subtract)
            small = negated(small);
        return s.coin() ? std::pair{l, small} : std::pair{small, l};
    }
    case Shape::range_edges: {
        switch (op) {
        case Operation::multiply: {
            // Biased exponent of the product: ex + ey - 129 or one more.
            const int sum = s.coin() ? s.between(125, 133) : s.between(380, 386);
            const int ex = s.between(std::max(1, sum - 255), std::min(255, sum - 1));
            return {s.with_exponent(ex), s.with_exponent(sum - ex)};
        }
        case Operation::divide: {
            // Biased exponent of the quotient: ex - ey + 129 or one less.
            const int difference = s.coin() ? s.between(-132, -126) : s.between(124, 129);
            const int ey = s.between(std::max(1, 1 - difference), std::min(255, 255 - difference));
            return {s.with_exponent(ey + difference), s.with_exponent(ey)};
        }
        case Operation::compare: {
            const Bytes edges[] = {Bytes{}, s.with(false, 1, 0), s.with(false, 255, fraction_mask), s.with(true, 1, 0),
                                   s.with(true, 255, fraction_mask)};
            const Bytes x = edges[s.between(0, 4)];
            const Bytes y = x[0] == 0 ? s.any_value() : OperandSource::neighbour(x, s.between(-3, 3));
            return s.coin() ? std::pair{x, y} : std::pair{negated(y), x};
        }
        default: {
            // Sums that carry past exponent 255, differences that fall below 1.
            if (s.coin()) {
                const bool negative = s.coin();
                return {s.with(negative, s.between(254, 255), s.bits(39) | fraction_mask >> s.between(0, 8)),
                        s.with(negative, s.between(245, 255), s.fraction())};
            }
            const Bytes x = s.with_exponent(s.between(1, 41));
            return {x, negated(OperandSource::neighbour(x, s.step(64, 38)))};
        }
        }
    }
    case Shape::halves: {
        // k + 1/2 with 1 <= k < 2^32: the bits below the half bit are zero.
        const int e = s.between(129, 161);
        const int half_bit = 167 - e;
        std::uint64_t m = reference::hidden_bit | s.bits(39);
        m = (m >> half_bit | 1) << half_bit;
        const Bytes x = reference::pack(s.coin(), e, m);
        return {OperandSource::neighbour(x, s.between(-2, 2)), {}};
    }
    case Shape::int32_edges: {
        const Bytes bases[] = {s.with(false, 128, 0), s.with(false, 160, 0), s.with(false, 161, 0)};
        const Bytes x = OperandSource::neighbour(bases[s.between(0, 2)], s.between(-600, 600));
        return {s.coin() ? negated(x) : x, {}};
    }
    }
    return {};
}

}  // namespace pd::operands
