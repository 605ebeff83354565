// Unknown options found before a parser sees them, and the known option
// each most likely stands for.

#include "command_line/option_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pd::options {
namespace {

// Checks the search for an unknown option, the guess at what was meant and the line that reports
// both. The tests share this one table, in which true marks an option that takes a value. That
// flag decides whether the argument after an option is skipped, and the spellings decide which
// suggestions are unique, so a new entry can change the expected results: another option beginning
// with "--pre" would leave that case with two candidates.
const std::vector<OptionName> known = {
    {"--region", true}, {"--preset", true}, {"--param", true},      {"--start", true},
    {"--size", true},   {"--stats", false}, {"--iterations", true}, {"--threads", true},
    {"-o", true},       {"--output", true}, {"-h", false},          {"--help", false},
};

struct UnknownCase {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> unknown;
};

TEST(FirstUnknownOption, NamesTheFirstArgumentWrittenAsAnOptionThatIsNone)
{
    // The value after "-o" is skipped even when it starts with dashes, while "--stats" takes none,
    // so the "--frob" behind it is examined. In "negative_numbers_are_values" the "-5:7.8" belongs
    // to "--param", but "-1" follows no option and must pass by its own look. An unknown name is
    // reported without its glued value: "--sise=8x8" gives "--sise".
    const UnknownCase cases[] = {
        {"all_known", {"--region", "logistic", "--stats", "-o", "x.png"}, std::nullopt},
        {"misspelt", {"--region", "logistic", "--parma", "1:2"}, "--parma"},
        {"glued_value_kept_apart", {"--sise=8x8"}, "--sise"},
        {"known_with_glued_value", {"--size=8x8", "--stats"}, std::nullopt},
        {"value_that_looks_like_an_option", {"-o", "--strange.png", "--stats"}, std::nullopt},
        {"flag_takes_no_value", {"--stats", "--frob"}, "--frob"},
        {"negative_numbers_are_values", {"--param", "-5:7.8", "-1"}, std::nullopt},
        {"short_option", {"logwide", "-x"}, "-x"},
        {"first_of_two", {"--aa", "--bb"}, "--aa"},
        {"after_a_double_dash", {"--", "--frob"}, std::nullopt},
        {"dashes_only", {"---"}, "---"},
        {"positionals", {"logwide", "x"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first_unknown_option(c.args, known), c.unknown);
    }
}

struct NearestCase {
    const char* option;
    std::optional<std::string> nearest;
};

TEST(NearestOption, SuggestsASlipOfTheKeyboardAndNothingFarther)
{
    // Two rules are at work: a small slip, and a beginning that fits one option only. "--iter"
    // lacks six letters of "--iterations", far more than a slip, and is found by the second rule;
    // "--s" begins --start, --size and --stats, so nothing is suggested.
    const NearestCase cases[] = {
        {"--regoin", "--region"},                                                           // swapped neighbours
        {"--regio", "--region"},                                                            // a letter missing
        {"--regionn", "--region"},                                                          // one too many
        {"--sats", "--stats"},     {"--szie", "--size"},       {"--iter", "--iterations"},  // the only option it begins
        {"--pre", "--preset"},                                  // begun, though --param is as near
        {"--s", std::nullopt},                                  // begins several
        {"--threds", "--threads"}, {"--colour", std::nullopt},  // nothing near
        {"-x", std::nullopt},                                   // one letter is near every other
        {"--", std::nullopt},      {"---", std::nullopt},       // dashes only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(nearest_option(c.option, known), c.nearest);
    }
}

TEST(UnknownOptionLine, QuotesTheOptionAsInputAndAddsTheSuggestion)
{
    EXPECT_EQ(unknown_option_line("--regoin", known), "unknown option --regoin; did you mean --region? (see --help)");
    // Without a near option the whole "did you mean" part is left out, not printed empty.
    EXPECT_EQ(unknown_option_line("--colour", known), "unknown option --colour (see --help)");
    // The escape byte comes out as the four characters \x1B, so a terminal showing the line does
    // not act on the sequence.
    EXPECT_EQ(unknown_option_line("--a\x1b[2J", known), "unknown option --a\\x1B[2J (see --help)");
}

}  // namespace
}  // namespace pd::options
