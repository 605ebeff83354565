// Every lane kernel against the scalar operations, bit for bit, on the
// operand shapes of the property tests; overflow lanes among normal ones;
// and the choice of kernel.

#include "differential.h"
#include "operands.h"

#include "lane_printers.h"
#include "real48/lanes.h"
#include "real48/real48.h"
#include "real48/real48_bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace pd {
namespace {

using differential::Operation;
using operands::Shape;

// Overflow or the six bytes, as the scalar operation gives them.
struct Expected {
    bool overflow;
    // Stays 0 when overflow is set, which is also the value a kernel must leave in an overflowed
    // lane.
    std::uint64_t image;
};

// Converts both images to Real48, runs the ordinary operation and converts back. Overflow arrives
// here as an exception, so the calling test must keep a ThrowOnRunTimeError object alive for as
// long as it calls this.
Expected scalar(Operation op, std::uint64_t x, std::uint64_t y)
{
    const Real48Bits a = Real48Bits::from_image(x);
    const Real48Bits b = Real48Bits::from_image(y);
    try {
        switch (op) {
        case Operation::add:
            return {false, Real48Bits(add(a.to_real48(), b.to_real48())).image()};
        case Operation::subtract:
            return {false, Real48Bits(subtract(a.to_real48(), b.to_real48())).image()};
        case Operation::multiply:
            return {false, Real48Bits(multiply(a.to_real48(), b.to_real48())).image()};
        default:
            break;
        }
    } catch (const differential::RunTimeErrorRaised& e) {
        // Overflow is the one error that add, subtract and multiply may raise here; any other
        // number fails the test.
        if (e.code == error_number(RunTimeError::overflow))
            return {true, 0};
        ADD_FAILURE() << "unexpected run-time error " << e.code;
    }
    ADD_FAILURE() << "not a lane operation";
    return {};
}

using LaneOperation = bool (*)(const std::uint64_t*, const std::uint64_t*, std::uint64_t*, std::uint8_t*, std::size_t);

// Gives null for an operation without a lane kernel. Callers use the pointer unchecked, so they
// must pass only add, subtract or multiply.
LaneOperation lane_operation(const lanes::Kernel& k, Operation op)
{
    switch (op) {
    case Operation::add:
        return k.add;
    case Operation::subtract:
        return k.subtract;
    case Operation::multiply:
        return k.multiply;
    default:
        return nullptr;
    }
}

// Goes from memory order to the 48-bit integer the kernels take. The exponent byte ends up in bits
// 0 to 7, the fraction in bits 8 to 46 and the sign in bit 47.
std::uint64_t image_of(const reference::Bytes& b) { return Real48Bits(Real48::from_bytes(b)).image(); }

std::string words(std::uint64_t image) { return to_words_string(Real48Bits::from_image(image).to_real48()); }

std::string skip_reason(const lanes::Kernel& k)
{
    return "the " + std::string(k.name) + " kernel needs " + k.feature_names() + ", which this CPU lacks";
}

// Runs op over x and y in the kernel and holds every element against the
// scalar operation; reports at most `budget` differences. Also runs it in
// place (result over x), which the kernels allow.
void expect_same_as_scalar(const lanes::Kernel& k, Operation op, const std::vector<std::uint64_t>& x,
                           const std::vector<std::uint64_t>& y, int& budget)
{
    const std::size_t n = x.size();
    // Both outputs start with values that show up when a kernel skips an element: a flag left at 7
    // is neither 0 nor 1 and is reported as "no flag".
    std::vector<std::uint64_t> result(n, 0xDEAD);
    std::vector<std::uint8_t> overflow(n, 7);
    const bool any = lane_operation(k, op)(x.data(), y.data(), result.data(), overflow.data(), n);
    // The kernel overwrites its first operand in this run, so it works on a copy; x itself is
    // still needed for the scalar calls below.
    std::vector<std::uint64_t> in_place = x;
    std::vector<std::uint8_t> in_place_overflow(n);
    lane_operation(k, op)(in_place.data(), y.data(), in_place.data(), in_place_overflow.data(), n);

    bool expected_any = false;
    // Stops as soon as the budget is used up, which leaves expected_any covering only the elements
    // seen so far.
    for (std::size_t i = 0; i < n && budget > 0; ++i) {
        const Expected e = scalar(op, x[i], y[i]);
        expected_any = expected_any || e.overflow;
        const std::string call = std::string(differential::name_of(op)) + "(" + words(x[i]) + ", " + words(y[i]) + ")";
        const std::string scalar_gives = e.overflow ? "overflow" : words(e.image);
        const std::uint64_t expected_image = e.overflow ? 0 : e.image;
        // The flag must be exactly 0 or 1, not merely zero or nonzero, and an overflowed lane must
        // hold image 0.
        if (overflow[i] != (e.overflow ? 1 : 0) || result[i] != expected_image) {
            ADD_FAILURE() << "element " << i << ": " << call << " in lanes gives "
                          << (overflow[i] == 1       ? "overflow"
                                  : overflow[i] == 0 ? words(result[i])
                                                     : "no flag")
                          << " (image " << std::hex << result[i] << std::dec << "), scalar gives " << scalar_gives;
            // The in-place result is looked at only when the separate one is right, so one element
            // costs at most one unit of the budget.
            --budget;
        } else if (in_place[i] != expected_image || in_place_overflow[i] != overflow[i]) {
            ADD_FAILURE() << "element " << i << ": " << call << " computed in place gives " << words(in_place[i]);
            --budget;
        }
    }
    // A budget above 0 means the loop reached the last element, and only then is expected_any
    // complete enough to compare with the kernel's return value.
    if (budget > 0) {
        EXPECT_EQ(any, expected_any) << "the returned overflow summary";
    }
}

struct LaneCase {
    const lanes::Kernel* kernel;
    Operation op;
    Shape shape;
    int count;
};

// Serves both as the test's name and as the text its seed is computed from. It must therefore be
// unique and made of letters, digits and underscores, and renaming a kernel, operation or shape
// changes the operands of its tests.
std::string name_of(const LaneCase& c)
{
    return std::string(c.kernel->name) + "_" + differential::name_of(c.op) + "_" + operands::name_of(c.shape);
}

// GoogleTest finds this by argument-dependent lookup; without it a failure would show the raw
// bytes of the struct, pointer included.
void PrintTo(const LaneCase& c, std::ostream* os) { *os << name_of(c); }

// The shapes of the property tests, plus the alignment losses of addition.
constexpr Shape shapes[] = {
    Shape::random_bytes,    Shape::low_exponents,   Shape::mid_exponents,  Shape::high_exponents,
    Shape::equal_exponents, Shape::shifts_39_to_42, Shape::near_equal,     Shape::all_ones,
    Shape::junk_zero,       Shape::range_edges,     Shape::alignment_loss,
};

// Somewhat more than a million operand pairs per operation and kernel; a
// tenth of that in a sanitizer build, where every operation costs far more.
#if defined(__SANITIZE_ADDRESS__)
constexpr int pairs_per_shape = 12'000;
#else
// With the 11 shapes above this makes 1,100,000 pairs for one operation in one kernel.
constexpr int pairs_per_shape = 100'000;
#endif

// Batches of an odd length, so that every kernel also ends on a partial vector.
constexpr std::size_t batch = 4093;

// Kernels this CPU cannot run get their cases too; the test body skips them, so they show up as
// skipped instead of silently missing.
std::vector<LaneCase> all_cases()
{
    std::vector<LaneCase> cases;
    for (const lanes::Kernel* k : lanes::all_kernels())
        for (const Operation op : {Operation::add, Operation::subtract, Operation::multiply})
            for (const Shape shape : shapes)
                cases.push_back({k, op, shape, pairs_per_shape});
    return cases;
}

class LanesAgainstScalar : public testing::TestWithParam<LaneCase> { };

TEST_P(LanesAgainstScalar, GiveTheScalarResultInEveryLane)
{
    const LaneCase& c = GetParam();
    // Must come before the first kernel call, since running instructions the CPU lacks would end
    // the whole test program.
    if (!c.kernel->supported())
        GTEST_SKIP() << skip_reason(*c.kernel);
    const differential::ThrowOnRunTimeError throw_on_error;
    // The kernel's name is part of the seed, so two kernels see different operands for the same
    // operation and shape.
    operands::OperandSource source(operands::seed_for(name_of(c)));
    // Shared by all batches of the case, so a broken kernel gives about 20 messages and not one
    // for every pair.
    int budget = 20;
    for (int done = 0; done < c.count && budget > 0;) {
        // The last batch takes what is left: 100,000 pairs make 24 batches of 4093 and one of
        // 1768.
        const std::size_t n = std::min<std::size_t>(batch, static_cast<std::size_t>(c.count - done));
        std::vector<std::uint64_t> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto [a, b] = operands::make_operands(c.shape, c.op, source);
            x[i] = image_of(a);
            y[i] = image_of(b);
        }
        expect_same_as_scalar(*c.kernel, c.op, x, y, budget);
        done += static_cast<int>(n);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, LanesAgainstScalar, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<LaneCase>& info) { return name_of(info.param); });

class LaneKernel : public testing::TestWithParam<const lanes::Kernel*> {
protected:
    // A skip in SetUp also keeps the test body from running, so the tests of this fixture need no
    // check of their own.
    void SetUp() override
    {
        if (!GetParam()->supported())
            GTEST_SKIP() << skip_reason(*GetParam());
    }
};

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 47;
// Exponent byte 255 and all fraction bits set. Doubling it needs exponent 256, which the format
// does not have.
constexpr std::uint64_t largest = 0x7FFF'FFFF'FFFF;         // FFFF FFFF 7FFF
// Exponent byte 193 with fraction 0, which is 2^(193 - 129). Times 2^63, with exponent byte 192,
// the product needs 193 + 192 - 129 = 256, the first exponent that overflows.
constexpr std::uint64_t two_to_64 = 0xC1;                   // 00C1 0000 0000
constexpr std::uint64_t two_to_63 = 0xC0;                   // 00C0 0000 0000
// Exponent byte 0x83 gives 2^2, the top byte 0xA0 holds the sign and the fraction bit worth 1/4,
// so the value is -(1.25 * 4).
constexpr std::uint64_t minus_five = 0xA000'0000'0083;      // 0083 0000 A000
constexpr std::uint64_t two_hundredths = 0x23D7'0A3D'717B;  // 717B 0A3D 23D7

// One overflowing pair at every lane position of a vector, and at two at
// once, among pairs that do not overflow: each lane reports its own
// overflow and the others keep their results.
TEST_P(LaneKernel, OverflowOfOneLaneLeavesTheOthersTheirResults)
{
    const lanes::Kernel& k = *GetParam();
    const differential::ThrowOnRunTimeError throw_on_error;
    struct Pair {
        std::uint64_t x, y;
    };
    // Subtraction overflows with the second operand negated, because largest - (-largest) adds the
    // two magnitudes.
    const struct {
        Operation op;
        Pair overflowing;
        Pair normal;
    } cases[] = {
        {Operation::add, {largest, largest}, {minus_five, two_hundredths}},
        {Operation::subtract, {largest, largest | sign_bit}, {minus_five, two_hundredths}},
        {Operation::multiply, {two_to_64, two_to_63}, {minus_five, two_hundredths}},
    };
    int budget = 20;
    for (const auto& c : cases) {
        // Checks the table itself first: if a pair did not behave as its column says, the loops
        // below would pass without testing an overflow among normal lanes.
        ASSERT_TRUE(scalar(c.op, c.overflowing.x, c.overflowing.y).overflow) << differential::name_of(c.op);
        ASSERT_FALSE(scalar(c.op, c.normal.x, c.normal.y).overflow) << differential::name_of(c.op);
        for (std::size_t lane = 0; lane < 2 * k.width + 1; ++lane) {
            // Three full vectors and one element over, so the overflow also visits the partial
            // vector at the end.
            const std::size_t n = 3 * k.width + 1;
            std::vector<std::uint64_t> x(n), y(n);
            for (std::size_t i = 0; i < n; ++i) {
                // The second overflow sits in a later vector and one lane further on. With width 4
                // there are 13 elements: lane 1 pairs with element 6, and lane 8 would pair with
                // 13, past the end, so that round has a single overflow.
                const bool overflowing = i == lane || i == lane + k.width + 1;
                x[i] = overflowing ? c.overflowing.x : c.normal.x;
                // Adding at bit 20 changes only the fraction of y, never its exponent byte, so a
                // result that lands in the wrong lane is noticed.
                y[i] = overflowing ? c.overflowing.y : c.normal.y + (i << 20);  // a different result per lane
            }
            expect_same_as_scalar(k, c.op, x, y, budget);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, LaneKernel, testing::ValuesIn(lanes::all_kernels()),
                         [](const testing::TestParamInfo<const lanes::Kernel*>& info) {
                             return std::string(info.param->name);
                         });

TEST(KernelChoice, BestIsTheFastestThatThisCpuSupports)
{
    // Relies on all_kernels() being ordered from fastest to slowest. The comparison is by address,
    // so best_kernel() must return one of the listed objects and not a copy.
    const lanes::Kernel* first_supported = nullptr;
    for (const lanes::Kernel* k : lanes::all_kernels())
        if (first_supported == nullptr && k->supported())
            first_supported = k;
    EXPECT_EQ(&lanes::best_kernel(), first_supported);
    // The scalar kernel closes the list and must be supported everywhere, which guarantees that a
    // search for a supported kernel finds one.
    EXPECT_EQ(lanes::all_kernels().back()->name, "scalar");
    EXPECT_TRUE(lanes::all_kernels().back()->supported());
}

TEST(KernelChoice, KernelsAreFoundByTheirNames)
{
    for (const lanes::Kernel* k : lanes::all_kernels())
        EXPECT_EQ(lanes::find_kernel(k->name), k) << k->name;
    // An unknown name gives null, not a fallback kernel.
    EXPECT_EQ(lanes::find_kernel("sse2"), nullptr);
    EXPECT_EQ(lanes::find_kernel(""), nullptr);
}

// A kernel is supported exactly when the CPU has every feature it needs,
// and the CPU's feature list names exactly the needed ones it has, once each.
TEST(KernelChoice, SupportIsTheFeaturesTheKernelNeeds)
{
    std::vector<std::string> listed;
    std::istringstream words{std::string(lanes::cpu_features())};
    for (std::string w; words >> w;)
        listed.push_back(w);
    for (const lanes::Kernel* k : lanes::all_kernels()) {
        // Starts as true, so a kernel that needs nothing must report itself supported and have an
        // empty feature_names().
        bool all_present = true;
        std::string names;
        for (const lanes::CpuFeature& f : k->needs) {
            all_present = all_present && f.present();
            names += (names.empty() ? "" : " ") + std::string(f.name);
            // A count, not a mere search, so that a feature needed by several kernels but listed
            // twice fails as well.
            EXPECT_EQ(std::count(listed.begin(), listed.end(), f.name), f.present() ? 1 : 0)
                << f.name << " in \"" << lanes::cpu_features() << "\"";
        }
        EXPECT_EQ(k->supported(), all_present) << k->name;
        EXPECT_EQ(k->feature_names(), names) << k->name;
    }
    // The opposite direction: the loop above finds needed features that are absent from the list,
    // this one finds listed words that no kernel asks for.
    for (const std::string& w : listed) {
        bool needed = false;
        for (const lanes::Kernel* k : lanes::all_kernels())
            for (const lanes::CpuFeature& f : k->needs)
                needed = needed || f.name == w;
        EXPECT_TRUE(needed) << w << " is listed but no kernel needs it";
    }
}

}  // namespace
}  // namespace pd
