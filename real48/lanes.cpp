#include "real48/lanes.h"

#include "real48/lane_kernels.h"
#include "real48/printable.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace pd::lanes {

namespace {

#if PD_X86_KERNELS
constexpr std::array<const Kernel*, 3> kernels {&detail::avx512_kernel, &detail::avx2_kernel, &detail::scalar_kernel};
#else
constexpr std::array<const Kernel*, 1> kernels {&detail::scalar_kernel};
#endif

// Lines are built by appending: g++ 12 at -O3 mistakes chains of string
// concatenations for overlapping copies.
std::string kernel_names()
{
    std::string names;
    for (const Kernel* k : kernels) {
        if (!names.empty())
            names.append(", ");
        names.append(k->name);
    }
    return names;
}

std::string refusal(std::string_view origin, std::string_view name, std::string_view reason)
{
    std::string line;
    // The name as the line shows it: at most 40 bytes, unprintable ones as \xNN.
    line.append(origin).append("=");
    pd::detail::append_printable(line, name, 40);
    line.append(": ").append(reason);
    return line;
}

[[noreturn]] void refuse(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::exit(2);
}

}  // namespace

std::span<const Kernel* const> all_kernels() { return kernels; }

std::string_view cpu_features()
{
#if PD_X86_KERNELS
    static const std::string features = [] {
        // __builtin_cpu_supports takes its feature name as a literal only.
        const std::pair<const char*, bool> known[] = {
            {"avx2", __builtin_cpu_supports("avx2") != 0},
            {"bmi2", __builtin_cpu_supports("bmi2") != 0},
            {"avx512f", __builtin_cpu_supports("avx512f") != 0},
            {"avx512vl", __builtin_cpu_supports("avx512vl") != 0},
            {"avx512cd", __builtin_cpu_supports("avx512cd") != 0},
            {"avx512ifma", __builtin_cpu_supports("avx512ifma") != 0},
        };
        std::string list;
        for (const auto& [name, present] : known) {
            if (!present)
                continue;
            if (!list.empty())
                list.push_back(' ');
            list.append(name);
        }
        return list;
    }();
    return features;
#else
    return {};  // not an x86-64 build: no features the kernels look at
#endif
}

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

const Kernel* usable_kernel(std::string_view name, std::string_view origin, std::string& error)
{
    const Kernel* k = find_kernel(name);
    if (k == nullptr) {
        error = refusal(origin, name, "no such kernel (one of " + kernel_names() + ")");
        return nullptr;
    }
    if (!k->supported()) {
        error = refusal(origin, name, "this CPU lacks " + std::string(k->requires_isa));
        return nullptr;
    }
    return k;
}

const Kernel* kernel_named_by_environment(std::string& error)
{
    const char* name = std::getenv("PD_KERNEL");
    if (name == nullptr || *name == '\0')
        return &best_kernel();
    return usable_kernel(name, "PD_KERNEL", error);
}

const Kernel& kernel_by_name_or_exit(std::string_view name, std::string_view origin)
{
    std::string error;
    const Kernel* k = usable_kernel(name, origin, error);
    if (k == nullptr)
        refuse(error);
    return *k;
}

const Kernel& kernel_from_environment()
{
    std::string error;
    const Kernel* k = kernel_named_by_environment(error);
    if (k == nullptr)
        refuse(error);
    return *k;
}

}  // namespace pd::lanes
