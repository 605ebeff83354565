/*
 * Picks the lane kernel from an option, else the environment, else the CPU. A name from either
 * source goes through lanes::usable_kernel, and kernel_or_error turns the result into a pointer,
 * or nullptr and an error line. kernel_from_environment takes the same path without an option and
 * ends the process on failure.
 */
#include "command_line/kernel_choice.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace pd::kernel_choice {

namespace {

const lanes::Kernel* kernel_or_error(Checked<const lanes::Kernel*> kernel, std::string& error)
{
    if (!kernel.ok()) {
        error = std::move(kernel.error);
        return nullptr;
    }
    return *kernel.value;
}

}  // namespace

const lanes::Kernel* chosen_kernel(const std::optional<std::string>& option, std::string& error)
{
    // A given option wins even when its text is empty; only PD_KERNEL treats empty as unset.
    if (option)
        return kernel_or_error(lanes::usable_kernel(*option, "--kernel"), error);
    const char* name = std::getenv("PD_KERNEL");
    if (name == nullptr || *name == '\0')
        return &lanes::best_kernel();
    return kernel_or_error(lanes::usable_kernel(name, "PD_KERNEL"), error);
}

const lanes::Kernel& kernel_from_environment()
{
    std::string error;
    const lanes::Kernel* k = chosen_kernel(std::nullopt, error);
    if (k == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    return *k;
}

std::string kernel_option_help()
{
    std::string names;
    const auto kernels = lanes::all_kernels();
    for (std::size_t i = 0; i < kernels.size(); ++i) {
        // Three names join as "a, b or c".
        if (i > 0)
            names += i + 1 == kernels.size() ? " or " : ", ";
        names += kernels[i]->name;
    }
    return "the SIMD lanes to compute orbits in: " + names + " (default: $PD_KERNEL, else the fastest this CPU has)";
}

}  // namespace pd::kernel_choice
