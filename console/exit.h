#pragma once

#include <string_view>

namespace pd {

// Ends the process the way every program of ours ends on a console: what is
// buffered for standard output goes out first, then console_line (if any) is
// written to standard error exactly as given, line end included, and the
// process exits with `code`.
[[noreturn]] void exit_with_console_line(int code, std::string_view console_line = {});

}  // namespace pd
