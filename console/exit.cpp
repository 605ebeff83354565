/*
 * Flushes the C++ stream and then stdio's own buffer, so standard output is handed over before the
 * error line appears.
 */
#include "console/exit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace pd {

void exit_with_console_line(int code, std::string_view console_line)
{
    std::cout.flush();
    std::fflush(stdout);
    if (!console_line.empty())
        std::fwrite(console_line.data(), 1, console_line.size(), stderr);
    std::fflush(stderr);
    std::exit(code);
}

}  // namespace pd
