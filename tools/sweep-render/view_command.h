#pragma once

#include "command_line/option_check.h"

#include <span>
#include <string>
#include <vector>

namespace pd {

// Whether the command line asks for a view (--view, --region or --preset).
bool is_view_command(int argc, char** argv);

// sweep-render's view commands:
//   --view FILE.json [--size WxH]
//   --region logistic|quadratic --param A:B --start C:D --size WxH
//   --preset NAME [--size WxH]
// each with [--iterations N] [--divergence COLOUR|off] [--overflow stop|mark]
// [--save-view FILE.json] [-o FILE.png] [--threads N] [--stats] [--kernel NAME],
// or with --orbit --at PARAM:START [--json] printing one grid point's orbit
// instead. Returns 0; a bad command line, a bad view or an orbit that
// overflows ends the process through sweep_render::fail, and a file not
// written throws sweep_render::OutputFailure.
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
