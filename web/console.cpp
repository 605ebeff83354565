// The page's console and process exit: the line goes to the page, which
// shows it with the exit code, and the run ends. The page has no standard
// output to flush first.
#include "console/exit.h"

#include <emscripten.h>

#include <cstdlib>

// Tells the page the program has ended, with its console text, and ends the
// run there and then: the module's stack is left by a throw, which the page
// takes as the end it is (web/page/page.js); the page drops this instance of
// the module when it starts the next run. Nothing is suspended, so an end
// inside a column, which runs without Asyncify's instrumentation, is an end
// too.
EM_JS(void, pd_web_end, (int code, const char* text, int length), {
    Module.pdWeb.end(code, UTF8ToString(text, length));
    throw "unwind";
});

namespace pd {

void exit_with_console_line(int code, std::string_view console_line)
{
    pd_web_end(code, console_line.data(), static_cast<int>(console_line.size()));
    std::abort();  // not reached: the end never returns
}

}  // namespace pd
