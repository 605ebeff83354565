// real48-calc run as a user runs it: a batch file with every operation and
// several kinds of malformed line, single requests, and the exit statuses.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

struct CalcRun {
    std::string out;
    int status;
};

// Runs the tool with `arguments` through the shell, standard input from
// `input` written to a temporary file.
CalcRun run_calc(const std::string& arguments, const std::string& input = "")
{
    char path[] = "/tmp/real48_calc_test_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    std::ofstream(path, std::ios::binary) << input;
    const std::string command = std::string("'") + REAL48_CALC + "' " + arguments + " < " + path + " 2>/dev/null";
    CalcRun run {"", -1};
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, got);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::remove(path);
    return run;
}

TEST(Real48Calc, BatchAnswersEveryOperationLineByLine)
{
    const std::string input =
        "add 0081 0000 0000 0081 0000 0000\n"
        "sub 0081 0000 0000 8178 0000 0000\n"
        "mul 0083 0000 A000 717B 0A3D 23D7\n"
        "div 0081 0000 0000 0081 0000 6000\n"
        "cmp 0081 0000 8000 0000 0000 0000\n"
        "cmp 0E82 0000 0000 0082 0000 0000\n"
        "cmp 1200 0034 0000 0 0 0\n"
        "round 0082 0000 A000\n"
        "round 00A0 0000 8000\n"
        "add FFFF FFFF 7FFF FFFF FFFF 7FFF\n"
        "div 0081 0000 0000 0000 0000 0000\n"
        "round 009F FFFF 7FFF\n"
        "  mul\t81 0 0   82 0 0  \r\n"
        "\n"
        "# a comment\n"
        "add cd7d cccc cccc 0 0 0";  // no final line feed
    const CalcRun run = run_calc("--batch", input);
    EXPECT_EQ(run.out,
              "0082 0000 0000\n"
              "0080 0000 7F80\n"
              "CD7D CCCC CCCC\n"
              "4980 2492 1249\n"
              "less\n"
              "greater\n"
              "equal\n"
              "-3\n"
              "-2147483648\n"
              "error 205\n"
              "error 200\n"
              "error 207\n"
              "0082 0000 0000\n"
              "\n"
              "\n"
              "CD7D CCCC CCCC\n");
    EXPECT_EQ(run.status, 0);
}

TEST(Real48Calc, MalformedLinesAreReportedInPlaceAndTheRunGoesOn)
{
    const std::string input =
        "pow 0081 0000 0000 0081 0000 0000\n"
        "add 0081 0000 0000\n"
        "round 0081 0000 0000 0081 0000 0000\n"
        "mul 0081 0000 00000 0081 0000 0000\n"
        "mul 0081 0000 00G0 0081 0000 0000\n"
        "add 1 2 3 4 5 6 7 8 9\n"
        "ADD 0081 0000 0000 0081 0000 0000\n"
        "round\n"
        "add 0081 0000 0000 0081 0000 0000\n";
    const CalcRun run = run_calc("--batch", input);
    EXPECT_EQ(run.out,
              "bad input: unknown operation 'pow' (add, sub, mul, div, cmp, round)\n"
              "bad input: add takes 6 words, got 3\n"
              "bad input: round takes 3 words, got 6\n"
              "bad input: word '00000' is not 1 to 4 hexadecimal digits\n"
              "bad input: word '00G0' is not 1 to 4 hexadecimal digits\n"
              "bad input: too many fields\n"
              "bad input: unknown operation 'ADD' (add, sub, mul, div, cmp, round)\n"
              "bad input: round takes 3 words, got 0\n"
              "0082 0000 0000\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Real48Calc, BinaryJunkDoesNotStopTheRun)
{
    std::string input = "add 0081 0000 0000 0081 0000 0000\n";
    input += "mul \x01\x02\xFF\x7F 0 0 0 0 0\n";
    input += std::string(100000, 'x') + "\n";
    input += "round 0081 0000 0000\n";
    const CalcRun run = run_calc("--batch", input);
    EXPECT_EQ(run.out,
              "0082 0000 0000\n"
              "bad input: word '??\xFF?' is not 1 to 4 hexadecimal digits\n"
              "bad input: unknown operation 'xxxxxxxxxxxxxxxxxxxxxxxx...' (add, sub, mul, div, cmp, round)\n"
              "1\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Real48Calc, LongBatchKeepsOneAnswerPerLine)
{
    // More than one input block and one output buffer.
    std::string input;
    std::string expected;
    for (int i = 0; i < 200000; ++i) {
        input += i % 2 == 0 ? "sub 0081 0000 0000 0081 0000 0000\n" : "mul 0082 0000 0000 0083 0000 A000\n";
        expected += i % 2 == 0 ? "0000 0000 0000\n" : "0084 0000 A000\n";
    }
    const CalcRun run = run_calc("--batch", input);
    EXPECT_TRUE(run.out == expected) << "output differs; sizes " << run.out.size() << " and " << expected.size();
    EXPECT_EQ(run.status, 0);
}

struct SingleCase {
    const char* name;
    const char* arguments;
    const char* out;
    int status;
};

void PrintTo(const SingleCase& c, std::ostream* os) { *os << c.arguments; }

const SingleCase single_cases[] = {
    {"multiply", "mul 0083 0000 A000 717B 0A3D 23D7", "CD7D CCCC CCCC (-0.10000000000002274)\n", 0},
    {"add", "add 0083 0000 A000 717B 0A3D 23D7", "C383 28F5 9F5C (-4.9800000000032014)\n", 0},
    {"subtract_to_zero", "sub 0081 0000 0000 0081 0000 0000", "0000 0000 0000 (0)\n", 0},
    {"divide", "div 0084 0000 7000 0084 0000 2000", "0081 0000 4000 (1.5)\n", 0},
    {"compare", "cmp 0082 0000 8000 0081 0000 8000", "less\n", 0},
    {"round", "round 0082 0000 2000", "3\n", 0},
    {"overflow", "mul 00C1 0000 0000 00C0 0000 0000", "error 205\n", 205},
    {"division_by_zero", "div 0081 0000 0000 0000 0000 0000", "error 200\n", 200},
    {"round_out_of_range", "round 00A1 0000 0000", "error 207\n", 207},
    {"unknown_operation", "pow 0081 0000 0000", "", 1},
    {"missing_words", "add 0081 0000 0000", "", 1},
    {"bad_word", "add 0081 0000 0000 0081 0000 xyz", "", 1},
    {"nothing", "", "", 1},
    {"batch_with_request", "--batch add 0081 0000 0000 0081 0000 0000", "", 1},
    {"unknown_option", "--frobnicate", "", 1},
};

class Real48CalcSingle : public testing::TestWithParam<SingleCase> {};

TEST_P(Real48CalcSingle, PrintsResultAndExitStatus)
{
    const auto& c = GetParam();
    const CalcRun run = run_calc(c.arguments);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Real48, Real48CalcSingle, testing::ValuesIn(single_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Real48Calc, HelpDescribesBatchModeAndExitStatus)
{
    const CalcRun run = run_calc("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("--batch"), std::string::npos);
    EXPECT_NE(run.out.find("error NNN"), std::string::npos);
    EXPECT_NE(run.out.find("Exit status"), std::string::npos);
}

}  // namespace
