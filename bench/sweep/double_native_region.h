// The double peer's whole loop in a target region, and its descriptor
// NAME_native_double, for one file per instruction set, which names both
// before it includes this:
//
//     #define PD_NATIVE_NAME avx512
//     #define PD_NATIVE_FEATURES PD_AVX512_FMA_FEATURES  // of real48/instruction_sets.h
//
// The loop's
// headers are read first inside the region, so that their templates are
// compiled for its target; they are instantiated with an arithmetic type of
// this file's own, so that no instance is shared with code compiled for any
// x86-64. Everything else they rely on is included before the region.

#include "number_types/double_arithmetic.h"
#include "bench/sweep/double_native.h"
#include "platform/platform.h"
#include "real48/bits.h"
#include "real48/instruction_sets.h"
#include "real48/lanes.h"
#include "real48/run_time_error.h"
#include "sweep/checks.h"
#include "sweep/column_orbits.h"
#include "sweep/constants.h"
#include "sweep/label_text.h"
#include "sweep/sweep.h"
#include "sweep/variants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <source_location>
#include <span>
#include <utility>
#include <vector>

#define PD_TARGET_FEATURES PD_NATIVE_FEATURES
#include "real48/target_region.h"
#if !defined(__clang__)
// x * x + param as one fused multiply-add, as -march=native builds do.
#pragma GCC optimize("fp-contract=fast")
#endif

#include "sweep/orbit_map.h"
#include "sweep/sweep_loop.h"

namespace pd::bench {
namespace {

struct TargetDoubleArithmetic : DoubleArithmetic { };

[[noreturn]] void run_native_double_sweep(Platform& platform, const SweepVariant& variant)
{
    const ScopedRunTimeErrorHandler route_errors(exit_through(platform));
    run_sweep_loop<TargetDoubleArithmetic>(platform, variant);
}

}  // namespace
}  // namespace pd::bench

#include "real48/target_region_end.h"

namespace pd::bench {

namespace {

constexpr lanes::CpuFeature needs[] = {PD_NATIVE_FEATURES(PD_CPU_FEATURE, PD_NEXT_CPU_FEATURE)};

}  // namespace

#define PD_NATIVE_TEXT_(name) #name
#define PD_NATIVE_TEXT(name) PD_NATIVE_TEXT_(name)
#define PD_NATIVE_DESCRIPTOR_(name) name##_native_double
#define PD_NATIVE_DESCRIPTOR(name) PD_NATIVE_DESCRIPTOR_(name)
const NativeDouble PD_NATIVE_DESCRIPTOR(PD_NATIVE_NAME){PD_NATIVE_TEXT(PD_NATIVE_NAME), needs,
                                                        &run_native_double_sweep};

}  // namespace pd::bench
