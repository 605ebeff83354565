// The shapes of a region's texts on a command line: "A:B" and "WxH".

#include "views/region_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pd {
namespace {

struct RangeCase {
    std::string text;
    std::optional<std::pair<std::string, std::string>> parts;
};

const RangeCase range_cases[] = {
    {"-5:7.8", std::pair{"-5", "7.8"}},
    {"0.01:0.99", std::pair{"0.01", "0.99"}},
    {"-2:-1", std::pair{"-2", "-1"}},
    {"1:2:3", std::pair{"1", "2:3"}},  // the first colon splits; the number reader refuses "2:3"
    {"::1", std::pair{":", "1"}},      // a colon first is part of A
    {"x:y", std::pair{"x", "y"}},      // the shape only
    {std::string("1\n2:4"), std::pair{"1\n2", "4"}},
    {"5", std::nullopt},
    {"5:", std::nullopt},
    {":5", std::nullopt},
    {"", std::nullopt},
    {":", std::nullopt},
};

TEST(RegionText, SplitsARangeAtTheFirstColonAfterItsFirstCharacter)
{
    for (const auto& c : range_cases) {
        const auto parts = split_range_text(c.text);
        ASSERT_EQ(parts.has_value(), c.parts.has_value()) << "'" << c.text << "'";
        if (parts) {
            EXPECT_EQ(parts->first, c.parts->first) << "'" << c.text << "'";
            EXPECT_EQ(parts->second, c.parts->second) << "'" << c.text << "'";
        }
    }
}

struct SizeCase {
    std::string text;
    std::optional<std::pair<int, int>> size;
};

const SizeCase size_cases[] = {
    {"1920x1080", std::pair{1920, 1080}},
    {"1x1", std::pair{1, 1}},
    {"0x0", std::pair{0, 0}},  // the view's check refuses it, with its own line
    {"999999x999999", std::pair{999999, 999999}},
    {"000640x480", std::pair{640, 480}},
    {"1000000x1", std::nullopt},  // seven digits
    {"640X480", std::nullopt},
    {"+8x8", std::nullopt},
    {"8x-8", std::nullopt},
    {" 8x8", std::nullopt},
    {"8x8 ", std::nullopt},
    {"8x8x8", std::nullopt},
    {"x8", std::nullopt},
    {"8x", std::nullopt},
    {"8", std::nullopt},
    {"", std::nullopt},
    {"99999999999x1", std::nullopt},  // beyond an int: refused, not wrapped
    {std::string("8x8\0", 4), std::nullopt},
};

TEST(RegionText, ReadsASizeOfTwoShortDecimalNumbers)
{
    for (const auto& c : size_cases)
        EXPECT_EQ(read_size_text(c.text), c.size) << "'" << c.text << "'";
}

}  // namespace
}  // namespace pd
