// The number types Real48 is compared with, and the counting backend the
// comparisons run on. A comparison is only worth its figures when the peers start from
// exactly the programs' constants, round to integers as the programs do, and
// draw the same kind of picture; and when the backend sees exactly the calls
// the test backend sees.

#include "platform/recording/counting_platform.h"
#include "number_types/boost40_arithmetic.h"
#include "number_types/double_arithmetic.h"
#include "number_types/mpfr_arithmetic.h"
#include "platform/recording/recording_platform.h"
#include "real48_printers.h"
#include "sweep/loop_arithmetic_test.h"
#include "sweep/format.h"
#include "sweep/sweep.h"
#include "sweep/sweep_loop.h"
#include "sweep/variants.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace pd {
namespace {

constexpr Real48 words(std::uint16_t w0, std::uint16_t w1, std::uint16_t w2) { return Real48::from_words(w0, w1, w2); }

// A binary value in lowest terms: an odd significand (or 0) times 2^power.
struct Dyadic {
    bool negative = false;
    std::uint64_t odd = 0;
    int power = 0;
    friend bool operator==(const Dyadic&, const Dyadic&) = default;
};

void PrintTo(const Dyadic& d, std::ostream* os) { *os << (d.negative ? "-" : "+") << d.odd << " * 2^" << d.power; }

Dyadic lowest_terms(bool negative, std::uint64_t significand, int power)
{
    if (significand == 0)
        return {};
    while (significand % 2 == 0) {
        significand /= 2;
        ++power;
    }
    return {negative, significand, power};
}

// The exact value of a Real48, from its bits alone.
Dyadic exact_value(Real48 x)
{
    if (x.is_zero())
        return {};
    return lowest_terms(x.is_negative(), x.significand(), static_cast<int>(x.exponent()) - 168);
}

// The exact value of each peer's number, taken apart with the peer's own
// exact decomposition (never through a rounding conversion).
Dyadic exact_value(double x)
{
    if (x == 0.0)
        return {};
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);  // in [0.5, 1)
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    return lowest_terms(x < 0.0, significand, exponent - 53);
}

Dyadic exact_value(const Mpfr40& x)
{
    if (mpfr_zero_p(x.get()))
        return {};
    mpz_t z;
    mpz_init(z);
    const mpfr_exp_t power = mpfr_get_z_2exp(z, x.get());
    const bool negative = mpz_sgn(z) < 0;
    mpz_abs(z, z);
    EXPECT_LE(mpz_sizeinbase(z, 2), 64u);
    const Dyadic d = lowest_terms(negative, mpz_get_ui(z), static_cast<int>(power));
    mpz_clear(z);
    return d;
}

Dyadic exact_value(const Boost40& x)
{
    if (x.is_zero())
        return {};
    int exponent = 0;
    const Boost40 fraction = frexp(abs(x), &exponent);  // in [0.5, 1), 40 bits
    const Boost40 scaled = ldexp(fraction, 40);
    EXPECT_EQ(scaled, trunc(scaled));
    return lowest_terms(x.sign() < 0, scaled.convert_to<std::uint64_t>(), exponent - 40);
}

// The exact decimal expansion of a value below 1 with at most 60 fraction
// bits, by integer arithmetic: "0.0200000000000102318...".
std::string decimal_expansion(const Dyadic& d)
{
    const int fraction_bits = -d.power;
    EXPECT_GT(fraction_bits, 0);
    EXPECT_LE(fraction_bits, 60);
    const std::uint64_t mask = (std::uint64_t{1} << fraction_bits) - 1;
    EXPECT_EQ(d.odd >> fraction_bits, 0u) << "not below 1";
    std::string text = d.negative ? "-0." : "0.";
    for (std::uint64_t rest = d.odd & mask; rest != 0; rest &= mask) {
        rest *= 10;
        text.push_back(static_cast<char>('0' + (rest >> fraction_bits)));
    }
    return text;
}

// Every Real48 constant a sweep hands to its arithmetic.
std::vector<Real48> sweep_constants()
{
    std::vector<Real48> constants{
        words(0x0089, 0x0000, 0x4800),  // 400.0, the row base
        words(0x008A, 0x0000, 0x7A00),  // 1000.0, the divergence limit
        words(0x0081, 0x0000, 0x0000),  // 1.0
        Real48{},
    };
    for (const auto& nv : variants::all) {
        const SweepVariant& v = *nv.variant;
        for (const Real48 x : {v.param_first, v.param_step, v.param_end, v.start_first, v.start_step, v.start_end,
                               v.column_origin, v.column_scale, v.row_origin, v.row_scale})
            constants.push_back(x);
    }
    return constants;
}

template <class Arithmetic>
class PeerArithmeticTest : public testing::Test {
};

struct PeerNames {
    template <class Arithmetic>
    static std::string GetName(int)
    {
        return Arithmetic::name;
    }
};

using Peers = testing::Types<DoubleArithmetic, Mpfr40Arithmetic, Boost40Arithmetic>;
TYPED_TEST_SUITE(PeerArithmeticTest, Peers, PeerNames);

TYPED_TEST(PeerArithmeticTest, ConvertsEverySweepConstantExactly)
{
    for (const Real48 x : sweep_constants()) {
        SCOPED_TRACE(to_string(x));
        EXPECT_EQ(exact_value(TypeParam::from_real48(x)), exact_value(x));
    }
}

TYPED_TEST(PeerArithmeticTest, KeepsTheStoredErrorOfAStep)
{
    // The step 0.02 is stored as the nearest 40-bit value, a little above;
    // a peer sweeps with that value, not with the nearest value of its own.
    const Real48 step = variants::logwide.param_step;  // 717B 0A3D 23D7
    const std::string expansion = decimal_expansion(exact_value(TypeParam::from_real48(step)));
    EXPECT_EQ(expansion, decimal_expansion(exact_value(step)));
    EXPECT_EQ(expansion.substr(0, 21), "0.0200000000000102318");
}

TYPED_TEST(PeerArithmeticTest, RoundsHalvesAwayFromZero)
{
    const struct {
        Real48 x;
        std::int32_t expected;
    } cases[] = {
        {words(0x0080, 0x0000, 0x0000), 1},    // 0.5
        {words(0x0080, 0x0000, 0x8000), -1},   // -0.5
        {words(0x0081, 0x0000, 0x4000), 2},    // 1.5
        {words(0x0082, 0x0000, 0x2000), 3},    // 2.5, where ties to even give 2
        {words(0x0082, 0x0000, 0xA000), -3},   // -2.5
        {words(0xFF7F, 0xFFFF, 0x7FFF), 0},    // the largest value below 0.5
        {words(0x0081, 0x0000, 0xC000), -2},   // -1.5
        {words(0x0089, 0x0000, 0x4800), 400},  // 400.0
        {Real48{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(to_string(c.x));
        EXPECT_EQ(TypeParam::round(TypeParam::from_real48(c.x)), c.expected);
        EXPECT_EQ(TypeParam::round(TypeParam::from_real48(c.x)), round_to_int32(c.x));
    }
}

TYPED_TEST(PeerArithmeticTest, CopiesAreIndependentValues)
{
    using A = TypeParam;
    auto x = A::from_real48(words(0x0082, 0x0000, 0x2000));  // 2.5
    const auto copy = x;
    x = A::add(x, A::from_real48(words(0x0081, 0x0000, 0x0000)));
    EXPECT_EQ(A::round(copy), 3);
    EXPECT_EQ(A::round(x), 4);  // 3.5
    EXPECT_EQ(exact_value(copy), exact_value(words(0x0082, 0x0000, 0x2000)));
}

TYPED_TEST(PeerArithmeticTest, LabelsTheFirstParametersAsTheProgramsDo)
{
    // At the first columns the peers have not yet drifted from Real48, so
    // their label texts must be the programs' own.
    for (const auto& nv : variants::all) {
        SCOPED_TRACE(nv.name);
        const Real48 first = nv.variant->param_first;
        const Real48 second = add(first, nv.variant->param_step);
        for (const Real48 x : {first, second, nv.variant->param_step}) {
            const LabelText expected = format_real48(x, label_width);
            EXPECT_EQ(TypeParam::label(TypeParam::from_real48(x), label_width).view(), expected.view());
        }
    }
}

std::unique_ptr<RecordingPlatform> recorded(void (*run)(Platform&, const SweepVariant&), const SweepVariant& variant)
{
    auto platform = std::make_unique<RecordingPlatform>();
    try {
        run(*platform, variant);
    } catch (const ProcessExit&) {
        // recorded by the platform
    }
    return platform;
}

template <class Arithmetic>
[[noreturn]] void run_peer(Platform& platform, const SweepVariant& variant)
{
    run_sweep_loop<Arithmetic>(platform, variant);
}

TYPED_TEST(PeerArithmeticTest, DrawsAPlausibleLogwide)
{
    const auto real48 = recorded(&run_sweep, variants::logwide);
    const auto peer = recorded(&run_peer<TypeParam>, variants::logwide);

    ASSERT_TRUE(peer->exited());
    EXPECT_EQ(peer->exit_code(), 0);
    // The same grid, give or take the last column or row: param and start are
    // accumulated sums whose drift depends on the rounding, and Real48's sums
    // drift downwards where a nearest-rounding type stays close to the exact
    // sum (double stops logwide one column earlier, at 640). One label per
    // column, one poll per row.
    const auto columns = static_cast<std::int64_t>(peer->labels().size());
    const auto real48_columns = static_cast<std::int64_t>(real48->labels().size());
    EXPECT_LE(std::abs(columns - real48_columns), 1);
    ASSERT_GT(columns, 0);
    const auto rows = static_cast<std::int64_t>(peer->polls()) / columns;
    EXPECT_EQ(static_cast<std::int64_t>(peer->polls()) % columns, 0) << "every column has the same rows";
    EXPECT_LE(std::abs(rows - static_cast<std::int64_t>(real48->polls()) / real48_columns), 1);
    EXPECT_EQ(peer->labels().front(), real48->labels().front());
    // Nearly the same picture.
    const double calls = static_cast<double>(peer->put_pixel_calls());
    const double reference = static_cast<double>(real48->put_pixel_calls());
    EXPECT_NEAR(calls, reference, 0.03 * reference);
    std::uint64_t differing = 0;
    const auto a = peer->framebuffer().pixels();
    const auto b = real48->framebuffer().pixels();
    for (std::size_t i = 0; i < a.size(); ++i)
        differing += a[i] != b[i] ? 1 : 0;
    EXPECT_LT(differing, a.size() / 100);
}

// "put_pixel 12 400 14" as packed by the counting backend.
std::vector<PackedPixel> logged_pixels(const RecordingPlatform& platform)
{
    std::vector<PackedPixel> pixels;
    for (const std::string& line : platform.log()) {
        std::istringstream in(line);
        std::string verb;
        int x = 0, y = 0, colour = 0;
        if (in >> verb >> x >> y >> colour && verb == "put_pixel")
            pixels.push_back(pack_pixel(x, y, static_cast<std::uint16_t>(colour)));
    }
    return pixels;
}

TEST(CountingPlatform, RunsLogwideToItsKnownFigures)
{
    CountingPlatform platform(CountingPlatform::Record::calls);
    int code = -1;
    try {
        run_sweep(platform, variants::logwide);
    } catch (const CountingExit& exit) {
        code = exit.code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(platform.put_pixel_calls(), 142613u);
    EXPECT_EQ(platform.put_pixels().size(), 142613u);
    EXPECT_EQ(platform.polls(), 641u * 300u);
    EXPECT_EQ(platform.reads(), 1u);  // answered at once

    // The calls, in order, and the screen are those the test backend sees.
    RecordingPlatform recording;
    recording.enable_log();
    try {
        run_sweep(recording, variants::logwide);
    } catch (const ProcessExit&) {
    }
    EXPECT_EQ(count_differing(platform.put_pixels(), logged_pixels(recording)), 0u);
    EXPECT_EQ(platform.texts(), recording.labels());
    EXPECT_EQ(platform.texts().size(), 641u);
    const auto a = platform.framebuffer().pixels();
    const auto b = recording.framebuffer().pixels();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
}

TEST(CountingPlatform, CountingOnlyGivesTheSameCountAndHash)
{
    CountingPlatform counting;
    CountingPlatform recording(CountingPlatform::Record::calls);
    for (CountingPlatform* p : {&counting, &recording}) {
        try {
            run_sweep(*p, variants::logfine8);
        } catch (const CountingExit&) {
        }
    }
    EXPECT_TRUE(counting.put_pixels().empty());
    EXPECT_TRUE(counting.texts().empty());
    EXPECT_EQ(counting.put_pixel_calls(), recording.put_pixel_calls());
    EXPECT_EQ(counting.put_pixel_hash(), recording.put_pixel_hash());
}

TEST(CountingPlatform, HashSeesOrderAndValues)
{
    CountingPlatform a, b, c;
    std::int16_t driver = 0, mode = 0;
    for (CountingPlatform* p : {&a, &b, &c})
        p->start_graphics(driver, mode, " ");
    a.put_pixel(1, 2, 3);
    a.put_pixel(4, 5, 6);
    b.put_pixel(4, 5, 6);
    b.put_pixel(1, 2, 3);
    c.put_pixel(1, 2, 3);
    c.put_pixel(4, 5, 7);
    EXPECT_NE(a.put_pixel_hash(), b.put_pixel_hash());
    EXPECT_NE(a.put_pixel_hash(), c.put_pixel_hash());
    EXPECT_EQ(a.put_pixel_calls(), 2u);
}

TEST(CountDifferingTest, ComparesPositionByPositionPlusTheLengthDifference)
{
    const std::vector<PackedPixel> a{pack_pixel(0, 400, 14), pack_pixel(0, 399, 1), pack_pixel(1, 400, 2)};
    EXPECT_EQ(count_differing(a, a), 0u);
    std::vector<PackedPixel> b = a;
    b[1] = pack_pixel(0, 399, 2);  // another colour
    EXPECT_EQ(count_differing(a, b), 1u);
    b.push_back(pack_pixel(2, 400, 1));
    b.push_back(pack_pixel(3, 400, 1));
    EXPECT_EQ(count_differing(a, b), 3u);
    EXPECT_EQ(count_differing(b, a), 3u);
    EXPECT_EQ(count_differing({}, a), 3u);
    // The packing keeps x, y and colour apart.
    EXPECT_NE(pack_pixel(1, 0, 0), pack_pixel(0, 1, 0));
    EXPECT_NE(pack_pixel(0, 1, 0), pack_pixel(0, 0, 1));
    EXPECT_NE(pack_pixel(-1, 0, 0), pack_pixel(0, -1, 0));
}

}  // namespace
}  // namespace pd

namespace pd::testing_support {
using PeerTypes = testing::Types<DoubleArithmetic, Mpfr40Arithmetic, Boost40Arithmetic>;
INSTANTIATE_TYPED_TEST_SUITE_P(Peers, LoopArithmeticTest, PeerTypes, ArithmeticNames);
}  // namespace pd::testing_support
