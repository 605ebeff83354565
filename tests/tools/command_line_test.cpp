// sweep-render's command line as a user meets it: one help for every mode,
// whatever else is on the line, and one line with exit status 2 for an
// unknown option or one of the other kind.

#include "child_process.h"
#include "test_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tbb/info.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pd {
namespace {

// Arguments are given without the program itself, which is put in front of them here. The vector
// is taken by value, so that insertion never reaches the caller's list.
testing_support::ChildOutcome sweep_render(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), SWEEP_RENDER);
    return testing_support::run_child(arguments);
}

// The same for a tool chosen by the caller, with room for options to the child. ExplorerStart uses
// them to feed standard input; elsewhere the default stands.
testing_support::ChildOutcome run_tool(const char* tool, std::vector<std::string> arguments,
                                       const testing_support::ChildOptions& options = {})
{
    arguments.insert(arguments.begin(), tool);
    return testing_support::run_child(arguments, options);
}

// Reads the file in binary mode, so pictures compare byte for byte. A file that cannot be opened
// gives an empty string and no error, so comparing two files means something only once the runs
// that wrote them are known to have succeeded.
std::string contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SweepRenderHelp, ShowsEveryModeWithAnExampleAndEveryOptionWhateverElseIsGiven)
{
    // This first help text is the reference: the runs further down must repeat it exactly.
    const auto help = sweep_render({"--help"});
    ASSERT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.err, "");
    // The newline and two spaces tie an example to the start of an indented line, so the same
    // words inside a sentence would not count. The piece with --orbit has no newline because it
    // follows a file name in the middle of its line.
    for (const char* example :
         {"\n  sweep-render logwide -o", "\n  sweep-render --all ", "\n  sweep-render --preset logfine16",
          "\n  sweep-render --region logistic --param", "\n  sweep-render --view ", " --orbit --at 3.7"})
        EXPECT_NE(help.out.find(example), std::string::npos) << example;
    // The space added to each name demands the whole option: a longer option that merely begins
    // with the same letters does not match, nor does a name followed directly by a comma or a line
    // end.
    for (const char* option :
         {"--output",    "--key-at-poll", "--stats", "--all",   "--kernel", "--version",    "--view",
          "--region",    "--preset",      "--param", "--start", "--size",   "--iterations", "--divergence",
          "--save-view", "--threads",     "--orbit", "--at",    "--json",   "--overflow"})
        EXPECT_NE(help.out.find(std::string(option) + " "), std::string::npos) << option;
    // The same help from every mode, and before a missing value is missed.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-h"},
                                               {"logwide", "--help"},
                                               {"--region", "logistic", "--help"},
                                               {"--view", "--help"},
                                               {"--preset", "quadzoom", "--size", "--help"}}) {
        // In the cases ending in --view --help and --size --help the option before lacks its
        // value. The help must still come, with status 0, and --help must not be swallowed as that
        // value.
        const auto again = sweep_render(args);
        EXPECT_EQ(again.status, 0) << args.front();
        EXPECT_EQ(again.out, help.out) << args.front();
    }
}

// One refused command line. The expected line leaves out the "sweep-render: " in front and the
// newline at the end, which the loop adds.
struct BadOption {
    const char* name;
    std::vector<std::string> args;
    const char* line;
};

TEST(SweepRenderOptions, AnUnknownOptionOrOneOfTheOtherKindGetsOneLineAndStatus2)
{
    // The misspelling --regoin stands once after a complete region and once where the mode itself
    // should be, and gets the same answer. The view options are tried after and before the
    // program's name, and the suggested command must follow the program: logwide leads to --region
    // logistic, quadzoom to --region quadratic, each repeating the option that was given.
    const BadOption cases[] = {
        {"misspelt_view_option",
         {"--region", "logistic", "--param", "3.4:4", "--start", "0:1", "--size", "800x600", "--regoin"},
         "unknown option --regoin; did you mean --region? (see --help)"},
        {"misspelt_before_the_mode",
         {"--regoin", "logistic", "--param", "3.4:4"},
         "unknown option --regoin; did you mean --region? (see --help)"},
        {"misspelt_program_option", {"logwide", "--sats"}, "unknown option --sats; did you mean --stats? (see --help)"},
        {"nothing_near", {"logwide", "--colour", "3"}, "unknown option --colour (see --help)"},
        {"view_option_to_a_program",
         {"logwide", "--size", "1920x1080"},
         "--size belongs to views, not to a program's picture: use --preset logwide for its picture as a view, or "
         "--region logistic --param A:B --start C:D --size ... for a region of its map (see --help)"},
        {"view_option_of_a_quadratic_program",
         {"--threads", "4", "quadzoom"},
         "--threads belongs to views, not to a program's picture: use --preset quadzoom for its picture as a view, "
         "or --region quadratic --param A:B --start C:D --threads ... for a region of its map (see --help)"},
        {"program_option_to_a_view",
         {"--preset", "logwide", "--key-at-poll", "5"},
         "--key-at-poll belongs to a program's picture (sweep-render PROGRAM --key-at-poll ...), not to views; see "
         "--help"},
    };
    for (const auto& c : cases) {
        // The loop runs many cases through the same checks, so the trace is what tells a reader of
        // a failure which case it was.
        SCOPED_TRACE(c.name);
        const auto run = sweep_render(c.args);
        EXPECT_EQ(run.status, 2);
        // The whole of standard error is compared, so a second line or a usage text after the
        // message fails as well.
        EXPECT_EQ(run.err, std::string("sweep-render: ") + c.line + "\n");
        EXPECT_EQ(run.out, "");
    }
}

// Each test starts with an empty folder of its own, so names such as a.png and v.json can be used
// again from test to test without one seeing another's files.
class ToolOutputs : public testing_support::TestFolder {
protected:
    // Gives the path as text, ready to be an argument or part of an expected message. It creates
    // nothing, and the file need not exist.
    std::string file(const char* name) const { return (folder() / name).string(); }
};

// A complete region that lacks only an output, small so that the many runs stay quick. Tests add
// to a copy of it through with().
const std::vector<std::string> small_region{"--region", "logistic", "--param", "3.4:4",
                                            "--start",  "0:1",      "--size",  "64x48"};

// Appends to a copy and returns it, so small_region stays as it is. For example,
// with(small_region, {"-o", "-"}) gives its 8 arguments followed by 2 more.
std::vector<std::string> with(std::vector<std::string> args, std::initializer_list<std::string> more)
{
    args.insert(args.end(), more);
    return args;
}

// "-" is standard output for every output of every mode: the same bytes as
// the file of that name would hold, and no file named "-".
TEST_F(ToolOutputs, ADashIsStandardOutputInEveryMode)
{
    // The view_picture case below reads this file, so the test stops here if it cannot be written.
    ASSERT_EQ(sweep_render(with(small_region, {"--save-view", file("v.json")})).status, 0);
    // Two command lines that differ in nothing but where the output goes, so their bytes can be
    // compared directly.
    struct Case {
        const char* name;
        std::vector<std::string> to_file, to_output;
    };
    const Case cases[] = {
        {"region_picture", with(small_region, {"-o", file("a.png")}), with(small_region, {"-o", "-"})},
        {"view_picture", {"--view", file("v.json"), "-o", file("a.png")}, {"--view", file("v.json"), "-o", "-"}},
        {"preset_picture", {"--preset", "logwide", "-o", file("a.png")}, {"--preset", "logwide", "-o", "-"}},
        {"saved_view", with(small_region, {"--save-view", file("a.png")}), with(small_region, {"--save-view", "-"})},
        {"program_picture", {"logwide", "-o", file("a.png")}, {"logwide", "-o", "-"}},
    };
    // Where a file would turn up if the dash were taken for a relative path. This counts on the
    // child running in the test's own working directory, and on no such file being there
    // beforehand.
    const auto dash = std::filesystem::current_path() / "-";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share a.png. Without this removal, a run that wrote nothing could be compared
        // with the file the case before it left behind.
        std::filesystem::remove(file("a.png"));
        const auto written = sweep_render(c.to_file);
        ASSERT_EQ(written.status, 0) << written.err;
        const auto shown = sweep_render(c.to_output);
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(shown.err, "");
        // The saved_view case puts a view, not a picture, into a.png; the name does not matter,
        // since the bytes are compared and not decoded.
        EXPECT_EQ(shown.out, contents(file("a.png")));
        EXPECT_FALSE(std::filesystem::exists(dash));
    }
    // Each dash is allowed alone, but the two together would mix a picture and a view in one
    // stream, so they are refused with nothing written to it.
    const auto both = sweep_render(with(small_region, {"-o", "-", "--save-view", "-"}));
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err,
              "sweep-render: -o - and --save-view - would both write to standard output; give one of them "
              "a file\n");
    EXPECT_EQ(both.out, "");
}

// Two outputs (or an output and the view file read) in one file are refused
// before anything is computed or written, under any spelling of the path.
TEST_F(ToolOutputs, OneFileForTwoOutputsIsRefused)
{
    ASSERT_EQ(sweep_render(with(small_region, {"--save-view", file("v.json")})).status, 0);
    // Kept to show after each refusal that the view file still holds what it held before.
    const std::string v = contents(file("v.json"));
    std::filesystem::create_symlink(file("same.png"), file("link.png"));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string line;
    };
    const std::string same = file("same.png");
    // Joining paths does not tidy them, so the "." stays in the text: the string differs from same
    // while naming the same file. The message must show it as it was typed.
    const std::string dotted = (folder() / "." / "same.png").string();
    const Case cases[] = {
        {"same_path", with(small_region, {"-o", same, "--save-view", same}),
         "-o " + same + " and --save-view " + same + " name the same file; give each its own"},
        {"spelt_otherwise", with(small_region, {"-o", same, "--save-view", dotted}),
         "-o " + same + " and --save-view " + dotted + " name the same file; give each its own"},
        {"picture_over_its_view",
         {"--view", file("v.json"), "-o", file("v.json")},
         "--view " + file("v.json") + " and -o " + file("v.json") + " name the same file; give each its own"},
        {"stats_and_picture_on_standard_output", with(small_region, {"-o", "-", "--stats"}),
         "-o - and --stats would both write to standard output; give -o FILE with --stats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = sweep_render(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "sweep-render: " + c.line + "\n");
        EXPECT_EQ(run.out, "");
        // No case may leave the picture behind, not even an empty file, so the refusal has to come
        // before an output is opened.
        EXPECT_FALSE(std::filesystem::exists(same));
        // This matters most for picture_over_its_view, where opening the output would already have
        // destroyed the view being read.
        EXPECT_EQ(contents(file("v.json")), v);
    }
}

// A view saved where overflowed orbits were marked draws again as saved; a
// file without the field keeps its meaning: the render stops at the first.
TEST_F(ToolOutputs, AViewFileDrawsWithTheOverflowHandlingItRecords)
{
    // Parameters this large carry the orbits out of Real48's range, which the run without
    // --overflow further down confirms by stopping with that message.
    const std::vector<std::string> overflowing{"--region", "quadratic", "--param", "1e30:2e30",    "--start",
                                               "0:1",      "--size",    "8x8",     "--divergence", "off"};
    // One run writes both the view and the picture, so the picture is the reference for what that
    // view has to draw.
    const auto saved = sweep_render(
        with(overflowing, {"--overflow", "mark", "--save-view", file("mark.json"), "-o", file("marked.png")}));
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(nlohmann::json::parse(contents(file("mark.json")))["overflow"], "mark");
    // No --overflow is given here, so the marking can come only from the file.
    const auto again = sweep_render({"--view", file("mark.json"), "-o", file("again.png")});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(contents(file("again.png")), contents(file("marked.png")));

    // Removing the one field turns the saved view into a file that says nothing about overflow,
    // with the rest unchanged.
    auto old = nlohmann::json::parse(contents(file("mark.json")));
    old.erase("overflow");
    // The stream is a temporary, closed at the end of this statement. The text is therefore
    // written out before the next run reads the file; a named stream would have to be closed
    // first.
    std::ofstream(file("old.json")) << old.dump(2);
    const auto stopped = sweep_render({"--view", file("old.json"), "-o", file("old.png")});
    EXPECT_EQ(stopped.status, 2);
    // Only the beginning is fixed, so what follows on the line may change without breaking this
    // test.
    EXPECT_TRUE(stopped.err.starts_with("sweep-render: the orbit overflows Real48")) << stopped.err;
    // The command line supplies what the file lacks, and the picture must then equal the one drawn
    // when marking was first asked for.
    const auto marked = sweep_render({"--view", file("old.json"), "--overflow", "mark", "-o", file("old.png")});
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(contents(file("old.png")), contents(file("marked.png")));
}

// Whole numbers are decimal: a leading zero is no octal, 0x no hex.
TEST_F(ToolOutputs, EveryIntegerOptionReadsDecimalOnly)
{
    ASSERT_EQ(sweep_render(with(small_region, {"--iterations", "10", "-o", file("ten.png")})).status, 0);
    // Read as octal, 010 would be 8, which also lies in the allowed range of 2 to 20. The status
    // alone could not show the mistake, so the picture is compared with that of 10 iterations.
    for (const char* ten : {"010", "0010"}) {
        const auto run = sweep_render(with(small_region, {"--iterations", ten, "-o", file("a.png")}));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(contents(file("a.png")), contents(file("ten.png"))) << ten;
    }
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        std::string line;
    };
    // The hexadecimal values would be in range if they were converted: 0x14 is 20, 0x10 is 16 and
    // 0x3 is 3. They are thus refused for how they are written, not for their size. An empty value
    // is shown as '' so that the message does not seem to have a gap.
    const Case cases[] = {
        {SWEEP_RENDER, with(small_region, {"--iterations", "0x14"}),
         "sweep-render: --iterations 0x14: expected a whole number from 2 to 20"},
        {SWEEP_RENDER, with(small_region, {"--iterations", ""}),
         "sweep-render: --iterations '': expected a whole number from 2 to 20"},
        {SWEEP_RENDER, with(small_region, {"--iterations", "-8"}),
         "sweep-render: --iterations -8: expected a whole number from 2 to 20"},
        {SWEEP_RENDER, with(small_region, {"--threads", "0x10"}),
         "sweep-render: --threads 0x10: expected a whole number from 1 to 1024"},
        {SWEEP_RENDER, with(small_region, {"--threads", "0"}),
         "sweep-render: --threads 0: expected a whole number from 1 to 1024"},
        {SWEEP_RENDER, with(small_region, {"--divergence", "0x3"}),
         "sweep-render: --divergence 0x3: expected a colour 0..15 or off"},
#ifdef PERIOD_EXPLORER
        {PERIOD_EXPLORER,
         {"--threads", "0x10"},
         "period-explorer: --threads '0x10': expected a whole number from 1 to 1024"},
        {PERIOD_EXPLORER,
         {"--region", "logistic", "--param", "2:3", "--start", "0:1", "--iterations", "010x"},
         "period-explorer: --iterations '010x': expected a whole number from 2 to 20"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The tool is a C string, so it is made a std::string to compare the text and not the
        // pointers. Only sweep-render's cases get an -o, with a path in the test's folder.
        const bool renders = std::string(c.tool) == SWEEP_RENDER;
        const auto run = run_tool(c.tool, renders ? with(c.args, {"-o", file("a.png")}) : c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.line + "\n");
    }
}

// More threads than can run are cut to those that can, with one line of the
// tool's own, and the figures give the count that ran.
TEST_F(ToolOutputs, ThreadsBeyondTheProcessorsRunAsManyAsThereAre)
{
    // The expected count is asked of TBB at run time, as it differs between machines. The test
    // relies on it being below 1024, the number requested next.
    const int available = tbb::info::default_concurrency();
    const auto run = sweep_render(with(small_region, {"--threads", "1024", "--stats", "-o", file("a.png")}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "sweep-render: --threads 1024: this process can run " + std::to_string(available)
                  + " at once, so it renders on " + std::to_string(available) + "\n");
    // The figures go to standard output and the notice to standard error, so the output can be
    // parsed whole as JSON.
    EXPECT_EQ(nlohmann::json::parse(run.out)["threads"], available);
    // One thread can always be had, so this run must say nothing. It also gives a picture to set
    // against the one drawn on many threads: the thread count must not change a byte.
    const auto one = sweep_render(with(small_region, {"--threads", "1", "--stats", "-o", file("b.png")}));
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(nlohmann::json::parse(one.out)["threads"], 1);
    EXPECT_EQ(contents(file("a.png")), contents(file("b.png")));
}

// A forgotten --region is named as such; a view's or preset's picture takes
// other iterations, divergence test, overflow handling and (a region's) size,
// so that the line the tool suggests for a program runs.
TEST_F(ToolOutputs, ViewsAndPresetsTakeTheOrbitOptionsThatTheToolSuggests)
{
    // The options describe a region but the mode is missing. The answer names the option's owner
    // and the --region to add, rather than calling --param unknown.
    const auto forgotten
        = sweep_render({"--param", "3.4:4", "--start", "0:1", "--size", "640x480", "-o", file("a.png")});
    EXPECT_EQ(forgotten.status, 2);
    EXPECT_EQ(forgotten.err,
              "sweep-render: --param is a region's: give it with --region logistic or --region "
              "quadratic (see --help)\n");
    // Asking a program's picture for other iterations is refused with advice to use --preset; the
    // runs after this one follow that advice.
    const auto suggested = sweep_render({"logwide", "--iterations", "16"});
    EXPECT_EQ(suggested.status, 2);
    EXPECT_NE(suggested.err.find("use --preset logwide for its picture as a view"), std::string::npos);

    ASSERT_EQ(sweep_render({"--preset", "logwide", "-o", file("eight.png")}).status, 0);
    const auto sixteen = sweep_render({"--preset", "logwide", "--iterations", "16", "-o", file("sixteen.png")});
    ASSERT_EQ(sixteen.status, 0) << sixteen.err;
    // Success alone would not show that --iterations was heeded, so the picture has to differ from
    // the preset's own.
    EXPECT_NE(contents(file("sixteen.png")), contents(file("eight.png")));

    // The preset's view file takes the same, and draws the same picture.
    ASSERT_EQ(sweep_render({"--preset", "logwide", "--save-view", file("logwide.json")}).status, 0);
    // The view was saved without --iterations, so 16 comes from this command line and overrides
    // what the view would otherwise use.
    const auto file_sixteen = sweep_render({"--view", file("logwide.json"), "--iterations", "16", "-o", file("f.png")});
    ASSERT_EQ(file_sixteen.status, 0) << file_sixteen.err;
    EXPECT_EQ(contents(file("f.png")), contents(file("sixteen.png")));

    // A preset at another size is its program's region at that size.
    const auto resized = sweep_render(
        {"--preset", "logwide", "--size", "128x96", "--divergence", "off", "--overflow", "mark", "-o", file("p.png")});
    ASSERT_EQ(resized.status, 0) << resized.err;
    // The ranges are joined to their options with = because they begin with a minus sign and could
    // be taken for options. Size, divergence and overflow are the same as in the preset's run, so
    // equal pictures show that the preset stands for exactly these ranges.
    const auto region = sweep_render({"--region", "logistic", "--param=-5:7.8", "--start=-1:2", "--size", "128x96",
                                      "--divergence", "off", "--overflow", "mark", "-o", file("r.png")});
    ASSERT_EQ(region.status, 0) << region.err;
    EXPECT_EQ(contents(file("p.png")), contents(file("r.png")));
}

// The option library's notation and messages never reach a user: each
// tool's help and refusals are its own lines.
TEST(ToolWords, HelpAndMessagesAreTheToolsOwn)
{
    // A vector and not an array, because period-explorer joins the list only in builds that define
    // it.
    std::vector<const char*> tools{SWEEP_RENDER, REAL48_CALC};
#ifdef PERIOD_EXPLORER
    tools.push_back(PERIOD_EXPLORER);
#endif
    for (const char* tool : tools) {
        const auto help = run_tool(tool, {"--help"});
        EXPECT_EQ(help.status, 0) << tool;
        // These are looked for anywhere in the text, with case counting, even inside a word: a
        // help that said PRINT in capitals would fail because of its INT.
        for (const char* notation :
             {"TEXT", "INT", "Excludes", "Needs", "in [", "Print this help", "Display program", "REQUIRED", ":{"})
            EXPECT_EQ(help.out.find(notation), std::string::npos) << tool << ": " << notation;
    }
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        const char* line;
    };
    // Each line is the complete message with the tool's name, since the cases run different tools.
    // For -o without a value the message gives both spellings of the option, though only the short
    // one was typed.
    const Case cases[] = {
        {SWEEP_RENDER, with(small_region, {"--threads", "4", "--threads", "8"}),
         "sweep-render: --threads is given twice; give it once (see --help)"},
        {SWEEP_RENDER,
         {"logwide", "quadwide"},
         "sweep-render: give one PROGRAM (logwide, logzoom, quadwide, quadzoom, logfine8, logfine16), or --all DIR "
         "(see --help)"},
        {SWEEP_RENDER, {"logwide", "-o"}, "sweep-render: -o/--output needs a value (see --help)"},
        {SWEEP_RENDER, {"logwide", "--stats=yes"}, "sweep-render: --stats takes no value (see --help)"},
        {SWEEP_RENDER, with(small_region, {"--orbit"}),
         "sweep-render: --orbit needs --at PARAM:START, the place whose grid point it prints"},
        {SWEEP_RENDER, with(small_region, {"--json"}),
         "sweep-render: --json goes with --orbit; a picture's figures are "
         "--stats"},
        {SWEEP_RENDER,
         {"--view", "v.json", "--preset", "logwide"},
         "sweep-render: give one of --view FILE, --region MAP and --preset PROGRAM"},
        {SWEEP_RENDER,
         {"--region", "cubic", "--param", "1:2", "--start", "0:1", "--size", "8x8"},
         "sweep-render: --region cubic: expected logistic or quadratic"},
        {REAL48_CALC, {"--batch", "--batch"}, "real48-calc: --batch is given twice; give it once (see --help)"},
#ifdef PERIOD_EXPLORER
        {PERIOD_EXPLORER, {"logwide", "quadwide"}, "period-explorer: unexpected argument quadwide (see --help)"},
        {PERIOD_EXPLORER, {"--size"}, "period-explorer: --size needs a value (see --help)"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto run = run_tool(c.tool, c.args);
        // Unlike the tests above, this one asks only for failure and does not fix the status; the
        // wording is what counts here.
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.err, std::string(c.line) + "\n");
        EXPECT_EQ(run.out, "");
    }
}

#ifdef PERIOD_EXPLORER
// period-explorer's start as sweep-render's: a file that is not there, a
// preset mistyped, standard input, or a region of either map.
TEST(ExplorerStart, IsAPresetAViewFileStandardInputOrARegion)
{
    // The input is what the child reads from standard input, which matters only to the case whose
    // argument is a dash. The line again leaves out the tool's name and the newline.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        const char* line;
    };
    // The two missing files differ in one thing: logwid is close to a preset and gets a
    // suggestion, while /nonexistent.json is not. The input [] is valid JSON of the wrong kind, so
    // it passes the parser and is refused for being an array. The range 3:2 is refused because its
    // end lies below its start, not for how it is written.
    const Case cases[] = {
        {"no_such_file",
         {"/nonexistent.json"},
         "",
         "/nonexistent.json: no such file, and no preset (logwide, logzoom, quadwide, quadzoom, logfine8, logfine16)"},
        {"mistyped_preset",
         {"logwid"},
         "",
         "logwid: no such file, and no preset (logwide, logzoom, quadwide, quadzoom, logfine8, logfine16); did you "
         "mean logwide?"},
        {"standard_input", {"-"}, "[]", "standard input: a view is a JSON object, not array"},
        {"region",
         {"--region", "logistic", "--param", "3:2", "--start=-1:2"},
         "",
         "param range 3 (0082 0000 4000) .. 2 (0082 0000 0000) is empty: its end must lie above its start"},
        {"region_without_map",
         {"--param=-5:7.8", "--start", "0:1"},
         "",
         "--param goes with --region logistic|quadratic (see --help)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ChildOptions options;
        options.input = c.input;
        const auto run = run_tool(PERIOD_EXPLORER, c.args, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string("period-explorer: ") + c.line + "\n");
    }
}

// The help says what size a window's diagram takes when none is asked for:
// the largest that fits (fit_diagram), a whole multiple only for a preset's
// own picture from a view file.
TEST(ExplorerHelp, SaysTheDefaultSizeTheWindowTakes)
{
    const auto help = run_tool(PERIOD_EXPLORER, {"--help"});
    ASSERT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("default: the largest that fits the desktop"), std::string::npos) << help.out;
    // The wording for the whole multiple may appear in the help, but not as the general default,
    // so the search includes the word "default:" in front of it.
    EXPECT_EQ(help.out.find("default: the largest whole multiple"), std::string::npos) << help.out;
}
#endif

}  // namespace
}  // namespace pd
