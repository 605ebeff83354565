#pragma once

#include "real48/lanes.h"

#include <optional>
#include <string>
#include <string_view>

// How the tools, the benchmarks and the tests choose a lane kernel: by the
// name an option gives, else by the environment variable PD_KERNEL
// ("avx2_fma", "scalar", ...), else the fastest this CPU has. The six
// programs do not read PD_KERNEL: they always run the fastest.
namespace pd::kernel_choice {

// The help of a tool's --kernel option, naming every kernel compiled in:
// "the SIMD lanes to compute orbits in: avx512, ... or scalar (default:
// $PD_KERNEL, else the fastest this CPU has)".
std::string kernel_option_help();

// The kernel named by `option` (given as --kernel) or, without one, by
// PD_KERNEL, or the best when that is unset or empty. nullptr when the name
// is not a kernel this CPU can run, and `error` holds the one line of
// lanes::usable_kernel ("--kernel=avx3: no such kernel ...").
const lanes::Kernel* chosen_kernel(const std::optional<std::string>& option, std::string& error);

// The kernel PD_KERNEL names, or the best; where there is no usable one, the
// process ends with the line on standard error and exit code 2.
const lanes::Kernel& kernel_from_environment();

}  // namespace pd::kernel_choice
