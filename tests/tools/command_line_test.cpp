// sweep-render's command line as a user meets it: one help for every mode,
// whatever else is on the line, and one line with exit status 2 for an
// unknown option or one of the other kind.

#include "child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pd {
namespace {

// These tests run the built program as a child process and judge it by its exit status and the
// text it leaves in out and err. The first test takes the text of a lone --help as the reference,
// searches it for examples and options, and then holds other command lines to the identical text.
// The second feeds in lines with one wrong option each and compares the refusal character for
// character.
testing_support::ChildOutcome sweep_render(std::vector<std::string> arguments)
{
    // The vector is taken by value, so putting the program in front changes only this call's copy,
    // and the const case tables below can be passed in directly.
    arguments.insert(arguments.begin(), SWEEP_RENDER);
    return testing_support::run_child(arguments);
}

TEST(SweepRenderHelp, ShowsEveryModeWithAnExampleAndEveryOptionWhateverElseIsGiven)
{
    const auto help = sweep_render({"--help"});
    // This has to be an ASSERT: help.out is the yardstick for everything below, and after a failed
    // run each later mismatch would be noise.
    ASSERT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.err, "");
    // The newline and two spaces pin an example to the start of an indented line. The last entry
    // has neither, so it may match in the middle of one.
    for (const char* example : {"\n  sweep-render logwide -o", "\n  sweep-render --all ", "\n  sweep-render --preset logfine16",
                                "\n  sweep-render --region logistic --param", "\n  sweep-render --view ", " --orbit --at 3.7"})
        EXPECT_NE(help.out.find(example), std::string::npos) << example;
    // The space added to each name keeps a longer option that merely starts the same from counting
    // as a hit. In return, each option needs at least one mention in the help that a space
    // follows.
    for (const char* option : {"--output", "--key-at-poll", "--stats", "--all", "--kernel", "--version", "--view",
                               "--region", "--preset", "--param", "--start", "--size", "--iterations", "--divergence",
                               "--save-view", "--threads", "--orbit", "--at", "--json", "--overflow"})
        EXPECT_NE(help.out.find(std::string(option) + " "), std::string::npos) << option;
    // The same help from every mode, and before a missing value is missed.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             {"-h"}, {"logwide", "--help"}, {"--region", "logistic", "--help"}, {"--view", "--help"},
             {"--preset", "quadzoom", "--size", "--help"}}) {
        const auto again = sweep_render(args);
        EXPECT_EQ(again.status, 0) << args.front();
        EXPECT_EQ(again.out, help.out) << args.front();
    }
}

// The expected line leaves out the program's prefix and the final newline, which the test adds
// itself.
struct BadOption {
    const char* name;
    std::vector<std::string> args;
    const char* line;
};

TEST(SweepRenderOptions, AnUnknownOptionOrOneOfTheOtherKindGetsOneLineAndStatus2)
{
    // The refusal depends on the whole line, not just on the option. With --threads 4 quadzoom the
    // option comes before the program's name, yet the advice must name quadzoom and its quadratic
    // map, where logwide gets logistic.
    const BadOption cases[] = {
        {"misspelt_view_option",
         {"--region", "logistic", "--param", "3.4:4", "--start", "0:1", "--size", "800x600", "--regoin"},
         "unknown option --regoin; did you mean --region? (see --help)"},
        {"misspelt_before_the_mode", {"--regoin", "logistic", "--param", "3.4:4"},
         "unknown option --regoin; did you mean --region? (see --help)"},
        {"misspelt_program_option", {"logwide", "--sats"}, "unknown option --sats; did you mean --stats? (see --help)"},
        {"nothing_near", {"logwide", "--colour", "3"}, "unknown option --colour (see --help)"},
        {"view_option_to_a_program", {"logwide", "--size", "1920x1080"},
         "--size belongs to views, not to a program's picture: use --preset logwide for its picture as a view, or "
         "--region logistic --param A:B --start C:D --size ... for a region of its map (see --help)"},
        {"view_option_of_a_quadratic_program", {"--threads", "4", "quadzoom"},
         "--threads belongs to views, not to a program's picture: use --preset quadzoom for its picture as a view, "
         "or --region quadratic --param A:B --start C:D --threads ... for a region of its map (see --help)"},
        {"program_option_to_a_view", {"--preset", "logwide", "--key-at-poll", "5"},
         "--key-at-poll belongs to a program's picture (sweep-render PROGRAM --key-at-poll ...), not to views; see "
         "--help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = sweep_render(c.args);
        EXPECT_EQ(run.status, 2);
        // Full equality, not a search, is what proves there is exactly one line: a second message
        // or a usage text after it would fail here.
        EXPECT_EQ(run.err, std::string("sweep-render: ") + c.line + "\n");
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace pd
