/*
 * Refuses a variant that is not well-formed, then runs the batched sweep loop in Real48
 * arithmetic, on the best kernel unless the caller passes one. While it runs, exit_through's
 * handler turns run-time errors into platform exits.
 */
#include "sweep/sweep.h"

#include "sweep/real48_arithmetic.h"
#include "sweep/sweep_loop.h"

#include <cstdio>
#include <cstdlib>

namespace pd {

RunTimeErrorHandler exit_through(Platform& platform)
{
    const auto exit = [](void* context, int code, std::string_view console_line) {
        static_cast<Platform*>(context)->exit_process(code, console_line);
    };
    // The lambda captures nothing; platform travels as the context pointer and must outlive the
    // handler.
    return {exit, &platform};
}

void run_sweep(Platform& platform, const SweepVariant& variant) { run_sweep(platform, variant, lanes::best_kernel()); }

void run_sweep(Platform& platform, const SweepVariant& variant, const lanes::Kernel& kernel)
{
    if (!well_formed(variant)) {
        std::fputs("run_sweep: the variant is not well-formed (iterations outside 2..20, a colour above 15, "
                   "or a loop that does not step up to its bound)\n",
                   stderr);
        std::abort();
    }
    const ScopedRunTimeErrorHandler route_errors(exit_through(platform));
    run_sweep_loop<Real48Arithmetic>(platform, variant, kernel);
}

}  // namespace pd
