#include "real48/lanes.h"

#include "real48/lane_kernels.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pd::lanes {

namespace {

constexpr std::array<const Kernel*, 3> kernels {&detail::avx512_kernel, &detail::avx2_kernel, &detail::scalar_kernel};

std::string kernel_names()
{
    std::string names;
    for (const Kernel* k : kernels)
        names += (names.empty() ? "" : ", ") + std::string(k->name);
    return names;
}

[[noreturn]] void refuse(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::exit(2);
}

}  // namespace

std::span<const Kernel* const> all_kernels() { return kernels; }

const Kernel& best_kernel()
{
    static const Kernel& best = [] () -> const Kernel& {
        for (const Kernel* k : kernels)
            if (k->supported())
                return *k;
        return detail::scalar_kernel;
    }();
    return best;
}

const Kernel* find_kernel(std::string_view name)
{
    for (const Kernel* k : kernels)
        if (k->name == name)
            return k;
    return nullptr;
}

const Kernel& kernel_by_name_or_exit(std::string_view name, std::string_view origin)
{
    const Kernel* k = find_kernel(name);
    if (k == nullptr)
        refuse(std::string(origin) + "=" + std::string(name) + ": no such kernel (one of " + kernel_names() + ")");
    if (!k->supported())
        refuse(std::string(origin) + "=" + std::string(name) + ": this CPU lacks " + std::string(k->requires_isa));
    return *k;
}

const Kernel& kernel_from_environment()
{
    const char* name = std::getenv("PD_KERNEL");
    if (name == nullptr || *name == '\0')
        return best_kernel();
    return kernel_by_name_or_exit(name, "PD_KERNEL");
}

}  // namespace pd::lanes
