// real48-calc run as a user runs it: a batch file with every operation and
// several kinds of malformed line, single requests, and the exit statuses.

#include "child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using pd::testing_support::ChildOptions;
using pd::testing_support::ChildOutcome;

// Runs the tool with `arguments`, standard input read from a file that
// holds `input`.
ChildOutcome run_calc(std::vector<std::string> arguments, const std::string& input = "", ChildOptions options = {})
{
    // The path of the tool goes first, as the program to run. The vector was taken by value, so
    // the caller's list stays as it was.
    arguments.insert(arguments.begin(), REAL48_CALC);
    // This replaces any input already held in the options, so callers use those for the output
    // settings only.
    options.input = input;
    return pd::testing_support::run_child(arguments, options);
}

TEST(Real48Calc, BatchAnswersEveryOperationLineByLine)
{
    // A number is three hexadecimal words, lowest first. The low byte of the first is the exponent
    // with bias 129 and the top bit of the third is the sign, so 0081 0000 0000 is 1 and 0082 0000
    // A000 is -1.25 times 2, or -2.5, which rounds away from zero to -3. An exponent byte of 0
    // means zero whatever the other bits say, hence the equal for 1200 0034 0000. 009F FFFF 7FFF
    // is 2147483647.5, which rounds to 2147483648 and no longer fits: error 207.
    const std::string input = "add 0081 0000 0000 0081 0000 0000\n"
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
    // Blank and comment lines each give an empty line, so the n-th answer belongs to the n-th
    // request. Tabs, repeated spaces, a CR before the line feed, short words and lower case are
    // all accepted.
    const ChildOutcome run = run_calc({"--batch"}, input);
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
    // Run-time errors such as 205 are ordinary answers in a batch and do not affect the status.
    EXPECT_EQ(run.status, 0);
}

TEST(Real48Calc, BatchTakesDecimalsAndAnswersFromAndTo)
{
    // Each decimal is read into the nearest Real48 first. 1e-39 is less than half the smallest
    // nonzero value, about 2.9e-39, so it becomes zero and compares equal to 0. For 1.5e-11 the
    // exact form shows the stored value, which differs slightly from what was typed.
    const ChildOutcome run = run_calc({"--batch"},
                                      "mul 1.5 2\n"
                                      "add 0.1 0.2\n"
                                      "from 2.5\n"
                                      "to 0082 0000 2000\n"
                                      "to 1.5e-11\n"
                                      "cmp 1e-39 0\n"
                                      "mul 1.5 x\n");
    EXPECT_EQ(run.out,
              "0082 0000 4000\n"
              "9A7F 9999 1999\n"
              "0082 0000 2000 2.5000000000E+00\n"
              "exact 2.5 shortest 2.5\n"
              "exact 0.000000000014999999999990539021992030921381910957279615104198455810546875 shortest 1.5e-11\n"
              "equal\n"
              "bad input: decimal 'x': 'x' is not a decimal number\n");
    // One malformed line is enough for status 1, although the other six were answered.
    EXPECT_EQ(run.status, 1);
}

TEST(Real48Calc, MalformedLinesAreReportedInPlaceAndTheRunGoesOn)
{
    // The lines go wrong in different ways: operation name, number of fields, and word format.
    // Leading zeros do not excuse a fifth digit, and operation names are case-sensitive. The last
    // line is valid, to show that the run reaches it after ten refusals.
    const std::string input = "pow 0081 0000 0000 0081 0000 0000\n"
                              "add 0081 0000 0000\n"
                              "round 0081 0000 0000 0081 0000 0000\n"
                              "mul 0081 0000 00000 0081 0000 0000\n"
                              "mul 0081 0000 00G0 0081 0000 0000\n"
                              "add 1 2 3 4 5 6 7 8 9\n"
                              "add 0081 0000 0000 0081 0000 0000 0\n"
                              "round 1 2 3 4\n"
                              "ADD 0081 0000 0000 0081 0000 0000\n"
                              "round\n"
                              "add 0081 0000 0000 0081 0000 0000\n";
    const ChildOutcome run = run_calc({"--batch"}, input);
    EXPECT_EQ(run.out,
              "bad input: unknown operation 'pow' (add, sub, mul, div, cmp, round, from, to)\n"
              "bad input: add takes 6 words, got 3\n"
              "bad input: round takes 3 words, got 6\n"
              "bad input: word '00000' is not 1 to 4 hexadecimal digits\n"
              "bad input: word '00G0' is not 1 to 4 hexadecimal digits\n"
              "bad input: add takes 6 words, got 9\n"
              "bad input: add takes 6 words, got 7\n"
              "bad input: round takes 3 words, got 4\n"
              "bad input: unknown operation 'ADD' (add, sub, mul, div, cmp, round, from, to)\n"
              "bad input: round takes 3 words, got 0\n"
              "0082 0000 0000\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Real48Calc, BinaryJunkIsQuotedAsPlainTextAndDoesNotStopTheRun)
{
    std::string input = "add 0081 0000 0000 0081 0000 0000\n";
    input += "mul \x01\x02\xFF\x7F 0 0 0 0 0\n";
    input += "mul 0081 \xC3\xA9t\xC3\xA9 0 0 0 0\n";  // UTF-8 text is quoted byte by byte too
    // A CR is dropped at the end of a line but not within one, so here it is neither a separator
    // nor ignored: it becomes part of the word and is quoted as \x0D.
    input += std::string("div 0081\r0000 0 0 0 0 0\n");
    // The length is given because the text holds a NUL: 15 characters, the NUL and the line feed
    // make 17. Without it the string would end at the NUL and lose its line feed, joining the next
    // line to this one.
    input += std::string("sub 0 0 0 0 0 0\0\n", 17);
    // 1000 bytes are within the line limit, so this is an unknown operation whose name is cut
    // short in the message. The 100000 bytes below exceed the limit and are refused for length
    // instead.
    input += std::string(1000, 'x') + "\n";
    input += std::string(100000, 'x') + "\n";
    input += "round 0081 0000 0000\n";
    const ChildOutcome run = run_calc({"--batch"}, input);
    EXPECT_EQ(run.out,
              "0082 0000 0000\n"
              "bad input: word '\\x01\\x02\\xFF\\x7F' is not 1 to 4 hexadecimal digits\n"
              "bad input: word '\\xC3\\xA9t\\xC3\\xA9' is not 1 to 4 hexadecimal digits\n"
              "bad input: word '0081\\x0D0000' is not 1 to 4 hexadecimal digits\n"
              "bad input: word '0\\x00' is not 1 to 4 hexadecimal digits\n"
              "bad input: unknown operation 'xxxxxxxxxxxxxxxxxxxxxxxx...' (add, sub, mul, div, cmp, round, from, to)\n"
              "bad input: line longer than 4096 bytes\n"
              "1\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Real48Calc, ALineLongerThan4096BytesIsRefusedUnreadAndTheRunGoesOn)
{
    const std::string request = "add 0081 0000 0000 0081 0000 0000";
    // Pads with trailing spaces, which the tool ignores, so length alone decides. The size must
    // not be below that of the request, or the unsigned subtraction would wrap around.
    const auto padded = [&](std::size_t size) { return request + std::string(size - request.size(), ' '); };
    std::string input;
    // The line feed is not counted, so 4096 is still accepted. With a CR the same line has 4097
    // bytes and is refused.
    input += padded(4096) + "\n";    // the longest line answered
    input += padded(4096) + "\r\n";  // a CR counts as a byte of its line
    input += padded(4097) + "\n";
    input += "#" + std::string(5000, ' ') + "\n";  // a comment is no exception
    // This line is 3145728 bytes long and still gets one message, not one for each part read. The
    // valid request after it shows that reading resumes at the right line.
    input += std::string(3 << 20, 'x') + "\n";     // longer than one read of the input
    input += request + "\n";
    input += std::string(5000, '0');  // a last line without a line feed
    const ChildOutcome run = run_calc({"--batch"}, input);
    EXPECT_EQ(run.out,
              "0082 0000 0000\n"
              "bad input: line longer than 4096 bytes\n"
              "bad input: line longer than 4096 bytes\n"
              "bad input: line longer than 4096 bytes\n"
              "bad input: line longer than 4096 bytes\n"
              "0082 0000 0000\n"
              "bad input: line longer than 4096 bytes\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Real48Calc, LongBatchKeepsOneAnswerPerLine)
{
    // More than one input block and one output buffer.
    std::string input;
    std::string expected;
    // Two different requests alternate, 1 - 1 giving 0 and 2 times -5 giving -10, so a lost,
    // doubled or swapped answer breaks the pattern.
    for (int i = 0; i < 200000; ++i) {
        input += i % 2 == 0 ? "sub 0081 0000 0000 0081 0000 0000\n" : "mul 0082 0000 0000 0083 0000 A000\n";
        expected += i % 2 == 0 ? "0000 0000 0000\n" : "0084 0000 A000\n";
    }
    const ChildOutcome run = run_calc({"--batch"}, input);
    // Compared as a plain condition because EXPECT_EQ would print both strings on failure, and the
    // expected one alone is 3000000 bytes.
    EXPECT_TRUE(run.out == expected) << "output differs; sizes " << run.out.size() << " and " << expected.size();
    EXPECT_EQ(run.status, 0);
}

// One command line with the complete text expected on each output stream and the exit status. The
// name also names the test, so it must be unique and a valid identifier part.
struct SingleCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* out;
    const char* err;
    int status;
};

void PrintTo(const SingleCase& c, std::ostream* os) { *os << c.name; }

const std::string ops = " (add, sub, mul, div, cmp, round, from, to)";

// A single request prints its decimal value in parentheses after the words. Run-time errors go to
// standard output as in a batch, but here their number is also the exit status; bad input goes to
// standard error with status 1. In the overflow case, 00C1 is 2 to the power 64 and 00C0 is 2 to
// the power 63. Their product would need exponent byte 127 + 129 = 256, one more than a byte
// holds, hence error 205.
const SingleCase single_cases[] = {
    {"multiply",
     {"mul", "0083", "0000", "A000", "717B", "0A3D", "23D7"},
     "CD7D CCCC CCCC (-0.10000000000002274)\n",
     "",
     0},
    {"add", {"add", "0083", "0000", "A000", "717B", "0A3D", "23D7"}, "C383 28F5 9F5C (-4.9800000000032014)\n", "", 0},
    {"subtract_to_zero", {"sub", "0081", "0000", "0000", "0081", "0000", "0000"}, "0000 0000 0000 (0)\n", "", 0},
    {"divide", {"div", "0084", "0000", "7000", "0084", "0000", "2000"}, "0081 0000 4000 (1.5)\n", "", 0},
    {"compare", {"cmp", "0082", "0000", "8000", "0081", "0000", "8000"}, "less\n", "", 0},
    {"round", {"round", "0082", "0000", "2000"}, "3\n", "", 0},
    {"overflow", {"mul", "00C1", "0000", "0000", "00C0", "0000", "0000"}, "error 205\n", "", 205},
    {"division_by_zero", {"div", "0081", "0000", "0000", "0000", "0000", "0000"}, "error 200\n", "", 200},
    {"round_out_of_range", {"round", "00A1", "0000", "0000"}, "error 207\n", "", 207},
    // Decimals wherever words go, each read into the nearest Real48; of four
    // fields the first three are words when they can be.
    {"decimals", {"mul", "1.5", "2"}, "0082 0000 4000 (3)\n", "", 0},
    {"words_then_decimal", {"add", "0081", "0000", "0000", "-0.5"}, "0080 0000 0000 (0.5)\n", "", 0},
    {"decimal_then_words", {"sub", "7.8", "0083", "0000", "A000"}, "CD84 CCCC 4CCC (12.80000000000291)\n", "", 0},
    {"decimal_cmp", {"cmp", "0.1", "CD7D", "CCCC", "4CCC"}, "equal\n", "", 0},
    {"decimal_round", {"round", "-2.5"}, "-3\n", "", 0},
    {"decimal_division_by_zero", {"div", "1", "0"}, "error 200\n", "", 200},
    {"from", {"from", "7.8"}, "9A83 9999 7999 7.8000000000E+00\n", "", 0},
    {"from_negative_tiny", {"from", "-1e-30"}, "5E1D 5FF7 A242 -1.0000000000E-30\n", "", 0},
    {"to", {"to", "CD7D", "CCCC", "4CCC"}, "exact 0.1000000000000227373675443232059478759765625 shortest 0.1\n", "", 0},
    {"to_integer", {"to", "0083", "0000", "A000"}, "exact -5 shortest -5\n", "", 0},
    {"to_zero", {"to", "0000", "1234", "8000"}, "exact 0 shortest 0\n", "", 0},
    {"from_beyond_the_range",
     {"from", "1e40"},
     "",
     "real48-calc: bad input: decimal '1e40': '1e40' is beyond the largest Real48 (about 1.7E+38)\n",
     1},
    {"from_words",
     {"from", "0081", "0000", "0000"},
     "",
     "real48-calc: bad input: from takes one decimal, got 3 fields\n",
     1},
    {"bad_decimal",
     {"mul", "1.5", "2x"},
     "",
     "real48-calc: bad input: decimal '2x': '2x' is not a decimal number\n",
     1},
    {"unknown_operation",
     {"pow", "0081", "0000", "0000"},
     "",
     "real48-calc: bad input: unknown operation 'pow' (add, sub, mul, div, cmp, round, from, to)\n",
     1},
    {"missing_words", {"add", "0081", "0000", "0000"}, "", "real48-calc: bad input: add takes 6 words, got 3\n", 1},
    {"one_word_too_many",
     {"add", "0081", "0000", "0000", "0081", "0000", "0000", "0"},
     "",
     "real48-calc: bad input: add takes 6 words, got 7\n",
     1},
    {"bad_word",
     {"add", "0081", "0000", "0000", "0081", "0000", "xyz"},
     "",
     "real48-calc: bad input: word 'xyz' is not 1 to 4 hexadecimal digits\n",
     1},
    {"bad_byte_in_a_word",
     {"round", "0081", "0\xE2\x80\xA8", "0"},
     "",
     "real48-calc: bad input: word '0\\xE2\\x80\\xA8' is not 1 to 4 hexadecimal digits\n",
     1},
    {"nothing", {}, "", "real48-calc: bad input: no operation given (see --help)\n", 1},
    {"batch_with_request",
     {"--batch", "add", "0081", "0000", "0000", "0081", "0000", "0000"},
     "",
     "real48-calc: --batch reads its requests from standard input, not the command line\n",
     1},
    {"unknown_option", {"--frob\x1b[2J"}, "", "real48-calc: unknown option --frob\\x1B[2J (see --help)\n", 1},
    {"misspelt_option",
     {"--bacth"},
     "",
     "real48-calc: unknown option --bacth; did you mean --batch? (see --help)\n",
     1},
};

class Real48CalcSingle : public testing::TestWithParam<SingleCase> { };

TEST_P(Real48CalcSingle, PrintsResultAndExitStatus)
{
    const auto& c = GetParam();
    const ChildOutcome run = run_calc(c.arguments);
    // Both streams are compared in full, so a result must leave standard error empty and a refusal
    // must print nothing on standard output.
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Real48, Real48CalcSingle, testing::ValuesIn(single_cases),
                         [](const auto& info) { return std::string(info.param.name); });

/*----------------------------------------------------------------------------
| An answer that cannot be written is a failure with its reason, in both
| modes, whatever the answer was.
*----------------------------------------------------------------------------*/
struct LostAnswer {
    const char* name;
    std::vector<std::string> arguments;
    // Stays empty for single requests, which take everything from the command line.
    std::string input;
    ChildOptions output;
    const char* err;
};

void PrintTo(const LostAnswer& c, std::ostream* os) { *os << c.name; }

// On Linux every write to this device fails with "No space left on device", which imitates a full
// disk without filling one. The closed variant makes writes fail with "Bad file descriptor"
// instead.
const ChildOptions full_output{.input = "", .output_path = "/dev/full", .close_output = false};
const ChildOptions closed_output{.input = "", .output_path = "", .close_output = true};
const std::string one_line = "add 0081 0000 0000 0081 0000 0000\n";

// The division by zero would normally end with status 200. When its answer cannot be written, the
// write failure takes precedence and the status is 1 like the rest.
const LostAnswer lost_answers[] = {
    {"result_to_a_full_disk",
     {"add", "0081", "0000", "0000", "0081", "0000", "0000"},
     "",
     full_output,
     "real48-calc: cannot write standard output: No space left on device\n"},
    {"run_time_error_to_a_full_disk",
     {"div", "0081", "0000", "0000", "0000", "0000", "0000"},
     "",
     full_output,
     "real48-calc: cannot write standard output: No space left on device\n"},
    {"result_to_a_closed_output",
     {"round", "0081", "0000", "0000"},
     "",
     closed_output,
     "real48-calc: cannot write standard output: Bad file descriptor\n"},
    {"batch_to_a_full_disk",
     {"--batch"},
     one_line,
     full_output,
     "real48-calc: cannot write standard output: No space left on device\n"},
    {"batch_to_a_closed_output",
     {"--batch"},
     one_line,
     closed_output,
     "real48-calc: cannot write standard output: Bad file descriptor\n"},
};

class Real48CalcLostAnswer : public testing::TestWithParam<LostAnswer> { };

TEST_P(Real48CalcLostAnswer, SaysWhyAndExits1)
{
    const auto& c = GetParam();
    const ChildOutcome run = run_calc(c.arguments, c.input, c.output);
    // Standard output is not checked, since it leads nowhere in these cases; the reason on
    // standard error and the status are all that can be seen.
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Real48, Real48CalcLostAnswer, testing::ValuesIn(lost_answers),
                         [](const auto& info) { return std::string(info.param.name); });

/*----------------------------------------------------------------------------
| --batch driven as a coprocess: one line sent, its answer awaited, and so on.
| The wait has a generous limit only so that a tool holding its answers back
| fails the test instead of hanging it.
*----------------------------------------------------------------------------*/
class Coprocess {
public:
    // Connects the tool through two pipes, one for each direction. If a pipe cannot be made, the
    // descriptors and process id stay at -1, so the first send fails and status gives -1.
    Coprocess()
    {
        int to_child[2], from_child[2];
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0)
            return;
        m_pid = ::fork();
        // The child puts its pipe ends in place of standard input and output before starting the
        // tool. If that start fails, _exit leaves with 127 without running the exit handlers or
        // flushing the buffers inherited from the test.
        if (m_pid == 0) {
            ::dup2(to_child[0], 0);
            ::dup2(from_child[1], 1);
            // The originals must go once they are duplicated. Should the child keep the writing
            // end of its own input, it would never see the end of that input, even after the test
            // closes its side.
            for (const int fd : {to_child[0], to_child[1], from_child[0], from_child[1]})
                ::close(fd);
            ::execl(REAL48_CALC, REAL48_CALC, "--batch", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        // The parent has given up the two ends the child uses, so a read here reports the end of
        // the output once the tool has gone.
        m_to = to_child[1];
        m_from = from_child[0];
    }
    // Cleans up when a test stops early as well. The child is killed and reaped only if status has
    // not already collected it; after that the id is -1, so no unrelated process can be hit.
    ~Coprocess()
    {
        close_input();
        if (m_from >= 0)
            ::close(m_from);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Sends the text in a single write and treats a partial write as failure, which suits the
    // short requests used here.
    bool send(const std::string& text) { return ::write(m_to, text.data(), text.size()) == ssize_t(text.size()); }

    // The next line of output without its line feed; nothing at the end of
    // the output or when none comes within the limit.
    std::optional<std::string> next_line(std::chrono::seconds limit = std::chrono::seconds(30))
    {
        // One deadline covers the whole call, so output that trickles in without a line feed
        // cannot extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            // Looks in the buffer before reading, because one read can bring several answers. When
            // two requests are sent at once, the second answer may already be here, and polling
            // for it would wait for output that is not coming.
            if (const auto newline = m_buffer.find('\n'); newline != std::string::npos) {
                std::string line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                return line;
            }
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_from, POLLIN, 0};
            // The remaining time is checked first because poll takes a negative timeout as no
            // limit at all. A timeout and a poll error both end as no line.
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            // Returns as soon as some bytes are there, not when the chunk is full. A result of 0
            // means the tool has closed its output; an unfinished line then stays in the buffer
            // and is not returned.
            const ssize_t got = ::read(m_from, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    void close_input()
    {
        if (m_to >= 0)
            ::close(m_to);
        // Marks the end as closed, so the destructor can call this again after a test has done so
        // without closing a descriptor number that may be in use elsewhere.
        m_to = -1;
    }

    // The exit status once the tool has ended.
    int status()
    {
        int status = 0;
        // Taking the id out means the child is reaped once; a second call gives -1, and the
        // destructor leaves the process alone. The wait below has no time limit, so the input
        // should be closed first to let the tool finish.
        const pid_t pid = std::exchange(m_pid, -1);
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
            return -1;
        // A tool ended by a signal gives 128 plus the signal number, as shells report it: signal 9
        // becomes 137, which cannot be mistaken for the status 1 expected of a malformed line.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
    // Bytes received but not yet returned: further complete lines, or the start of one.
    std::string m_buffer;
};

struct Exchange {
    std::string sent;  // possibly several lines, or part of one
    // One entry for each complete line sent, without line feeds. An empty list means no answer is
    // awaited, while a list with one empty string awaits an empty line.
    std::vector<std::string> answers;
};

TEST(Real48Calc, BatchAnswersEachLineBeforeTheNextIsSent)
{
    // The request split over two sends becomes "round 0082 0000 A000", which is -2.5 and gives -3.
    // Its first half has no answers listed, so the test sends the rest without waiting.
    const Exchange exchanges[] = {
        {"add 0081 0000 0000 0081 0000 0000\n", {"0082 0000 0000"}},
        {"div 0081 0000 0000 0000 0000 0000\n", {"error 200"}},
        {"# a comment\n", {""}},
        {"mul 0083 0000 A000 717B 0A3D 23D7\ncmp 0081 0000 0000 0082 0000 0000\n", {"CD7D CCCC CCCC", "less"}},
        {"round 0082 00", {}},  // half a line: no answer yet
        {"00 A000\n", {"-3"}},
        {"pow 1 2 3\n", {"bad input: unknown operation 'pow' (add, sub, mul, div, cmp, round, from, to)"}},
    };
    Coprocess calc;
    for (const auto& exchange : exchanges) {
        // Assertions are used because after one missing answer all later ones would be compared
        // with the wrong request.
        ASSERT_TRUE(calc.send(exchange.sent)) << exchange.sent;
        for (const auto& answer : exchange.answers)
            ASSERT_EQ(calc.next_line(), answer) << "answer to " << exchange.sent;
    }
    // Closing the input is what lets the tool end. Without it, next_line would run through its
    // full 30 seconds and status would wait for a process that is itself waiting for input.
    calc.close_input();
    EXPECT_EQ(calc.next_line(), std::nullopt);
    EXPECT_EQ(calc.status(), 1);  // the malformed line
}

TEST(Real48Calc, HelpDescribesBatchModeAndExitStatus)
{
    const ChildOutcome run = run_calc({"--help"});
    EXPECT_EQ(run.status, 0);
    // Looks for key phrases only, so the wording of the help can change as long as batch mode, the
    // error answers and the exit status are still covered.
    EXPECT_NE(run.out.find("--batch"), std::string::npos);
    EXPECT_NE(run.out.find("error NNN"), std::string::npos);
    EXPECT_NE(run.out.find("Exit status"), std::string::npos);
}

}  // namespace
