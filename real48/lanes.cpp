/*
 * Holds the one table of compiled-in kernels and makes every choice from it. The default is the
 * first entry whose CPU features are all present, a lookup by name scans the same table, and a
 * name that cannot be used becomes a one-line refusal. The feature list and the default are worked
 * out on first use and then kept for the life of the process.
 */
#include "real48/lanes.h"

#include "real48/lane_kernels.h"
#include "text/printable.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pd::lanes {

namespace {

#define PD_KERNEL_ADDRESS(name) &name##_kernel,
// The order is the preference: best_kernel() takes the first supported entry and falls back to the
// last, so the last one has to run on any CPU.
constexpr const Kernel* kernels[] = {PD_KERNEL_TABLE(PD_KERNEL_ADDRESS)};
#undef PD_KERNEL_ADDRESS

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
    pd::append_printable(line, name, pd::argument_excerpt);
    line.append(": ").append(reason);
    return line;
}

}  // namespace

std::span<const Kernel* const> all_kernels() { return kernels; }

// An empty needs list passes the loop untested, so a kernel without requirements counts as
// supported.
bool Kernel::supported() const
{
    for (const CpuFeature& f : needs)
        if (!f.present())
            return false;
    return true;
}

std::string Kernel::feature_names() const
{
    std::string names;
    for (const CpuFeature& f : needs) {
        if (!names.empty())
            names.push_back(' ');
        names.append(f.name);
    }
    return names;
}

std::string_view cpu_features()
{
    static const std::string features = [] {
        std::vector<std::string_view> seen;
        std::string list;
        for (const Kernel* k : kernels)
            for (const CpuFeature& f : k->needs) {
                // Kernels may share features. Absent ones are remembered in seen too, so each name
                // is tested and listed at most once.
                if (std::find(seen.begin(), seen.end(), f.name) != seen.end())
                    continue;
                seen.push_back(f.name);
                if (!f.present())
                    continue;
                if (!list.empty())
                    list.push_back(' ');
                list.append(f.name);
            }
        return list;
    }();
    // The view points into the static string, so it stays valid after the call.
    return features;
}

const Kernel& best_kernel()
{
    static const Kernel& best = []() -> const Kernel& {
        for (const Kernel* k : kernels)
            if (k->supported())
                return *k;
        return *kernels[std::size(kernels) - 1];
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

Checked<const Kernel*> usable_kernel(std::string_view name, std::string_view origin)
{
    const Kernel* k = find_kernel(name);
    // This test must come first, since the next one dereferences k.
    if (k == nullptr)
        return Checked<const Kernel*>::failure(refusal(origin, name, "no such kernel (one of " + kernel_names() + ")"));
    if (!k->supported())
        return Checked<const Kernel*>::failure(refusal(origin, name, "this CPU lacks " + k->feature_names()));
    return {k, {}};
}

}  // namespace pd::lanes
