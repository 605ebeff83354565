// The page's module: runs the program its one argument names on the page's
// canvas, as the desktop programs run theirs in a window.
#include <string>
#include <string_view>

#include "sweep/sweep.h"
#include "web/programs.h"
#include "web/web_platform.h"

int main(int argc, char** argv)
{
    // Lives as long as the run; too large for the stack.
    static pd::WebPlatform platform;
    const std::string_view name = argc > 1 ? argv[1] : "logwide";
    for (const auto& program : pd::web::programs())
        if (name == program.name)
            pd::run_sweep(platform, *program.variant);
    platform.exit_process(2, "unknown program '" + std::string(name) + "'\n");
}
