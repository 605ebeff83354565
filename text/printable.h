#pragma once

// Quoting outside input in a message line. Whatever a file name, an argument
// or a field of a file holds, the message stays one line of plain ASCII of a
// bounded length: every byte outside printable ASCII (0x20..0x7E) is written
// as \xNN, and a piece longer than its budget is cut and ends in "...".
//
// Bytes above 0x7F are escaped too, UTF-8 or not: a terminal that does not
// read UTF-8 takes some of them (0x9B, 0x9D) for control sequences.

#include <cstddef>
#include <string>
#include <string_view>

namespace pd {

// Budgets for the shown form of a piece of input, in bytes (before "...").
inline constexpr std::size_t argument_excerpt = 40;  // a command-line value, a field or a number
inline constexpr std::size_t path_excerpt = 160;     // a file name
inline constexpr std::size_t line_excerpt = 270;     // a whole message, as a last guard

// Appends `text` in its printable form, at most `longest` bytes of it (an
// escape is never cut apart), then "..." if anything was left out.
void append_printable(std::string& out, std::string_view text, std::size_t longest);

// The same as a new string.
std::string printable_excerpt(std::string_view text, std::size_t longest);

// A tool's message line for standard error: "TOOL: MESSAGE" and a line feed,
// the message in its printable form cut at line_excerpt.
std::string message_line(std::string_view tool, std::string_view message);

}  // namespace pd
