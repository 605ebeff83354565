#pragma once

#include "platform/platform.h"
#include "real48/lanes.h"
#include "sweep/variants.h"

#include <span>
#include <string_view>

namespace pd::bench {

// The double peer's loop, unchanged, compiled for an instruction set wider
// than the build's in a target region of its own
// (bench/sweep/double_native_region.h), with fused multiply-add allowed:
// `double:native` runs the widest one the CPU has, chosen at run time.
struct NativeDouble {
    std::string_view name;  // "avx512", "avx2"
    std::span<const lanes::CpuFeature> needs;
    void (*run)(Platform&, const SweepVariant&);  // does not return: ends through the platform's exit

    bool supported() const
    {
        for (const lanes::CpuFeature& f : needs)
            if (!f.present())
                return false;
        return true;
    }
};

extern const NativeDouble avx512_native_double;
extern const NativeDouble avx2_native_double;

}  // namespace pd::bench
