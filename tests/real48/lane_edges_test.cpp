// Every lane kernel against the scalar operations on the operands where a
// kernel that computes in double precision can go wrong: additions at every
// exponent difference whose result lies exactly halfway at the rounding bit
// (after the alignment has discarded bits, for both signs, with and without
// normalisation), products whose double lies halfway while the exact product
// does not, results at the ends of the range, exact cancellation; and the
// same results whatever rounding mode, flush-to-zero or denormals-are-zero
// setting the caller has left in the floating-point unit.

#include "differential.h"

#include "lane_printers.h"
#include "real48/bits.h"
#include "real48/lanes.h"
#include "real48/real48.h"
#include "real48/real48_bits.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pd {
namespace {

using differential::Operation;

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 47;
constexpr std::uint64_t hidden_bit = std::uint64_t{1} << 39;

// The image of (-1)^negative * m * 2^(e - 168), m of 40 bits with its top bit set.
std::uint64_t image(bool negative, int e, std::uint64_t m)
{
    return (negative ? sign_bit : 0) | (m - hidden_bit) << 8 | static_cast<std::uint64_t>(e);
}

std::string words(std::uint64_t x) { return to_words_string(Real48Bits::from_image(x).to_real48()); }

struct Expected {
    bool overflow;
    std::uint64_t image;
};

Expected scalar(Operation op, std::uint64_t x, std::uint64_t y)
{
    const differential::ThrowOnRunTimeError throw_on_error;
    const Real48Bits a = Real48Bits::from_image(x);
    const Real48Bits b = Real48Bits::from_image(y);
    try {
        switch (op) {
        case Operation::add:
            return {false, value_or_run_time_error(add_outcome(a, b)).image()};
        case Operation::subtract:
            return {false, value_or_run_time_error(subtract_outcome(a, b)).image()};
        default:
            return {false, value_or_run_time_error(multiply_outcome(a, b)).image()};
        }
    } catch (const differential::RunTimeErrorRaised& e) {
        EXPECT_EQ(e.code, error_number(RunTimeError::overflow));
        return {true, 0};
    }
}

struct Pairs {
    std::vector<std::uint64_t> x, y;
    void push(std::uint64_t a, std::uint64_t b)
    {
        x.push_back(a);
        y.push_back(b);
    }
};

// Runs op over the pairs in the kernel; every element must be the scalar
// result, an overflow where the scalar operation raises 205. Returns the
// number of overflows.
int expect_scalar_results(const lanes::Kernel& k, Operation op, const Pairs& p)
{
    const std::size_t n = p.x.size();
    std::vector<std::uint64_t> result(n);
    std::vector<std::uint8_t> overflow(n);
    auto* run = op == Operation::add ? k.add : op == Operation::subtract ? k.subtract : k.multiply;
    run(p.x.data(), p.y.data(), result.data(), overflow.data(), n);
    int failures = 0, overflows = 0;
    for (std::size_t i = 0; i < n && failures < 20; ++i) {
        const Expected e = scalar(op, p.x[i], p.y[i]);
        overflows += e.overflow ? 1 : 0;
        if (overflow[i] != (e.overflow ? 1 : 0) || result[i] != e.image) {
            ++failures;
            ADD_FAILURE() << k.name << ": " << differential::name_of(op) << "(" << words(p.x[i]) << ", "
                          << words(p.y[i]) << ") gives " << (overflow[i] ? "overflow" : words(result[i])) << ", scalar "
                          << (e.overflow ? "overflow" : words(e.image));
        }
    }
    return overflows;
}

class LaneEdges : public testing::TestWithParam<const lanes::Kernel*> {
protected:
    void SetUp() override
    {
        if (!GetParam()->supported())
            GTEST_SKIP() << "the " << GetParam()->name << " kernel needs " << GetParam()->feature_names()
                         << ", which this CPU lacks";
    }
    std::mt19937_64 rng{0x5eed'0f'ed9e5ull};
    std::uint64_t bits(int count) { return count == 0 ? 0 : rng() >> (64 - count); }
    int between(int low, int high)
    {
        return low + static_cast<int>(rng() % static_cast<std::uint64_t>(high - low + 1));
    }
};

// Pairs x, y whose sum (for add) has its rounding bit set and every bit
// below it clear once add() has aligned and normalised it: the halfway case,
// which rounds away from zero. In add()'s working values (the significand
// followed by the guard byte) FL + FS or FL - FS is such an R, and the
// smaller operand's significand holds random bits below what the alignment
// keeps of it, which it must discard. Also pairs one unit below and above.
Pairs halfway_sums(std::mt19937_64& rng, int d, bool same_signs, int shift, int low_e, int high_e)
{
    auto bits = [&](int count) { return count == 0 ? std::uint64_t{0} : rng() >> (64 - count); };
    Pairs p;
    for (int attempt = 0; attempt < 400 && p.x.size() < 60; ++attempt) {
        const int el = low_e + static_cast<int>(rng() % static_cast<std::uint64_t>(high_e - low_e + 1));
        if (el - d < 1)
            continue;
        const std::uint64_t fl = (hidden_bit | bits(39)) << 8;
        // FS anywhere in its range for this d (for d > 47 nothing is left of it).
        const std::uint64_t fs_top = d < 48 ? std::uint64_t{1} << (47 - d) : 0;
        const std::uint64_t fs0 = fs_top == 0 ? 0 : fs_top | bits(47 - d);
        std::uint64_t r = same_signs ? fl + fs0 : fl - fs0;
        // The working value after the carry or the normalising shift, with
        // its rounding bit 1 and the bits below 0.
        const int carry = r >> 48 != 0 ? 1 : 0;
        const int place = 7 + carry - shift;  // the rounding bit's place in r
        if (place < 0 || (!same_signs && r >> (47 - shift) != 1) || (same_signs && shift != 0))
            continue;
        const std::uint64_t below = (std::uint64_t{1} << place) - 1;
        for (const std::int64_t unit : {-1, 0, 1}) {
            const std::uint64_t rr = ((r & ~below & ~(std::uint64_t{1} << place)) | std::uint64_t{1} << place)
                + static_cast<std::uint64_t>(unit) * (std::uint64_t{1} << (place + 1));
            const std::uint64_t fs = same_signs ? rr - fl : fl - rr;
            if (d >= 48 || fs < fs_top || fs >= 2 * fs_top)
                continue;
            std::uint64_t ms;
            if (d <= 8) {
                if ((fs & ((std::uint64_t{1} << (8 - d)) - 1)) != 0)
                    continue;
                ms = fs >> (8 - d);
            } else {
                ms = fs << (d - 8) | bits(d - 8);  // the bits the alignment discards
            }
            const bool negative = (rng() & 1) != 0;
            const std::uint64_t l = image(negative, el, fl >> 8);
            const std::uint64_t s = image(same_signs ? negative : !negative, el - d, ms);
            if ((rng() & 1) != 0 || d == 0)
                p.push(s, l);  // with equal exponents the right operand is the larger
            else
                p.push(l, s);
        }
    }
    return p;
}

TEST_P(LaneEdges, HalfwaySumsAtEveryExponentDifference)
{
    const lanes::Kernel& k = *GetParam();
    int pairs = 0;
    for (int d = 0; d <= 45; ++d)
        for (const bool same_signs : {true, false})
            for (int shift = 0; shift <= (same_signs ? 0 : d <= 1 ? 7 : 1); ++shift)
                for (const auto& [low_e, high_e] : {std::pair{100, 160}, std::pair{1, 60}, std::pair{230, 255}}) {
                    const Pairs p = halfway_sums(rng, d, same_signs, shift, low_e, high_e);
                    pairs += static_cast<int>(p.x.size());
                    expect_scalar_results(k, Operation::add, p);
                    // x - (-y) is x + y.
                    Pairs negated = p;
                    for (std::uint64_t& y : negated.y)
                        y ^= sign_bit;
                    expect_scalar_results(k, Operation::subtract, negated);
                }
    EXPECT_GT(pairs, 10'000);
}

// Products whose double (rounded to 53 bits) lies exactly halfway at the
// 40th bit: the exact product lies below it as often as above it, and
// rounding the double alone would round those below up.
TEST_P(LaneEdges, ProductsWhoseDoubleLiesHalfway)
{
    const lanes::Kernel& k = *GetParam();
    Pairs p;
    int below = 0;
    while (p.x.size() < 4000) {
        const std::uint64_t mx = hidden_bit | bits(39);
        const std::uint64_t my = hidden_bit | bits(39);
        // The exact product of the significands, and where its 53 leading
        // bits end.
        const detail::uint128 m = static_cast<detail::uint128>(mx) * my;
        const int length = m >> 79 != 0 ? 80 : 79;
        const int cut = length - 53;
        const detail::uint128 half_place = static_cast<detail::uint128>(1) << (cut - 1);
        const detail::uint128 rest = m & ((half_place << 1) - 1);
        // m rounded to 53 bits, to nearest with ties to even, as a double multiply does.
        detail::uint128 rounded = m >> cut;
        if (rest > half_place || (rest == half_place && (rounded & 1) != 0))
            ++rounded;
        if (rounded >> 53 != 0)
            continue;  // carried into a new power of two: nothing halfway
        if ((rounded & 0x1FFF) != 0x1000 || rest == 0)
            continue;
        below += rest > half_place ? 1 : 0;
        const int ex = between(60, 200);
        const int ey = between(std::max(1, 129 - ex + 1), std::min(255, 129 + 254 - ex));
        p.push(image((rng() & 1) != 0, ex, mx), image((rng() & 1) != 0, ey, my));
    }
    EXPECT_GT(below, 1000);
    EXPECT_LT(below, 3000);
    expect_scalar_results(k, Operation::multiply, p);
}

// Products and sums whose exponent lands on 0, 1, 255 or 256, with
// significands that carry when rounded (all ones) or not.
TEST_P(LaneEdges, ResultsAtTheEndsOfTheRange)
{
    const lanes::Kernel& k = *GetParam();
    const std::uint64_t all_ones = (std::uint64_t{1} << 40) - 1;
    auto significand = [&] {
        switch (between(0, 3)) {
        case 0:
            return all_ones;
        case 1:
            return hidden_bit;
        case 2:
            return all_ones - bits(3);
        default:
            return hidden_bit | bits(39);
        }
    };
    Pairs products, sums;
    for (int i = 0; i < 20'000; ++i) {
        // multiply: E = ex + ey - 129 (or - 128) near 0 and near 256.
        const int target = (i & 1) != 0 ? between(-2, 2) : between(253, 257);
        const int ex = between(std::max(1, target + 129 - 255), std::min(255, target + 129 - 1));
        const int ey = target + 129 - ex;
        if (ey >= 1 && ey <= 255)
            products.push(image((rng() & 1) != 0, ex, significand()), image((rng() & 1) != 0, ey, significand()));
        // add: equal signs at the top, different signs near the bottom.
        const bool top = (i & 2) != 0;
        const int el = top ? between(250, 255) : between(1, 12);
        const int es = std::max(1, el - between(0, 3));
        const bool negative = (rng() & 1) != 0;
        const std::uint64_t l = image(negative, el, significand());
        const std::uint64_t s = image(top ? negative : !negative, es, top ? significand() : hidden_bit | bits(39));
        sums.push(s, l);
    }
    EXPECT_GT(expect_scalar_results(k, Operation::multiply, products), 1000);
    EXPECT_GT(expect_scalar_results(k, Operation::add, sums), 100);
}

TEST_P(LaneEdges, ExactCancellationIsZero)
{
    const lanes::Kernel& k = *GetParam();
    Pairs differences, sums;
    for (int i = 0; i < 5000; ++i) {
        const std::uint64_t x = image((rng() & 1) != 0, between(1, 255), hidden_bit | bits(39));
        differences.push(x, x);
        sums.push(x, x ^ sign_bit);
    }
    expect_scalar_results(k, Operation::subtract, differences);
    expect_scalar_results(k, Operation::add, sums);
    std::vector<std::uint64_t> result(sums.x.size(), 1);
    std::vector<std::uint8_t> overflow(sums.x.size());
    k.add(sums.x.data(), sums.y.data(), result.data(), overflow.data(), result.size());
    for (const std::uint64_t r : result)
        ASSERT_EQ(r, 0u);
}

// The floating-point settings a caller may have left: each rounding mode the
// C library offers here, and on x86-64 flush-to-zero and denormals-are-zero.
struct Setting {
    const char* name;
    int rounding;
    unsigned flush_bits;  // MXCSR FTZ (bit 15) and DAZ (bit 6)
};

constexpr Setting settings[] = {
    {"to nearest", FE_TONEAREST, 0},
#if defined(FE_UPWARD)
    {"upward", FE_UPWARD, 0},
#endif
#if defined(FE_DOWNWARD)
    {"downward", FE_DOWNWARD, 0},
#endif
#if defined(FE_TOWARDZERO)
    {"toward zero", FE_TOWARDZERO, 0},
#if defined(__x86_64__)
    {"toward zero, flush-to-zero and denormals-are-zero", FE_TOWARDZERO, 0x8040},
#endif
#endif
#if defined(__x86_64__)
    {"to nearest, flush-to-zero and denormals-are-zero", FE_TONEAREST, 0x8040},
#endif
};

// Sets a caller's floating-point settings for its lifetime, if this
// platform has them.
class CallerSetting {
public:
    explicit CallerSetting(const Setting& s)
    {
        m_rounding = std::fegetround();
        m_ok = std::fesetround(s.rounding) == 0;
#if defined(__x86_64__)
        m_csr = _mm_getcsr();
        _mm_setcsr(m_csr | s.flush_bits);
#endif
    }
    ~CallerSetting()
    {
        std::fesetround(m_rounding);
#if defined(__x86_64__)
        _mm_setcsr(m_csr);
#endif
    }
    bool ok() const { return m_ok; }

private:
    int m_rounding;
    bool m_ok;
#if defined(__x86_64__)
    unsigned m_csr;
#endif
};

unsigned control_bits()
{
#if defined(__x86_64__)
    return _mm_getcsr() & ~0x3Fu;  // without the exception flags
#else
    return 0;
#endif
}

TEST_P(LaneEdges, SameResultsWhateverTheCallerLeftInTheFloatingPointUnit)
{
    const lanes::Kernel& k = *GetParam();
    Pairs sums, products;
    for (int d = 0; d <= 45; d += 3)
        for (const bool same_signs : {true, false}) {
            const Pairs p = halfway_sums(rng, d, same_signs, 0, 1, 255);
            sums.x.insert(sums.x.end(), p.x.begin(), p.x.end());
            sums.y.insert(sums.y.end(), p.y.begin(), p.y.end());
        }
    for (int i = 0; i < 20'000; ++i)
        products.push(image((rng() & 1) != 0, between(1, 255), hidden_bit | bits(39)),
                      image((rng() & 1) != 0, between(1, 255), hidden_bit | bits(39)));
    int tried = 0;
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        const CallerSetting caller(s);
        if (!caller.ok())
            continue;
        ++tried;
        const int rounding = std::fegetround();
        const unsigned control = control_bits();
        expect_scalar_results(k, Operation::add, sums);
        expect_scalar_results(k, Operation::subtract, sums);
        expect_scalar_results(k, Operation::multiply, products);
        EXPECT_EQ(std::fegetround(), rounding) << "the caller's rounding mode is restored";
        EXPECT_EQ(control_bits(), control) << "the caller's MXCSR is restored";
    }
#if defined(__x86_64__)
    EXPECT_EQ(tried, static_cast<int>(std::size(settings)));
#endif
}

INSTANTIATE_TEST_SUITE_P(Kernels, LaneEdges, testing::ValuesIn(lanes::all_kernels()),
                         [](const testing::TestParamInfo<const lanes::Kernel*>& info) {
                             return std::string(info.param->name);
                         });

}  // namespace
}  // namespace pd
