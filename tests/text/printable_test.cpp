// Quoting outside input in a one-line message: plain ASCII comes through,
// every other byte as \xNN, and the shown form keeps to its budget.

#include "text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace pd {
namespace {

struct ExcerptCase {
    const char* name;
    std::string text;
    std::size_t longest;
    std::string shown;
};

const ExcerptCase excerpt_cases[] = {
    {"plain", "logwide.png", 160, "logwide.png"},
    {"every_printable_byte", " ~!\"'\\", 160, " ~!\"'\\"},
    {"exactly_the_limit", "abcdef", 6, "abcdef"},
    {"cut", "abcdefg", 6, "abcdef..."},
    {"empty", "", 6, ""},
    {"nothing_fits", "abc", 0, "..."},
    {"controls_escaped", std::string("a\nb\tc\x1b\x7f", 7), 160, "a\\x0Ab\\x09c\\x1B\\x7F"},
    {"nul_escaped", std::string("a\0b", 3), 160, "a\\x00b"},
    {"utf8_escaped", "gr\xC3\xBC\xC3\x9F", 160, "gr\\xC3\\xBC\\xC3\\x9F"},
    {"eight_bit_csi_escaped",
     "\x9B"
     "2J",
     160, "\\x9B2J"},
    {"an_escape_is_not_cut", "ab\x1b", 5, "ab..."},
    {"an_escape_that_fits", "ab\x1b", 6, "ab\\x1B"},
    {"escapes_count_against_the_budget", std::string(100, '\n'), 10, "\\x0A\\x0A..."},
};

void PrintTo(const ExcerptCase& c, std::ostream* os) { *os << c.name; }

class PrintableExcerpt : public testing::TestWithParam<ExcerptCase> { };

TEST_P(PrintableExcerpt, EscapesEverythingButPrintableAsciiAndKeepsToTheBudget)
{
    const auto& c = GetParam();
    EXPECT_EQ(printable_excerpt(c.text, c.longest), c.shown);
    std::string appended = "> ";
    append_printable(appended, c.text, c.longest);
    EXPECT_EQ(appended, "> " + c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintableExcerpt, testing::ValuesIn(excerpt_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintableExcerpt, AnyByteStringBecomesOneBoundedLineOfPlainAscii)
{
    // Every byte value, in runs long enough to be cut anywhere in an escape.
    std::string all;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            all += static_cast<char>(b);
    for (std::size_t longest = 0; longest < 50; ++longest) {
        const std::string shown = printable_excerpt(all, longest);
        EXPECT_LE(shown.size(), longest + 3);
        for (const char c : shown)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(static_cast<unsigned char>(c)) << " at " << longest;
        // Shown again, a shown text stays as it is (apart from a second cut).
        EXPECT_EQ(printable_excerpt(shown, shown.size()), shown);
    }
}

}  // namespace
}  // namespace pd
