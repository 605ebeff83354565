#pragma once

// sweep-render's way with failures and outputs. A bad request ends the run
// with one line on standard error and exit status 2 (fail); a file or stream
// that cannot be written throws OutputFailure with its line, caught once in
// main, which fails with it. "-" names standard output for every output.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pd::sweep_render {

inline constexpr int failure_code = 2;
inline constexpr std::string_view standard_output_name = "-";

// "sweep-render: LINE" on standard error, escaped and cut, and exit status 2.
[[noreturn]] void fail(const std::string& line);

// A one-line note on standard error ("sweep-render: LINE"); the run goes on.
void note(const std::string& line);

struct OutputFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whether the output can be written (always, for standard output); throws
// OutputFailure with "cannot write FILE: why".
void check_output(const std::string& path);

// `bytes` written to the file, or to standard output for "-"; `what`
// ("the PNG picture") names them when standard output cannot take them.
void write_output(const std::string& path, std::span<const std::uint8_t> bytes, std::string_view what);
void write_output(const std::string& path, std::string_view text, std::string_view what);

// Whether two outputs (or an output and an input) name one file: the same
// path once made absolute and normal, or one file reached by two paths
// (a link, a second name). Standard output is the same only as itself.
bool same_file(const std::string& a, const std::string& b);

// The request's outputs one by one, each with the option that names it: a
// line refusing the first two that would land in one place, or nothing.
struct NamedOutput {
    std::string option;               // "-o", "--save-view", "--stats"
    std::optional<std::string> path;  // "-" for standard output
};
std::optional<std::string> clashing_outputs(std::span<const NamedOutput> outputs);

}  // namespace pd::sweep_render
