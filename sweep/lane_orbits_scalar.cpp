// The orbits of a column without SIMD lanes: one row after another, with the
// scalar operations themselves, which is what a CPU without AVX2 does
// fastest (the lane algorithm in a single lane computes every path of every
// operation and is slower than the operations' own branches).
//
// The scalar operations raise run-time error 205 where they overflow, and a
// column computed ahead of its row loop must not raise anything: so every
// operand is first held against the range in which an overflow is possible at
// all, and a column with such an operand is handed back to be run row by row.
// That range is far beyond every value the six programs reach (exponent
// byte 255 for a sum, exponent bytes adding up to 383 for a product).

#include "real48/bits.h"
#include "real48/compare.h"
#include "real48/real48_bits.h"
#include "sweep/constants.h"
#include "sweep/lane_orbits.h"
#include "sweep/real48_arithmetic.h"

#include <cstddef>
#include <cstdint>

namespace pd::sweep_lanes::detail {

namespace {

using R = Real48Arithmetic;

// Neither a + b nor a - b can overflow: a result exponent of 256 needs the
// larger exponent byte to be 255.
PD_ALWAYS_INLINE bool sum_in_range(Real48Bits a, Real48Bits b) { return a.exponent() < 255 && b.exponent() < 255; }

// a * b cannot overflow: its exponent is at most ex + ey - 127.
PD_ALWAYS_INLINE bool product_in_range(Real48Bits a, Real48Bits b) { return a.exponent() + b.exponent() < 383; }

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
                if (!sum_in_range(one_bits, x) || !product_in_range(x, param))
                    return false;
                const Real48Bits t = R::subtract(one_bits, x);
                const Real48Bits u = R::multiply(x, param);
                if (!product_in_range(u, t))
                    return false;
                x = R::multiply(u, t);
            } else {
                if (!product_in_range(x, x))
                    return false;
                const Real48Bits u = R::multiply(x, x);
                if (!sum_in_range(u, param))
                    return false;
                x = R::add(u, param);
            }
            if (divergence_test && R::beyond(x, limit)) {
                x = Real48Bits {};
                diverged = true;
            }
            job.elements[static_cast<std::size_t>(k) * stride + r] = x.image();
        }
        job.diverged[r] = diverged ? 1 : 0;
        for (int k = 1; k < job.iterations; ++k) {
            const std::size_t at = static_cast<std::size_t>(k) * stride + r;
            const Real48Bits xk = Real48Bits::from_image(job.elements[at]);
            if (!sum_in_range(xk, x0))
                return false;
            job.signs[at] = static_cast<std::int8_t>(R::sign_of_difference(xk, x0));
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

const OrbitKernel scalar_orbits {1, &compute};

}  // namespace pd::sweep_lanes::detail
