// Words as hexadecimal text: one to four digits for real48-calc's operands,
// exactly three groups of four for view files, both the inverse of what the
// tools write.

#include "real48_printers.h"

#include "real48/hex_word.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pd {
namespace {

// A null value marks text that read_hex_word must refuse.
struct WordCase {
    const char* text;
    std::optional<std::uint16_t> value;
};

// The single-character refusals sit right beside the digit ranges in ASCII: / and : enclose 0 to
// 9, @ and G enclose A to F, and ` comes just before a. An off-by-one range check would accept one
// of them.
const WordCase word_cases[] = {
    {"0", 0x0000},        {"a", 0x000A},        {"F", 0x000F},        {"0A3D", 0x0A3D},        {"fFfF", 0xFFFF},
    {"10", 0x0010},       {"8000", 0x8000},     {"", std::nullopt},   {"12345", std::nullopt}, {"0x1", std::nullopt},
    {"G", std::nullopt},  {" 1", std::nullopt}, {"1 ", std::nullopt}, {"-1", std::nullopt},    {"+1", std::nullopt},
    {"g0", std::nullopt}, {"@", std::nullopt},  {"`", std::nullopt},  {"/", std::nullopt},     {":", std::nullopt},
};

TEST(HexWord, ReadsOneToFourDigitsOfEitherCase)
{
    for (const auto& c : word_cases)
        EXPECT_EQ(read_hex_word(c.text), c.value) << "'" << c.text << "'";
}

TEST(HexWord, ReadsWhatItWrites)
{
    // 0x0009 and 0x000A straddle the step from digit to letter, and the small values show that the
    // writer pads with zeros to four digits.
    for (const std::uint32_t value : {0x0000u, 0x0009u, 0x000Au, 0x0A3Du, 0x7FFFu, 0x8000u, 0xFFFFu}) {
        std::string text;
        append_hex_word(text, static_cast<std::uint16_t>(value));
        EXPECT_EQ(text.size(), 4u);
        EXPECT_EQ(read_hex_word(text), value) << text;
    }
}

struct WordsCase {
    const char* text;
    std::optional<Real48::Words> words;
};

// Valid text has 4 + 1 + 4 + 1 + 4 = 14 characters. Several refusals also have 14, such as "083
// 0000 A0000" and the one with two spaces, so checking the length alone would not reject them; the
// position of the separators matters too.
const WordsCase words_cases[] = {
    {"0083 0000 A000", Real48::Words{0x0083, 0x0000, 0xA000}},
    {"717b 0a3d 23d7", Real48::Words{0x717B, 0x0A3D, 0x23D7}},
    {"0000 0000 0000", Real48::Words{0, 0, 0}},
    {"0083 0000 A00", std::nullopt},
    {"083 0000 A0000", std::nullopt},
    {"0083  0000 A00", std::nullopt},
    {"0083\t0000 A000", std::nullopt},
    {"0083 0000 A000 ", std::nullopt},
    {"0083 0000 G000", std::nullopt},
    {"0083-0000-A000", std::nullopt},
    {"", std::nullopt},
};

TEST(HexWord, ReadsThreeGroupsOfFourDigitsAsAValue)
{
    for (const auto& c : words_cases) {
        const auto value = read_words_string(c.text);
        // This must be an ASSERT: once both sides agree on having a value, dereferencing c.words
        // below is valid.
        ASSERT_EQ(value.has_value(), c.words.has_value()) << "'" << c.text << "'";
        if (value) {
            EXPECT_EQ(value->words(), *c.words) << "'" << c.text << "'";
        }
    }
}

TEST(HexWord, ReadsTheWordsStringOfAnyValueBack)
{
    // The last two are extremes: exponent byte FF with every fraction bit set and a positive sign,
    // then exponent byte 01 with a zero fraction and a negative sign.
    for (const Real48::Words w : {Real48::Words{0x0083, 0, 0xA000}, Real48::Words{0xCD7D, 0xCCCC, 0xCCCC},
                                  Real48::Words{0xFFFF, 0xFFFF, 0x7FFF}, Real48::Words{0x0001, 0, 0x8000}}) {
        const Real48 x = Real48::from_words(w);
        const auto back = read_words_string(to_words_string(x));
        ASSERT_TRUE(back.has_value()) << to_words_string(x);
        EXPECT_EQ(back->words(), w);
    }
}

}  // namespace
}  // namespace pd
