#pragma once

#include "platform/platform.h"
#include "real48/lanes.h"
#include "real48/run_time_error.h"
#include "sweep/variants.h"

namespace pd {

// Runs the whole program for one variant on a platform: opens the screen,
// sweeps param over the columns and start over the rows, and ends the process
// through the platform with exit code 0 once a key has been read. Run-time
// errors end it through the platform too, with their own line and code.
//
// The variant must be well-formed (variants.h); the six programs' variants
// are checked at compile time, and any other is refused with a line on
// standard error and an abort before anything runs.
//
// A column's orbits are computed in the SIMD lanes of `kernel`, which the CPU
// must support; without one, the fastest the CPU has. Every kernel makes the
// same calls.
[[noreturn]] void run_sweep(Platform& platform, const SweepVariant& variant);
[[noreturn]] void run_sweep(Platform& platform, const SweepVariant& variant, const lanes::Kernel& kernel);

// The run-time error handler that ends the process through
// platform.exit_process, with the error's line and number, as a run's every
// other exit does. Install it with ScopedRunTimeErrorHandler for a run.
RunTimeErrorHandler exit_through(Platform& platform);

}  // namespace pd
