// What every fuzz target asks of a message it gets back: one short line of
// printable ASCII (control and other bytes escaped, echoes cut).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pd::fuzz {

inline constexpr std::size_t longest_message = 300;

// Ends the run (a finding) when `line` is empty, longer than
// longest_message, or holds a byte outside printable ASCII.
inline void require_one_plain_line(std::string_view what, std::string_view line)
{
    const char* problem = nullptr;
    if (line.empty())
        problem = "is empty";
    else if (line.size() > longest_message)
        problem = "is too long";
    for (const char c : line)
        if (c < 0x20 || c > 0x7E)
            problem = "holds a byte outside printable ASCII";
    if (problem == nullptr)
        return;
    std::fprintf(stderr, "%.*s %s (%zu bytes): %.*s\n", static_cast<int>(what.size()), what.data(), problem,
                 line.size(), static_cast<int>(line.size() > 400 ? 400 : line.size()), line.data());
    std::abort();
}

[[noreturn]] inline void finding(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

}  // namespace pd::fuzz
