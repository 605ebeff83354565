// The double peer's whole loop in the target region of PD_TARGET_FEATURES
// (a list of real48/instruction_sets.h), as run_native_double_sweep, for one
// file per instruction set (double_native_avx512.cpp, ...). The loop's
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

#include "real48/target_region.h"
#if !defined(__clang__)
// x * x + param as one fused multiply-add, as -march=native builds do.
#pragma GCC optimize("fp-contract=fast")
#endif

#include "sweep/orbit_map.h"
#include "sweep/sweep_loop.h"

namespace pd::bench {
namespace {

struct TargetDoubleArithmetic : DoubleArithmetic {};

[[noreturn]] void run_native_double_sweep(Platform& platform, const SweepVariant& variant)
{
    const ScopedRunTimeErrorHandler route_errors(exit_through(platform));
    run_sweep_loop<TargetDoubleArithmetic>(platform, variant);
}

}  // namespace
}  // namespace pd::bench

#include "real48/target_region_end.h"
