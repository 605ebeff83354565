#pragma once

#include "command_line/option_check.h"

#include <span>
#include <string>
#include <vector>

namespace pd {

// Whether the command line asks for a view (--view, --region or --preset).
bool is_view_command(int argc, char** argv);

// sweep-render's view commands:
//   --view FILE.json [--size WxH] -o FILE.png [--threads N] [--stats]
//   --region logistic|quadratic --param A:B --start C:D --size WxH
//            [--iterations N] [--divergence COLOUR|off] [--save-view FILE.json]
//            [-o FILE.png] [--threads N] [--stats]
//   --preset NAME [--save-view FILE.json] [-o FILE.png] [--threads N] [--stats]
// Each takes --overflow stop|mark and --kernel NAME too, and with
// --orbit --at PARAM:START [--json] prints one grid point's orbit instead.
// Returns the exit code: 0, or 2 after one line on standard error for a bad
// command line, a bad view, an orbit that overflows or a file not written.
// An option of a program's picture (program_options) given to a view is
// told apart from one that is unknown.
int run_view_command(int argc, char** argv, std::span<const options::OptionName> program_options);

// The view commands' options, as their help lists them and by name.
struct ViewCommandOptions {
    std::string help;
    std::vector<options::OptionName> names;
};
ViewCommandOptions view_command_options();

}  // namespace pd
