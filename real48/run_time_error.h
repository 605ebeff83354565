#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace pd {

// The run-time errors by their numbers; each number is also the exit code.
enum class RunTimeError : int {
    division_by_zero = 200,
    range_check = 201,
    overflow = 205,
    invalid_conversion = 207,
    arithmetic_overflow = 215,
};

constexpr int error_number(RunTimeError error) { return static_cast<int>(error); }

// Where a run-time error was raised, written as two groups of four hex digits.
// The first group is a 16-bit digest of the source file's base name, the
// second the line within it: together they name the call site from which the
// failing operation was called, independent of build folder and build type.
struct ErrorLocation {
    std::uint16_t file_digest;
    std::uint16_t line;
    friend constexpr bool operator==(const ErrorLocation&, const ErrorLocation&) = default;
};

constexpr ErrorLocation error_location(const char* file_name, std::uint_least32_t line)
{
    // The base name only: everything after the last '/' or '\\'.
    const char* base = file_name;
    for (const char* p = file_name; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    // 32-bit FNV-1a, folded to 16 bits by xor of its halves.
    std::uint32_t hash = 2166136261u;
    for (const char* p = base; *p != '\0'; ++p) {
        hash ^= static_cast<unsigned char>(*p);
        hash *= 16777619u;
    }
    return {static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF)), static_cast<std::uint16_t>(line)};
}

constexpr ErrorLocation error_location(const std::source_location& where)
{
    return error_location(where.file_name(), where.line());
}

// "Runtime error 205 at 1A2B:00F3.\r\n"
std::string run_time_error_line(int code, ErrorLocation location);

// Receives every run-time error. The default handler writes the console line
// to standard error and ends the process with the error number as exit code.
// A program entry point installs its own so that the exit goes through its
// platform. A handler must not return; if it does, the default runs. A
// handler may throw (tools that must survive an error do), which is safe
// because the operations hold no resources.
struct RunTimeErrorHandler {
    void (*handle)(void* context, int code, std::string_view console_line) = nullptr;
    void* context = nullptr;
};

// Installs handler (an empty one restores the default); returns the previous one.
RunTimeErrorHandler set_run_time_error_handler(RunTimeErrorHandler handler) noexcept;

// Ends the program with run-time error `error` raised at `where`.
[[noreturn, gnu::cold]] void run_time_error(RunTimeError error,
                                            std::source_location where = std::source_location::current());

// Installs a handler for the lifetime of a scope and restores the previous one.
class ScopedRunTimeErrorHandler {
public:
    explicit ScopedRunTimeErrorHandler(RunTimeErrorHandler handler)
        : m_previous(set_run_time_error_handler(handler)) { }
    ~ScopedRunTimeErrorHandler() { set_run_time_error_handler(m_previous); }
    ScopedRunTimeErrorHandler(const ScopedRunTimeErrorHandler&) = delete;
    ScopedRunTimeErrorHandler& operator=(const ScopedRunTimeErrorHandler&) = delete;

private:
    RunTimeErrorHandler m_previous;
};

}  // namespace pd
