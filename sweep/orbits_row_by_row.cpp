// The orbits of a column for the kernel without SIMD lanes ("scalar"): one
// row after another, with the Real48 operations themselves, which is what a
// CPU without AVX2 does fastest (the lane algorithm in a single lane,
// real48/lanes_single_lane.cpp, computes every path of every operation and
// is slower than the operations' own branches).
//
// A column computed ahead of its row loop must not raise anything: every
// operation runs with its outcome, and a column in which one overflows is
// handed back to be run row by row, which raises the error where the
// programs do. No value the six programs reach comes near that range.

#include "real48/bits.h"
#include "real48/compare.h"
#include "real48/real48_bits.h"
#include "sweep/real48_arithmetic.h"
#include "sweep/constants.h"
#include "sweep/lane_orbits.h"

#include <cstddef>
#include <cstdint>

namespace pd::sweep_lanes {

namespace {

using R = Real48Arithmetic;

template <bool logistic, bool divergence_test>
bool compute_rows(const OrbitJob& job)
{
    const Real48Bits param = Real48Bits::from_image(job.param);
    const Real48Bits one_bits(one);
    const Real48Bits limit(divergence_limit);
    const std::size_t stride = job.stride;
    for (std::size_t r = 0; r < stride; ++r) {
        const Real48Bits x0 = Real48Bits::from_image(job.elements[r]);
        Real48Bits x = x0;
        bool diverged = false;
        for (int k = 1; k <= job.iterations; ++k) {
            if constexpr (logistic) {
                const Real48Outcome t = subtract_outcome(one_bits, x);
                const Real48Outcome u = multiply_outcome(x, param);
                const Real48Outcome v = multiply_outcome(u.value, t.value);
                if (t.overflow || u.overflow || v.overflow)
                    return false;
                x = v.value;
            } else {
                const Real48Outcome u = multiply_outcome(x, x);
                const Real48Outcome v = add_outcome(u.value, param);
                if (u.overflow || v.overflow)
                    return false;
                x = v.value;
            }
            if (divergence_test && R::beyond(x, limit)) {
                x = Real48Bits{};
                diverged = true;
            }
            job.elements[static_cast<std::size_t>(k) * stride + r] = x.image();
        }
        job.diverged[r] = diverged ? 1 : 0;
        for (int k = 1; k < job.iterations; ++k) {
            const std::size_t at = static_cast<std::size_t>(k) * stride + r;
            const R::SignOutcome sign = R::sign_of_difference_outcome(Real48Bits::from_image(job.elements[at]), x0);
            if (sign.overflow)
                return false;
            job.signs[at] = static_cast<std::int8_t>(sign.sign);
        }
    }
    return true;
}

bool compute(const OrbitJob& job)
{
    if (job.logistic)
        return job.divergence_test ? compute_rows<true, true>(job) : compute_rows<true, false>(job);
    return job.divergence_test ? compute_rows<false, true>(job) : compute_rows<false, false>(job);
}

}  // namespace

const OrbitKernel scalar_orbits{1, &compute};

}  // namespace pd::sweep_lanes
