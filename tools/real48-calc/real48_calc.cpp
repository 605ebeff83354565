// real48-calc: evaluates Real48 operations given as words, one on the
// command line or a stream of them on standard input.

#include "real48/hex_word.h"
#include "real48/real48.h"
#include "real48/run_time_error.h"
#include "text/printable.h"

#include <CLI/CLI.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace pd {
namespace {

constexpr const char* description = R"(Evaluates one Real48 operation exactly as the programs do.

  real48-calc OP X0 X1 X2 [Y0 Y1 Y2]
  real48-calc --batch < lines

OP is add, sub, mul, div, cmp (two operands) or round (one operand). An
operand is written as its three 16-bit words in hexadecimal, low word first,
one to four digits each: 1.0 is 0081 0000 0000, -5.0 is 0083 0000 A000.

  real48-calc mul 0083 0000 A000 717B 0A3D 23D7
  CD7D CCCC CCCC (-0.10000000000002274)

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

enum class Op { add, subtract, multiply, divide, compare, round };

struct OpName {
    std::string_view name;
    Op op;
    int words;  // operand words the operation takes
};

constexpr OpName op_names[] = {
    {"add", Op::add, 6},     {"sub", Op::subtract, 6}, {"mul", Op::multiply, 6},
    {"div", Op::divide, 6},  {"cmp", Op::compare, 6},  {"round", Op::round, 3},
};

// A parsed request, or what is wrong with it.
struct Request {
    const OpName* op = nullptr;
    Real48 x, y;
};

// Thrown by the run-time error handler so that a tool run survives an error.
struct ErrorCode {
    int code;
};

void throw_error_code(void*, int code, std::string_view) { throw ErrorCode {code}; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A field quoted in a message, cut short if it is long.
void append_quoted(std::string& out, std::string_view field)
{
    out += '\'';
    append_printable(out, field, 24);
    out += '\'';
}

// Parses the fields of one request. On failure returns false and appends
// the reason (without the "bad input: " prefix) to `why`.
bool parse_request(const std::string_view* fields, std::size_t count, Request& request, std::string& why)
{
    for (const auto& candidate : op_names)
        if (fields[0] == candidate.name)
            request.op = &candidate;
    if (request.op == nullptr) {
        why += "unknown operation ";
        append_quoted(why, fields[0]);
        why += " (add, sub, mul, div, cmp, round)";
        return false;
    }
    const std::size_t given = count - 1;
    if (given != static_cast<std::size_t>(request.op->words)) {
        why += request.op->name;
        why += " takes " + std::to_string(request.op->words) + " words, got ";
        why += std::to_string(given);
        return false;
    }
    std::array<std::uint16_t, 6> words {};
    for (std::size_t i = 0; i < given; ++i) {
        const auto word = read_hex_word(fields[i + 1]);
        if (!word) {
            why += "word ";
            append_quoted(why, fields[i + 1]);
            why += " is not 1 to 4 hexadecimal digits";
            return false;
        }
        words[i] = *word;
    }
    request.x = Real48::from_words(words[0], words[1], words[2]);
    request.y = Real48::from_words(words[3], words[4], words[5]);
    return true;
}

void append_words(std::string& out, Real48 x)
{
    const auto w = x.words();
    append_hex_word(out, w.w0);
    out += ' ';
    append_hex_word(out, w.w1);
    out += ' ';
    append_hex_word(out, w.w2);
}

// Appends the result of the request; a run-time error comes back as its
// number, with nothing appended.
std::optional<int> evaluate(const Request& request, bool with_decimal, std::string& out)
{
    try {
        Real48 value;
        switch (request.op->op) {
        case Op::add: value = add(request.x, request.y); break;
        case Op::subtract: value = subtract(request.x, request.y); break;
        case Op::multiply: value = multiply(request.x, request.y); break;
        case Op::divide: value = divide(request.x, request.y); break;
        case Op::compare: {
            const auto order = compare(request.x, request.y);
            out += order < 0 ? "less" : order > 0 ? "greater" : "equal";
            return std::nullopt;
        }
        case Op::round: {
            char text[16];
            const auto end = std::to_chars(text, text + sizeof text, round_to_int32(request.x)).ptr;
            out.append(text, end);
            return std::nullopt;
        }
        }
        append_words(out, value);
        if (with_decimal)
            out += " (" + to_decimal_string(value) + ")";
        return std::nullopt;
    } catch (const ErrorCode& e) {
        return e.code;
    }
}

constexpr std::size_t most_words = 7;  // an operation and six operand words

// Splits a line into fields and returns how many there are; the first
// most_words of them are stored in `fields`, the rest only counted.
std::size_t split_fields(std::string_view line, std::array<std::string_view, most_words>& fields)
{
    std::size_t count = 0;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && is_blank(line[i]))
            ++i;
        if (i == line.size())
            return count;
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i]))
            ++i;
        if (count < most_words)
            fields[count] = line.substr(start, i - start);
        ++count;
    }
}

// Answers one input line (without its line feed) on one output line.
// Returns false for a malformed line.
bool answer_line(std::string_view line, std::string& out)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::array<std::string_view, most_words> fields;
    const std::size_t count = split_fields(line, fields);
    if (count == 0 || fields[0].front() == '#') {
        out += '\n';
        return true;
    }
    bool good = true;
    Request request;
    const std::size_t mark = out.size();
    out += "bad input: ";
    if (parse_request(fields.data(), count, request, out)) {
        out.resize(mark);
        if (const auto code = evaluate(request, false, out)) {
            out += "error ";
            out += static_cast<char>('0' + *code / 100 % 10);
            out += static_cast<char>('0' + *code / 10 % 10);
            out += static_cast<char>('0' + *code % 10);
        }
    } else {
        good = false;
    }
    out += '\n';
    return good;
}

// The longest input line answered; a request takes at most 35 bytes, so a
// longer line is refused, whatever it holds, without being kept.
constexpr std::size_t longest_line = 4096;

void answer_overlong(std::string& out)
{
    out += "bad input: line longer than ";
    out += std::to_string(longest_line);
    out += " bytes\n";
}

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
    pollfd input {STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0;
}

void report(std::string_view what, int error)
{
    std::string line = "real48-calc: ";
    line += what;
    line += ": ";
    line += std::strerror(error);
    line += '\n';
    (void) write_all(STDERR_FILENO, line);
}

int run_batch()
{
    constexpr std::size_t block = std::size_t {1} << 20;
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
                overlong |= pending.size() + chunk.size() > longest_line;
                if (overlong)
                    pending.clear();
                else
                    pending.append(chunk);
                break;
            }
            std::string_view line = chunk.substr(0, newline);
            chunk.remove_prefix(newline + 1);
            if (overlong || pending.size() + line.size() > longest_line) {
                answer_overlong(out);
                all_good = false;
            } else if (!pending.empty()) {
                pending.append(line);
                all_good &= answer_line(pending, out);
            } else {
                all_good &= answer_line(line, out);
            }
            pending.clear();
            overlong = false;
            if (out.size() >= block)
                flush();
        }
    }
    if (overlong) {  // a last line without a line feed
        answer_overlong(out);
        all_good = false;
    } else if (!pending.empty()) {
        all_good &= answer_line(pending, out);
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
    std::vector<std::string_view> fields(arguments.begin(), arguments.end());
    Request request;
    std::string why = "bad input: ";
    if (fields.empty()) {
        why += "no operation given (see --help)";
    } else if (parse_request(fields.data(), fields.size(), request, why)) {
        std::string out;
        const auto code = evaluate(request, true, out);
        if (code) {
            out = "error ";
            out += std::to_string(*code);
        }
        out += '\n';
        if (const int error = write_all(STDOUT_FILENO, out)) {
            report("cannot write standard output", error);
            return 1;
        }
        return code.value_or(0);
    }
    why = "real48-calc: " + why + '\n';
    (void) write_all(STDERR_FILENO, why);
    return 1;
}

}  // namespace
}  // namespace pd

int main(int argc, char** argv)
{
    CLI::App app {pd::description, "real48-calc"};
    bool batch = false;
    std::vector<std::string> arguments;
    app.add_flag("--batch", batch, pd::batch_help);
    app.add_option("request", arguments, "OP X0 X1 X2 [Y0 Y1 Y2]");
    app.set_version_flag("--version", "real48-calc " PD_VERSION);
    app.footer("Exit status: 0 on success; 1 for bad input (in --batch mode: some line was malformed)\n"
               "or when the answers cannot be written; in single mode a run-time error of the\n"
               "operation is the exit status itself.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::string line = "real48-calc: ";
        pd::append_printable(line, e.what(), 200);
        line += " (see --help)\n";
        (void) pd::write_all(STDERR_FILENO, line);
        return 1;
    }
    const pd::ScopedRunTimeErrorHandler survive_errors({&pd::throw_error_code, nullptr});
    if (batch) {
        if (!arguments.empty()) {
            (void) pd::write_all(STDERR_FILENO,
                                 "real48-calc: --batch reads its requests from standard input, not the command line\n");
            return 1;
        }
        return pd::run_batch();
    }
    return pd::run_single(arguments);
}
