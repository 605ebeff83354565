// The long differential run of every lane kernel: a hundred million operand
// pairs per operation against the scalar operations, bit for bit, drawn
// from all the operand shapes of the property tests (random bytes, every
// exponent range, alignment losses, near-equal operands, junk zeros, the
// ends of the range). Labelled "long".

#include "operands.h"

#include "lane_printers.h"
#include "real48/lanes.h"
#include "real48/real48.h"
#include "real48/real48_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pd {
namespace {

using differential::Operation;
using operands::Shape;

// The test cycles through these by element index, so neighbouring elements of a batch have
// different shapes and one run of a kernel mixes them.
constexpr Shape shapes[] = {
    Shape::random_bytes,    Shape::low_exponents,   Shape::mid_exponents,  Shape::high_exponents,
    Shape::equal_exponents, Shape::shifts_39_to_42, Shape::near_equal,     Shape::all_ones,
    Shape::junk_zero,       Shape::range_edges,     Shape::alignment_loss,
};

// A tenth of that in a sanitizer build, where every operation costs far more.
#if defined(__SANITIZE_ADDRESS__)
constexpr long long pairs_per_operation = 10'000'000;
#else
constexpr long long pairs_per_operation = 100'000'000;
#endif
// Only whole batches run, so the total is rounded up: 100,000,000 pairs take 1526 batches of
// 65,536, which is 100,007,936 pairs.
constexpr std::size_t batch = 1 << 16;

struct LongCase {
    const lanes::Kernel* kernel;
    Operation op;
};

// Serves as the test name and also as the input to the operand seed, so renaming a kernel changes
// the operands its cases draw. It has to be unique per case and valid in a googletest name.
std::string name_of(const LongCase& c) { return std::string(c.kernel->name) + "_" + differential::name_of(c.op); }

// googletest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const LongCase& c, std::ostream* os) { *os << name_of(c); }

// Kernels the CPU cannot run are listed as well; the test skips them, so they stay visible in the
// report.
std::vector<LongCase> all_cases()
{
    std::vector<LongCase> cases;
    for (const lanes::Kernel* k : lanes::all_kernels())
        for (const Operation op : {Operation::add, Operation::subtract, Operation::multiply})
            cases.push_back({k, op});
    return cases;
}

// The reference result. Overflow comes back as a flag in the outcome, so nothing is raised inside
// the hot loop.
Real48Outcome scalar(Operation op, Real48Bits x, Real48Bits y)
{
    switch (op) {
    case Operation::add:
        return add_outcome(x, y);
    case Operation::subtract:
        return subtract_outcome(x, y);
    default:
        return multiply_outcome(x, y);
    }
}

std::string words(std::uint64_t image) { return to_words_string(Real48Bits::from_image(image).to_real48()); }

class LanesAgainstScalarLong : public testing::TestWithParam<LongCase> { };

TEST_P(LanesAgainstScalarLong, HundredMillionPairsPerOperation)
{
    const LongCase& c = GetParam();
    // The skip returns from the test before the kernel is called, since its instructions could
    // fault on this CPU.
    if (!c.kernel->supported())
        GTEST_SKIP() << "the " << c.kernel->name << " kernel needs " << c.kernel->feature_names()
                     << ", which this CPU lacks";
    auto* run = c.op == Operation::add ? c.kernel->add
        : c.op == Operation::subtract  ? c.kernel->subtract
                                       : c.kernel->multiply;
    // Seeding from the case name makes a failure repeatable when the case is run alone.
    operands::OperandSource source(operands::seed_for(name_of(c)));
    std::vector<std::uint64_t> x(batch), y(batch), result(batch);
    std::vector<std::uint8_t> overflow(batch);
    int failures = 0;
    long long overflows = 0;
    // Twenty failures end the run, so a broken kernel does not flood the log.
    for (long long done = 0; done < pairs_per_operation && failures < 20; done += batch) {
        for (std::size_t i = 0; i < batch; ++i) {
            const auto [a, b] = operands::make_operands(shapes[i % std::size(shapes)], c.op, source);
            x[i] = Real48Bits(Real48::from_bytes(a)).image();
            y[i] = Real48Bits(Real48::from_bytes(b)).image();
        }
        run(x.data(), y.data(), result.data(), overflow.data(), batch);
        for (std::size_t i = 0; i < batch && failures < 20; ++i) {
            const Real48Outcome e = scalar(c.op, Real48Bits::from_image(x[i]), Real48Bits::from_image(y[i]));
            // On overflow the kernel must store exactly 1 in the flag and 0 in the result; a
            // leftover value there counts as a failure.
            const std::uint64_t expected = e.overflow ? 0 : e.value.image();
            overflows += e.overflow ? 1 : 0;
            if (overflow[i] != (e.overflow ? 1 : 0) || result[i] != expected) {
                ++failures;
                ADD_FAILURE() << differential::name_of(c.op) << "(" << words(x[i]) << ", " << words(y[i])
                              << ") in lanes gives " << (overflow[i] ? "overflow" : words(result[i]))
                              << ", scalar gives " << (e.overflow ? "overflow" : words(expected));
            }
        }
    }
    // Without a single overflow the flag comparison would only ever have seen zeros, so this
    // applies to add and subtract as well as multiply.
    EXPECT_GT(overflows, 0) << "the shapes reach the end of the range";
}

INSTANTIATE_TEST_SUITE_P(Kernels, LanesAgainstScalarLong, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<LongCase>& info) { return name_of(info.param); });

}  // namespace
}  // namespace pd
