/*
 * Answers calculator requests as text appended to strings the caller owns. A line is split into
 * fields, or the fields arrive ready; parse_request turns them into an operation with operands,
 * and evaluate runs it and writes the result. A run-time error inside an operation travels as an
 * exception from the installed handler to evaluate, which returns its number, so a
 * SurvivingRunTimeErrors object has to be alive around the calls. The line entry point writes a
 * complete output line, while the field entry point returns an exit code and keeps the reason for
 * bad input apart.
 */
#include "tools/real48-calc/calc_lines.h"

#include "real48/decimal_text.h"
#include "real48/hex_word.h"
#include "real48/parse.h"
#include "real48/real48.h"
#include "sweep/constants.h"
#include "sweep/format.h"
#include "text/printable.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace pd::calc {

namespace {

enum class Op { add, subtract, multiply, divide, compare, round, from, to };

struct OpName {
    std::string_view name;
    Op op;
    // A multiple of three: parse_request divides it by 3 to get the number of operands, one or
    // two.
    int words;  // operand words the operation takes
};

constexpr OpName op_names[] = {
    {"add", Op::add, 6},     {"sub", Op::subtract, 6}, {"mul", Op::multiply, 6}, {"div", Op::divide, 6},
    {"cmp", Op::compare, 6}, {"round", Op::round, 3},  {"from", Op::from, 3},    {"to", Op::to, 3},
};

// A parsed request, or what is wrong with it.
struct Request {
    // Points into op_names and is null until a name has matched; evaluate follows it unchecked, so
    // a request may go there once parse_request has returned true.
    const OpName* op = nullptr;
    Real48 x, y;
};

// Thrown by the run-time error handler so that a tool run survives an error.
struct ErrorCode {
    int code;
};

void throw_error_code(void*, int code, std::string_view) { throw ErrorCode{code}; }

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
    // Needs at least one field: both callers turn away an empty request before they get here.
    for (const auto& candidate : op_names)
        if (fields[0] == candidate.name)
            request.op = &candidate;
    if (request.op == nullptr) {
        why += "unknown operation ";
        append_quoted(why, fields[0]);
        why += " (add, sub, mul, div, cmp, round, from, to)";
        return false;
    }
    // Each operand is three words or one decimal: the number of fields
    // says which, and of four fields the first three are words when they
    // can be.
    const std::size_t given = count - 1;
    // The count can exceed the fields stored, because split_fields goes on counting past its
    // array. The shapes accepted below read no further than fields[6], and a longer line ends in a
    // message with its true count: "add takes 6 words, got 7".
    const std::size_t operands = static_cast<std::size_t>(request.op->words) / 3;
    std::array<std::size_t, 2> widths{};
    if (operands == 1 && (given == 3 || given == 1)) {
        widths = {given, 0};
    } else if (operands == 2 && (given == 6 || given == 2)) {
        widths = {given / 2, given / 2};
    } else if (operands == 2 && given == 4) {
        // "mul 1.5 0083 0000 A000" fails this test at 1.5, so the widths are 1 and 3; "mul 1 2 3
        // 4" passes it and takes 1 2 3 as the first operand's words and 4 as a decimal.
        const bool words_first = read_hex_word(fields[1]) && read_hex_word(fields[2]) && read_hex_word(fields[3]);
        widths = words_first ? std::array<std::size_t, 2>{3, 1} : std::array<std::size_t, 2>{1, 3};
    } else {
        why += request.op->name;
        why += " takes " + std::to_string(request.op->words) + " words, got ";
        why += std::to_string(given);
        return false;
    }
    // Three words pass the count test above, so from has to refuse them here.
    if (request.op->op == Op::from && widths[0] != 1) {
        why += "from takes one decimal, got ";
        why += std::to_string(given) + " fields";
        return false;
    }
    // Index of the current operand's first field, moved on by each width: with widths 1 and 3, x
    // is field 1 and y is fields 2 to 4.
    std::size_t next = 1;
    for (std::size_t o = 0; o < operands; ++o) {
        Real48& operand = o == 0 ? request.x : request.y;
        if (widths[o] == 1) {
            const ParsedReal48 value = parse_real48(fields[next]);
            if (!value.ok()) {
                why += "decimal ";
                append_quoted(why, fields[next]);
                why += ": " + value.error;
                return false;
            }
            operand = value.value;
        } else {
            std::array<std::uint16_t, 3> words{};
            for (std::size_t i = 0; i < 3; ++i) {
                const auto word = read_hex_word(fields[next + i]);
                if (!word) {
                    why += "word ";
                    append_quoted(why, fields[next + i]);
                    why += " is not 1 to 4 hexadecimal digits";
                    return false;
                }
                words[i] = *word;
            }
            operand = Real48::from_words(words[0], words[1], words[2]);
        }
        next += widths[o];
    }
    return true;
}

// Low word first, the order parse_request reads, so a printed result can be typed in again as an
// operand.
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
    // The arithmetic, compare and round cases finish their computation before they append, which
    // keeps out unchanged when the handler throws.
    try {
        Real48 value;
        switch (request.op->op) {
        case Op::add:
            value = add(request.x, request.y);
            break;
        case Op::subtract:
            value = subtract(request.x, request.y);
            break;
        case Op::multiply:
            value = multiply(request.x, request.y);
            break;
        case Op::divide:
            value = divide(request.x, request.y);
            break;
        case Op::compare: {
            const auto order = compare(request.x, request.y);
            out += order < 0 ? "less" : order > 0 ? "greater" : "equal";
            return std::nullopt;
        }
        case Op::from:
            append_words(out, request.x);
            out += " " + format_real48_trimmed(request.x, label_width);
            return std::nullopt;
        case Op::to:
            out += "exact " + exact_decimal(request.x) + " shortest " + shortest_decimal(request.x);
            return std::nullopt;
        case Op::round: {
            // A 32-bit integer takes at most 11 characters, as in -2147483648, so the conversion
            // fits.
            char text[16];
            const auto end = std::to_chars(text, text + sizeof text, round_to_int32(request.x)).ptr;
            out.append(text, end);
            return std::nullopt;
        }
        }
        // Reached by the four arithmetic operations; the other cases have returned by now.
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

}  // namespace

SurvivingRunTimeErrors::SurvivingRunTimeErrors() : m_handler({&throw_error_code, nullptr}) { }

bool answer_line(std::string_view line, std::string& out)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::array<std::string_view, most_words> fields;
    const std::size_t count = split_fields(line, fields);
    // A stored field holds at least one character, so front() has something to read.
    if (count == 0 || fields[0].front() == '#') {
        out += '\n';
        return true;
    }
    bool good = true;
    Request request;
    // The prefix goes in before parsing so that parse_request can append its reason straight after
    // it. A good request cuts out back to this mark, which keeps the answers already gathered in
    // front of it.
    const std::size_t mark = out.size();
    out += "bad input: ";
    if (parse_request(fields.data(), count, request, out)) {
        out.resize(mark);
        // A run-time error is still an answer: good stays true, and false is left for malformed
        // lines.
        if (const auto code = evaluate(request, false, out)) {
            out += "error ";
            // Writes exactly three digits: for 205, 205 / 100 % 10 is 2, 205 / 10 % 10 is 0 and
            // 205 % 10 is 5.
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

void answer_overlong(std::string& out)
{
    out += "bad input: line longer than ";
    out += std::to_string(longest_line);
    out += " bytes\n";
}

std::optional<int> answer_fields(std::span<const std::string_view> fields, std::string& out, std::string& why)
{
    Request request;
    if (fields.empty()) {
        why += "no operation given (see --help)";
        return std::nullopt;
    }
    if (!parse_request(fields.data(), fields.size(), request, why))
        return std::nullopt;
    const auto code = evaluate(request, true, out);
    if (code) {
        // Assigns where answer_line appends, so on an error any text the caller had in out is
        // replaced.
        out = "error ";
        out += std::to_string(*code);
    }
    return code.value_or(0);
}

}  // namespace pd::calc
