// The significand product from 64-bit multiplies alone (what WebAssembly
// builds compute) against the one wide multiply, on the edges of the 40-bit
// range and on seeded random significands.

#include "operands.h"

#include "real48/bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace pd {
namespace {

std::uint64_t wide(std::uint64_t a, std::uint64_t b)
{
    return static_cast<std::uint64_t>(static_cast<detail::uint128>(a) * b >> 31);
}

constexpr std::uint64_t lowest = std::uint64_t{1} << 39;  // the leading 1 alone
constexpr std::uint64_t highest = (std::uint64_t{1} << 40) - 1;
constexpr std::uint64_t half_mask = (std::uint64_t{1} << 20) - 1;

TEST(ProductByHalves, EqualsTheWideProductAtTheEdges)
{
    // The 20-bit halves all ones or all zeros, carries across the split,
    // and the products just below and at 80 bits.
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {lowest, lowest},
        {highest, highest},
        {lowest, highest},
        {lowest | half_mask, lowest | half_mask},
        {highest & ~half_mask, highest & ~half_mask},
        {highest & ~half_mask, lowest | half_mask},
        {lowest | (std::uint64_t{1} << 20), highest},
        {0xB504F333F9, 0xB504F333F9},  // about 2^79.5: the product's top bit just set or not
        {0xB504F333FA, 0xB504F333FA},
        {0x8000000001, 0xFFFFFFFFFF},
    };
    for (const auto& [a, b] : cases) {
        EXPECT_EQ(detail::product_shifted_31_by_halves(a, b), wide(a, b)) << std::hex << a << " * " << b;
        EXPECT_EQ(detail::product_shifted_31_by_halves(b, a), wide(a, b)) << std::hex << b << " * " << a;
    }
}

TEST(ProductByHalves, EqualsTheWideProductOnRandomSignificands)
{
    operands::OperandSource source(operands::seed_for("ProductByHalves"));
    for (int i = 0; i < 200'000; ++i) {
        const std::uint64_t a = lowest | source.fraction();
        const std::uint64_t b = lowest | source.fraction();
        ASSERT_EQ(detail::product_shifted_31_by_halves(a, b), wide(a, b)) << std::hex << a << " * " << b;
    }
}

}  // namespace
}  // namespace pd
