// Each operation against the model in reference.h, on seeded random operands
// and on operands aimed at its edges. One test per operation and operand
// shape, so that ctest can run them side by side.

#include "differential.h"
#include "operands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pd {
namespace {

using differential::Operation;
using operands::Shape;

struct PropertyCase {
    Operation op;
    Shape shape;
    int count;
};

// The seed is computed from this name as well, so changing it gives the test other operands.
// GoogleTest requires it to be unique within the suite.
std::string name_of(const PropertyCase& c)
{
    return std::string(differential::name_of(c.op)) + "_" + operands::name_of(c.shape);
}

void PrintTo(const PropertyCase& c, std::ostream* os) { *os << name_of(c); }

// Leaves out halves and int32_edges, whose second operand is always zero, and alignment_loss,
// which all_cases() adds for the sums alone.
constexpr Shape binary_shapes[] = {
    Shape::random_bytes,    Shape::low_exponents, Shape::mid_exponents, Shape::high_exponents, Shape::equal_exponents,
    Shape::shifts_39_to_42, Shape::near_equal,    Shape::all_ones,      Shape::junk_zero,      Shape::range_edges,
};
// Shapes defined by how two operands relate are left out, since round_to_int32 reads only the
// first.
constexpr Shape unary_shapes[] = {
    Shape::random_bytes, Shape::low_exponents, Shape::mid_exponents, Shape::high_exponents,
    Shape::all_ones,     Shape::junk_zero,     Shape::halves,        Shape::int32_edges,
};

// Somewhat more than a million operand pairs per operation.
constexpr int pairs_per_binary_shape = 120'000;
// Eight shapes of 150,000 make 1,200,000 operands.
constexpr int operands_per_unary_shape = 150'000;

std::vector<PropertyCase> all_cases()
{
    std::vector<PropertyCase> cases;
    for (const Operation op :
         {Operation::add, Operation::subtract, Operation::multiply, Operation::divide, Operation::compare})
        for (const Shape shape : binary_shapes)
            cases.push_back({op, shape, pairs_per_binary_shape});
    // Only a sum or difference aligns its operands. For subtract the generator flips the sign of
    // the smaller one, so the magnitudes are still subtracted.
    for (const Operation op : {Operation::add, Operation::subtract})
        cases.push_back({op, Shape::alignment_loss, pairs_per_binary_shape});
    for (const Shape shape : unary_shapes)
        cases.push_back({Operation::round_to_int32, shape, operands_per_unary_shape});
    return cases;
}

class AgainstReference : public testing::TestWithParam<PropertyCase> { };

TEST_P(AgainstReference, AgreesOnEveryOperand)
{
    const PropertyCase& c = GetParam();
    const differential::ThrowOnRunTimeError throw_on_error;
    operands::OperandSource source(operands::seed_for(name_of(c)));
    int failures = 0;
    // Ends after 20 failures. The seed is fixed, so the pair number in a message names the same
    // operands when the test is run again.
    for (int i = 0; i < c.count && failures < 20; ++i) {
        const auto [x, y] = operands::make_operands(c.shape, c.op, source);
        // An empty string means that the operation and the model agree.
        const std::string problem = differential::check(c.op, x, y);
        if (!problem.empty()) {
            ADD_FAILURE() << "operand pair " << i << ": " << problem;
            ++failures;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Real48, AgainstReference, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<PropertyCase>& info) { return name_of(info.param); });

// The generators must reach the places they are named for; a shape that
// quietly produced ordinary operands would leave its edge untested.
TEST(OperandShapes, ReachTheirEdges)
{
    const differential::ThrowOnRunTimeError throw_on_error;
    // All four shapes draw from this one source, so adding or reordering draws in the loop changes
    // every count below.
    operands::OperandSource source(1);
    int overflows = 0, underflows = 0, passed_through = 0, one_unit_larger = 0, cancellations = 0;
    for (int i = 0; i < 20'000; ++i) {
        const auto [mx, my] = operands::make_operands(Shape::range_edges, Operation::multiply, source);
        const auto product = reference::multiply(mx, my);
        overflows += product.error == 205;
        // Neither operand has exponent byte 0 in this shape, so a zero product can only come from
        // underflow.
        underflows += product.error == 0 && product.value[0] == 0;

        const auto [sx, sy] = operands::make_operands(Shape::shifts_39_to_42, Operation::add, source);
        // The exponents differ by at least 39, so the exponent bytes alone tell which operand is
        // larger. From a difference of 41 on, add_steps() returns that operand untouched.
        passed_through += reference::add_steps(sx, sy).value == (sx[0] > sy[0] ? sx : sy);

        const auto [nx, ny] = operands::make_operands(Shape::near_equal, Operation::add, source);
        const auto sum = reference::add_steps(nx, ny);
        cancellations += sum.error == 0 && sum.value[0] == 0;

        const auto [lx, ly] = operands::make_operands(Shape::alignment_loss, Operation::add, source);
        // Take a shift of 9 and a difference as long as L: the smaller operand loses its lowest 1,
        // the guard byte reads 0x80 and add_steps() rounds up, while the exact guard is 0x7F and a
        // half, which add_nearest() rounds down.
        one_unit_larger += reference::add_steps(lx, ly) != reference::add_nearest(lx, ly);
    }
    // The bounds leave room for chance. Exponent sums of 385 and 386 always overflow, which alone
    // is about 2,850 of the 20,000 products.
    EXPECT_GT(overflows, 1000);
    EXPECT_GT(underflows, 1000);
    EXPECT_GT(passed_through, 1000);
    EXPECT_GT(cancellations, 100);
    EXPECT_GT(one_unit_larger, 10'000);
}

}  // namespace
}  // namespace pd
