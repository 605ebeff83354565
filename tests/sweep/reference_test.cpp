// The sweep reuses results between rows and columns; the reference runs the
// rows one by one exactly as defined. Both must make the same platform calls
// in the same order, for every program, whole or stopped by a key.

#include "printers.h"
#include "run_support.h"
#include "real48/run_time_error.h"
#include "sweep/real48_arithmetic.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pd {
namespace {

std::unique_ptr<RecordingPlatform> run_logged(void (*run)(Platform&, const SweepVariant&), const SweepVariant& v,
                                              std::uint64_t key_at_poll)
{
    auto p = std::make_unique<RecordingPlatform>();
    p->enable_log();
    if (key_at_poll != 0)
        p->add_key_at_poll(key_at_poll, ScriptedKey::ordinary(' '));
    try {
        run(*p, v);
    } catch (const ProcessExit&) {
    }
    return p;
}

void expect_same_calls(const SweepVariant& v, std::uint64_t key_at_poll)
{
    const auto fast = run_logged(&run_sweep, v, key_at_poll);
    const auto reference = run_logged(&run_reference_sweep, v, key_at_poll);
    ASSERT_EQ(fast->log().size(), reference->log().size());
    for (std::size_t i = 0; i < fast->log().size(); ++i)
        ASSERT_EQ(fast->log()[i], reference->log()[i]) << "call " << i;
    EXPECT_EQ(fast->exit_code(), reference->exit_code());
}

class ReferenceTest : public testing::TestWithParam<variants::NamedVariant> {};

TEST_P(ReferenceTest, CompleteSweepMakesTheSameCalls)
{
    expect_same_calls(*GetParam().variant, 0);
}

TEST_P(ReferenceTest, SweepStoppedByAKeyMakesTheSameCalls)
{
    std::mt19937 random(20261222);
    for (int i = 0; i < 3; ++i) {
        const auto poll = std::uniform_int_distribution<std::uint64_t>(1, 150000)(random);
        SCOPED_TRACE("key at poll " + std::to_string(poll));
        expect_same_calls(*GetParam().variant, poll);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ReferenceTest, testing::ValuesIn(variants::all),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReferenceVariants, ChangedWindowsAndMapsMakeTheSameCalls)
{
    // Variants beyond the six: the other map on each window, other step
    // counts, checks swapped. The reuse must hold for any of them.
    for (const auto& nv : variants::all) {
        SweepVariant v = *nv.variant;
        v.map_kind = v.map_kind == MapKind::logistic ? MapKind::quadratic : MapKind::logistic;
        v.iterations = static_cast<std::int16_t>(v.iterations == 8 ? 5 : 20);
        v.divergence_test = !v.divergence_test;
        v.divergence_colour = 9;
        v.pixel_on_hit = !v.pixel_on_hit;
        SCOPED_TRACE(nv.name);
        expect_same_calls(v, 30000);
    }
}

TEST(SignOfDifference, AgreesWithTheSignOfTheSubtraction)
{
    // The shortcut through compare against the full subtraction, on operands
    // of every exponent, near-equal pairs and zeros of both kinds.
    std::mt19937_64 random(7);
    const auto random_real = [&](int exponent) {
        const std::uint64_t bits = random();
        return Real48Bits::from_image((bits & ~std::uint64_t {0xFF}) | static_cast<std::uint64_t>(exponent))
            .to_real48();
    };
    const ScopedRunTimeErrorHandler throw_errors(
        {[](void*, int code, std::string_view) { throw code; }, nullptr});
    int checked = 0;
    for (int ea = 0; ea <= 255; ++ea) {
        for (int eb = 0; eb <= 255; eb += 1 + ea % 3) {
            for (int i = 0; i < 4; ++i) {
                const Real48 a = random_real(ea);
                Real48 b = random_real(eb);
                if (i == 3 && ea == eb)
                    b = Real48Bits::from_image(Real48Bits(a).image() ^ (random() & 0x3FF00)).to_real48();  // close to a
                int expected = 0;
                try {
                    const Real48 d = subtract(a, b);
                    expected = compare(d, Real48 {}) < 0 ? -1 : compare(d, Real48 {}) > 0 ? 1 : 0;
                } catch (int) {
                    continue;  // overflow: the shortcut never meets these operands
                }
                ASSERT_EQ(Real48Arithmetic::sign_of_difference(Real48Bits(a), Real48Bits(b)), expected)
                    << to_string(a) << " - " << to_string(b);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 40000);
}

}  // namespace
}  // namespace pd
