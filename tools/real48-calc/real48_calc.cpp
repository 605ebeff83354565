// real48-calc: evaluates Real48 operations given as words, one on the
// command line or a stream of them on standard input.

#include "text/printable.h"
#include "command_line/option_check.h"
#include "tools/real48-calc/calc_lines.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace pd {
namespace {

constexpr const char* description = R"(Evaluates one Real48 operation exactly as the programs do.

Usage: real48-calc OP X0 X1 X2 [Y0 Y1 Y2]
  or:  real48-calc from DECIMAL
  or:  real48-calc to X0 X1 X2
  or:  real48-calc --batch < FILE

OP is add, sub, mul, div, cmp (two operands) or round (one operand). An
operand is written as its three 16-bit words in hexadecimal, low word first,
one to four digits each: 1.0 is 0081 0000 0000, -5.0 is 0083 0000 A000.

  real48-calc mul 0083 0000 A000 717B 0A3D 23D7
  CD7D CCCC CCCC (-0.10000000000002274)

An operand may be a decimal instead, read into the nearest Real48 (of four
fields, the first three are words when they can be):

  real48-calc mul 1.5 2
  0082 0000 4000 (3)

from gives a decimal's nearest value as words and as the programs label it;
to gives a value's exact decimal and the shortest decimal that reads back
to it:

  real48-calc to CD7D CCCC 4CCC
  exact 0.1000000000000227373675443232059478759765625 shortest 0.1

A result is printed as its words and its approximate decimal reading; cmp
prints less, equal or greater, and round the integer. A run-time error of the
operation prints "error NNN" (200 division by zero, 205 overflow, 207
integer out of range) and the exit status is NNN, as for the programs.
)";

constexpr const char* batch_help = R"(Read lines "OP X0 X1 X2 [Y0 Y1 Y2]" from standard input and write one line for
each: the result's three words ("0082 0000 0000"), less/equal/greater, the
integer, or "error NNN" for a run-time error. A malformed line gives
"bad input: <what is wrong>" on its line (bytes other than printable ASCII
quoted as \xNN) and the run goes on; the exit status is then 1, otherwise 0.
A line longer than 4096 bytes is malformed, whatever it holds.
Blank lines, and lines whose first non-blank character is '#', give an empty
output line, so output line n always answers input line n. Words and fields
are separated by spaces or tabs; a line may end in CR LF. Answers are written
whenever no further input is waiting, so a program can send one line and
read its answer, and gathered into large writes while input keeps coming.)";

// Writes all of `text` to `fd`; returns 0 or the errno of the failure.
int write_all(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Whether a read of standard input would return at once (with data, at the
// end of the input or with an error) instead of waiting. When poll itself
// fails the answer is no, which costs at most an early write.
bool input_waiting()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0;
}

// The tool's one way to say what went wrong: "real48-calc: LINE" on standard
// error (escaped and cut); returns the exit status 1.
int fail(std::string_view line)
{
    std::string text = "real48-calc: ";
    append_printable(text, line, 300);
    text += '\n';
    (void)write_all(STDERR_FILENO, text);
    return 1;
}

void report(std::string_view what, int error) { (void)fail(std::string(what) + ": " + std::strerror(error)); }

int run_batch()
{
    constexpr std::size_t block = std::size_t{1} << 20;
    std::vector<char> input(block);
    std::string out;
    out.reserve(block + 4096);
    std::string pending;    // a line cut by the end of a read
    bool overlong = false;  // the line being read is already longer than a line may be
    bool all_good = true;
    int read_error = 0;
    int write_error = 0;
    const auto flush = [&] {
        if (write_error == 0 && !out.empty())
            write_error = write_all(STDOUT_FILENO, out);
        out.clear();
    };
    while (write_error == 0) {
        // The answers gathered so far go out before a read that would wait
        // for more input, so that a caller who sends a line and waits for
        // its answer gets it; while input keeps coming they gather into
        // large writes.
        if (!out.empty() && !input_waiting())
            flush();
        const ssize_t got = ::read(STDIN_FILENO, input.data(), input.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            read_error = errno;
        if (got <= 0)
            break;
        std::string_view chunk(input.data(), static_cast<std::size_t>(got));
        while (!chunk.empty()) {
            const std::size_t newline = chunk.find('\n');
            if (newline == std::string_view::npos) {
                // Only the length of a line too long is kept, not its bytes.
                overlong |= pending.size() + chunk.size() > calc::longest_line;
                if (overlong)
                    pending.clear();
                else
                    pending.append(chunk);
                break;
            }
            std::string_view line = chunk.substr(0, newline);
            chunk.remove_prefix(newline + 1);
            if (overlong || pending.size() + line.size() > calc::longest_line) {
                calc::answer_overlong(out);
                all_good = false;
            } else if (!pending.empty()) {
                pending.append(line);
                all_good &= calc::answer_line(pending, out);
            } else {
                all_good &= calc::answer_line(line, out);
            }
            pending.clear();
            overlong = false;
            if (out.size() >= block)
                flush();
        }
    }
    if (overlong) {  // a last line without a line feed
        calc::answer_overlong(out);
        all_good = false;
    } else if (!pending.empty()) {
        all_good &= calc::answer_line(pending, out);
    }
    flush();
    if (read_error != 0)
        report("cannot read standard input", read_error);
    if (write_error != 0)
        report("cannot write standard output", write_error);
    return all_good && read_error == 0 && write_error == 0 ? 0 : 1;
}

int run_single(const std::vector<std::string>& arguments)
{
    const std::vector<std::string_view> fields(arguments.begin(), arguments.end());
    std::string out;
    std::string why = "bad input: ";
    if (const auto code = calc::answer_fields(fields, out, why)) {
        out += '\n';
        if (const int error = write_all(STDOUT_FILENO, out)) {
            report("cannot write standard output", error);
            return 1;
        }
        return *code;
    }
    return fail(why);
}

}  // namespace
}  // namespace pd

namespace {

int run(int argc, char** argv)
{
    CLI::App app{pd::description, "real48-calc"};
    bool batch = false;
    std::vector<std::string> arguments;
    app.add_flag("--batch", batch, pd::batch_help);
    app.add_option("request", arguments, "OP X0 X1 X2 [Y0 Y1 Y2]");
    app.set_help_flag("-h,--help", "show this help and exit");
    app.set_version_flag("--version", "real48-calc " PD_VERSION, "print the version and exit");
    constexpr const char* footer
        = "Exit status: 0 on success; 1 for bad input (in --batch mode: some line was malformed)\n"
          "or when the answers cannot be written; in single mode a run-time error of the\n"
          "operation is the exit status itself.\n";
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (std::find(args.begin(), args.end(), "--help") != args.end()
        || std::find(args.begin(), args.end(), "-h") != args.end()) {
        const std::string help = std::string(pd::description) + "\n"
            + pd::options::options_help("Options", pd::options::named_options(app)) + "\n" + footer;
        if (const int error = pd::write_all(STDOUT_FILENO, help)) {
            pd::report("cannot write standard output", error);
            return 1;
        }
        return 0;
    }
    const auto known = pd::options::option_names(app);
    if (const auto unknown = pd::options::first_unknown_option(args, known))
        return pd::fail(pd::options::unknown_option_line(*unknown, known));
    if (const auto misused = pd::options::misused_option_line(args, app))
        return pd::fail(*misused);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --version
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return pd::fail(pd::options::parse_error_line(e));
    }
    const pd::calc::SurvivingRunTimeErrors survive_errors;
    if (batch) {
        if (!arguments.empty())
            return pd::fail("--batch reads its requests from standard input, not the command line");
        return pd::run_batch();
    }
    return pd::run_single(arguments);
}

}  // namespace

int main(int argc, char** argv)
{
    // Bad input and failed reads and writes are answered where they happen;
    // what may still end the run is running out of memory.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return pd::fail("out of memory");
    } catch (const std::exception& e) {
        return pd::fail(e.what());
    } catch (...) {
        return pd::fail("an unexpected failure");
    }
}
