#pragma once

// real48-calc's requests: "OP X0 X1 X2 [Y0 Y1 Y2]" read, evaluated exactly as
// the programs compute, and answered on one line.

#include "real48/run_time_error.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pd::calc {

// While one of these lives, a run-time error of an operation is answered as
// "error NNN" instead of ending the process. The answers below need it.
class SurvivingRunTimeErrors {
public:
    SurvivingRunTimeErrors();

private:
    ScopedRunTimeErrorHandler m_handler;
};

// The longest input line answered; a request takes at most 35 bytes, so a
// longer line is refused, whatever it holds, without being kept.
inline constexpr std::size_t longest_line = 4096;

// Appends the answer to one input line (without its line feed, at most
// longest_line bytes) and a line feed: the result's words, less, equal or
// greater, the integer, "error NNN", an empty line for a blank or comment
// line, or "bad input: ..." for a malformed line, which returns false.
bool answer_line(std::string_view line, std::string& out);

// Appends the answer to a line longer than longest_line.
void answer_overlong(std::string& out);

// The request given as separate fields ("mul", "0083", ...): the exit code
// (0, or the run-time error's number) with the result and its decimal reading
// in `out`, or nothing for bad input, with the reason appended to `why`.
std::optional<int> answer_fields(std::span<const std::string_view> fields, std::string& out, std::string& why);

}  // namespace pd::calc
