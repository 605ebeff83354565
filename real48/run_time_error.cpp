#include "real48/run_time_error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace pd {

namespace {

std::atomic<void (*)(void*, int, std::string_view)> g_handle {nullptr};
std::atomic<void*> g_context {nullptr};

char hex_digit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }

void append_hex4(std::string& out, std::uint16_t value)
{
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex_digit(value >> shift);
}

[[noreturn]] void default_exit(int code, std::string_view line)
{
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::exit(code);
}

}  // namespace

std::string run_time_error_line(int code, ErrorLocation location)
{
    std::string line = "Runtime error ";
    line += static_cast<char>('0' + code / 100 % 10);
    line += static_cast<char>('0' + code / 10 % 10);
    line += static_cast<char>('0' + code % 10);
    line += " at ";
    append_hex4(line, location.file_digest);
    line += ':';
    append_hex4(line, location.line);
    line += ".\r\n";
    return line;
}

RunTimeErrorHandler set_run_time_error_handler(RunTimeErrorHandler handler) noexcept
{
    RunTimeErrorHandler previous {g_handle.load(), g_context.load()};
    g_context.store(handler.context);
    g_handle.store(handler.handle);
    return previous;
}

void run_time_error(int code, std::source_location where)
{
    const std::string line = run_time_error_line(code, error_location(where));
    if (auto* handle = g_handle.load())
        handle(g_context.load(), code, line);
    default_exit(code, line);
}

}  // namespace pd
