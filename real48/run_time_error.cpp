/*
 * Turns a run-time error into its console line and passes that to the process-wide handler, going
 * on to exit_with_console_line when none is set or the handler returns.
 */
#include "real48/run_time_error.h"

#include "console/exit.h"
#include "real48/hex_word.h"

#include <atomic>

namespace pd {

namespace {

std::atomic<void (*)(void*, int, std::string_view)> g_handle{nullptr};
std::atomic<void*> g_context{nullptr};

}  // namespace

std::string run_time_error_line(int code, ErrorLocation location)
{
    std::string line = "Runtime error ";
    // Always three digits, taken by division and remainder: 205 gives 2, 0, 5, and any digit above
    // the hundreds is dropped.
    line += static_cast<char>('0' + code / 100 % 10);
    line += static_cast<char>('0' + code / 10 % 10);
    line += static_cast<char>('0' + code % 10);
    line += " at ";
    append_hex_word(line, location.file_digest);
    line += ':';
    append_hex_word(line, location.line);
    line += ".\r\n";
    return line;
}

RunTimeErrorHandler set_run_time_error_handler(RunTimeErrorHandler handler) noexcept
{
    RunTimeErrorHandler previous{g_handle.load(), g_context.load()};
    g_context.store(handler.context);
    g_handle.store(handler.handle);
    return previous;
}

void run_time_error(RunTimeError error, std::source_location where)
{
    const int code = error_number(error);
    const std::string line = run_time_error_line(code, error_location(where));
    // The handler gets a view of the local line, so text it keeps past the call, or throws onward,
    // must be copied.
    if (auto* handle = g_handle.load())
        handle(g_context.load(), code, line);
    exit_with_console_line(code, line);
}

}  // namespace pd
