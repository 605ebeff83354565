// The parameter label: the text form of a value, and the strip it is drawn in.

#include "real48_printers.h"
#include "run_support.h"
#include "sweep/format.h"

#include <gtest/gtest.h>

#include <string>

namespace pd {
namespace {

using W = Real48::Words;

// One row of the text table. The value is given as raw words so that no decimal conversion can
// blur the test: the low byte of the first word is the exponent, 0x81 standing for 1 <= |x| < 2,
// the top bit of the last word is the sign, and the other bits are the fraction. So {0x0083,
// 0x0000, 0xA000} is -(4 * 1.25) = -5.
struct FormatCase {
    const char* name;
    W value;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// The two rows around the carry differ by one unit in the lowest significand bits. At this
// exponent a unit is 2^-36, about 1.46E-11: 0xFC lies four units below 10 (5.8E-11) and still
// rounds down to 9.9999999999, 0xFD lies three below (4.4E-11), less than half the last digit, and
// rounds up to 10.
const FormatCase format_cases[] = {
    {"minus_five", {0x0083, 0x0000, 0xA000}, "-5.0000000000E+00"},
    {"minus_4_98", {0xC383, 0x28F5, 0x9F5C}, "-4.9800000000E+00"},
    {"just_below_7_8", {0x4583, 0x9999, 0x7999}, " 7.7999999994E+00"},
    {"three_and_three_quarters", {0x0082, 0x0000, 0x7000}, " 3.7500000000E+00"},
    {"accumulated_zero", {0x005F, 0x0000, 0xB8E0}, "-8.4071416495E-11"},
    {"zero", {0x0000, 0x0000, 0x0000}, " 0.0000000000E+00"},
    {"zero_with_junk", {0x4500, 0x1234, 0x0678}, " 0.0000000000E+00"},
    {"two_hundredths", {0x717B, 0x0A3D, 0x23D7}, " 2.0000000000E-02"},
    {"one_half", {0x0080, 0x0000, 0x0000}, " 5.0000000000E-01"},
    // Exact rounding would end in 36: the scaling product rounds first.
    {"rounded_product_below_one", {0x1780, 0x8B47, 0x754D}, " 9.5821447835E-01"},
    {"just_below_ten", {0xFC84, 0xFFFF, 0x1FFF}, " 9.9999999999E+00"},
    {"carry_out_of_the_first_digit", {0xFD84, 0xFFFF, 0x1FFF}, " 1.0000000000E+01"},
    {"division_branch", {0x1084, 0x3300, 0x678B}, " 1.4471484185E+01"},
    {"largest", {0xFFFF, 0xFFFF, 0x7FFF}, " 1.7014118346E+38"},
    {"smallest", {0x0001, 0x0000, 0x0000}, " 2.9387358771E-39"},
    {"smallest_negative", {0x0001, 0x0000, 0x8000}, "-2.9387358771E-39"},
    {"largest_negative", {0xFFFF, 0xFFFF, 0xFFFF}, "-1.7014118346E+38"},
};

class FormatTest : public testing::TestWithParam<FormatCase> { };

TEST_P(FormatTest, GivesTheExactText)
{
    // Width 17 is sign, digit, point, ten digits and four characters of exponent, the longest form
    // without padding.
    EXPECT_EQ(format_real48(Real48::from_words(GetParam().value), 17).view(), GetParam().text);
}

// The row name becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Values, FormatTest, testing::ValuesIn(format_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// At compile time too: the conversion is plain constexpr arithmetic.
static_assert(format_real48(Real48::from_words(0x0083, 0x0000, 0xA000), 17).view() == "-5.0000000000E+00");

struct WidthCase {
    int width;
    W value;
    const char* text;
};

// An unpadded text is six characters longer than its digit count. Width 0 therefore still gives 2
// + 6 = 8 characters, and width 20 gives 11 + 6 = 17 behind three blanks.
const WidthCase width_cases[] = {
    // width - 6 digits, at least 2 and at most 11; blanks in front up to width.
    {0, {0x0083, 0x0000, 0xA000}, "-5.0E+00"},
    {7, {0x0083, 0x0000, 0xA000}, "-5.0E+00"},
    {8, {0x0083, 0x0000, 0xA000}, "-5.0E+00"},
    {9, {0x0082, 0x0000, 0x7000}, " 3.75E+00"},
    {10, {0x0082, 0x0000, 0x7000}, " 3.750E+00"},
    {12, {0xFC84, 0xFFFF, 0x1FFF}, " 1.00000E+01"},  // rounding on the 7th digit carries through
    {16, {0x717B, 0x0A3D, 0x23D7}, " 2.000000000E-02"},
    {20, {0x0083, 0x0000, 0xA000}, "   -5.0000000000E+00"},
    {-5, {0x0000, 0x0000, 0x0000}, " 0.0E+00"},
};

TEST(FormatWidth, TakesTheDigitBoundsAndPadding)
{
    for (const auto& c : width_cases)
        EXPECT_EQ(format_real48(Real48::from_words(c.value), c.width).view(), c.text) << "width " << c.width;
}

// Padding goes in front, so an oversized width loses the number itself and not the blanks.
TEST(FormatWidth, TextIsCutAtTheLabelCapacity)
{
    const auto text = format_real48(Real48::from_words(0x0083, 0x0000, 0xA000), 300);
    ASSERT_EQ(text.size(), 255u);
    // 283 blanks would come first; the cut keeps 255 of them.
    EXPECT_EQ(text.view().find_first_not_of(' '), std::string_view::npos);
}

// Exponent 0 is left out because it means zero, whose first digit is 0.
TEST(FormatWidth, EveryExponentGivesADigitOneToNineAndSeventeenCharacters)
{
    // The scaling brings every value into 1 <= y < 10: try the smallest and
    // the largest significand of every exponent, of both signs.
    for (int e = 1; e <= 255; ++e) {
        for (const std::uint16_t high : {std::uint16_t{0x0000}, std::uint16_t{0x7FFF}}) {
            for (const std::uint16_t sign : {std::uint16_t{0x0000}, std::uint16_t{0x8000}}) {
                // The low bits follow the high word: all clear gives an exact power of two, all
                // set gives the last value before the next one.
                const std::uint16_t low = high == 0 ? 0 : 0xFFFF;
                // The first word shares its bytes between exponent and lowest fraction bits: e =
                // 0x84 with low = 0xFFFF gives 0xFF84.
                const Real48 x = Real48::from_words(static_cast<std::uint16_t>(e | (low & 0xFF00)), low,
                                                    static_cast<std::uint16_t>(high | sign));
                // The label needs a name of its own, since the string_view taken from it does not
                // keep the characters alive.
                const LabelText label = format_real48(x, 17);
                const std::string_view text = label.view();
                // A fatal check, because the lines below index up to position 13.
                ASSERT_EQ(text.size(), 17u) << to_string(x);
                EXPECT_TRUE(text[1] >= '1' && text[1] <= '9') << to_string(x) << " -> '" << text << "'";
                EXPECT_EQ(text[0], sign ? '-' : ' ');
                EXPECT_EQ(text[2], '.');
                EXPECT_EQ(text[13], 'E');
            }
        }
    }
}

TEST(LogwideLabels, DriftFromTheDecimalGridShowsInTheLastDigit)
{
    const auto p = testing_support::run_recorded(variants::logwide, [](RecordingPlatform& p) {
        // With 300 polls per column, poll 75300 is the last row of column 250, so the sweep stops
        // with 251 labels, numbered 0 to 250.
        p.add_key_at_poll(std::uint64_t{251} * 300, ScriptedKey::ordinary(' '));
    });
    ASSERT_EQ(p->labels().size(), 251u);
    EXPECT_EQ(p->labels()[15], "-4.7000000000E+00");
    EXPECT_EQ(p->labels()[16], "-4.6800000001E+00");   // the first to show it
    EXPECT_EQ(p->labels()[250], "-8.4071416495E-11");  // would be 0
}

TEST(DrawLabel, LeavesOnlyTheLatestTextInTheStrip)
{
    RecordingPlatform p;
    std::int16_t driver = 0, mode = 0;
    p.start_graphics(driver, mode, " ");
    p.set_fill_style(1, 0);
    p.set_colour(15);
    SweepState s{};
    draw_label(s, p, Real48::from_words(0x0083, 0x0000, 0xA000));  // "-5.0000000000E+00"
    // A copy, taken before the second label changes the screen.
    const Framebuffer first = p.framebuffer();
    draw_label(s, p, Real48::from_words(0x0082, 0x0000, 0x7000));  // " 3.7500000000E+00"
    EXPECT_EQ(s.label.view(), " 3.7500000000E+00");

    // What the second label alone draws on a clear screen.
    RecordingPlatform alone;
    // Same setup as above, but the text is drawn directly, with no bar and no earlier label.
    alone.start_graphics(driver, mode, " ");
    alone.set_fill_style(1, 0);
    alone.set_colour(15);
    alone.draw_text(0, 470, " 3.7500000000E+00");

    bool first_differs = false;
    for (int y = 0; y < Framebuffer::height; ++y)
        for (int x = 0; x < Framebuffer::width; ++x) {
            ASSERT_EQ(p.framebuffer().at(x, y), alone.framebuffer().at(x, y)) << "(" << x << ", " << y << ")";
            first_differs |= first.at(x, y) != alone.framebuffer().at(x, y);
        }
    // Guards the comparison itself: if both labels drew the same pixels, a strip that was not
    // cleared would go unnoticed.
    EXPECT_TRUE(first_differs);
    EXPECT_EQ(p.fill_bar_calls(), 2u);
}

TEST(DrawLabel, ClearsTheStripOfEarlierPixels)
{
    RecordingPlatform p;
    std::int16_t driver = 0, mode = 0;
    p.start_graphics(driver, mode, " ");
    // draw_label fills with the style already in force, so the style has to be set before the
    // call.
    p.set_fill_style(1, 0);
    // Two opposite corners of the strip, both inclusive, and two points inside it.
    for (const auto& [x, y] : {std::pair{0, 470}, std::pair{200, 479}, std::pair{199, 478}, std::pair{150, 475}})
        p.put_pixel(x, y, 9);
    p.put_pixel(201, 470, 9);  // just right of the strip: stays
    p.put_pixel(0, 469, 9);    // just above it: stays
    SweepState s{};
    draw_label(s, p, Real48{});
    EXPECT_EQ(p.framebuffer().at(200, 479), 0);
    EXPECT_EQ(p.framebuffer().at(199, 478), 0);
    EXPECT_EQ(p.framebuffer().at(150, 475), 0);
    EXPECT_EQ(p.framebuffer().at(201, 470), 9);
    EXPECT_EQ(p.framebuffer().at(0, 469), 9);
}

}  // namespace
}  // namespace pd
