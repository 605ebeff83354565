#pragma once

#include "real48/bits.h"
#include "real48/image.h"
#include "real48/run_time_error.h"

#include <cstdint>
#include <source_location>

namespace pd {

class Real48;

// The same 48 bits as a Real48, widened to a 64-bit integer, for computing.
// A Real48 is six bytes, the form in which values are stored; compilers
// handle a 64-bit integer far better than a six-byte aggregate, keeping it in
// one register through a chain of operations. The operations are defined on
// this form (add.h, multiply.h, divide.h, round.h, compare.h); the verbs of
// real48.h convert on the way in and out, bit for bit. Code that runs long
// chains of operations (the sweep loop) computes on this form directly.
class Real48Bits : public detail::Real48Fields<Real48Bits> {
public:
    constexpr Real48Bits() = default;  // zero
    // The conversions to and from Real48 are defined with that class, in
    // real48.h: code that converts includes it.
    constexpr explicit Real48Bits(Real48 x);
    constexpr Real48 to_real48() const;

    // From the 48-bit image (see image.h); bits above 47 are dropped.
    static constexpr Real48Bits from_image(std::uint64_t image)
    {
        Real48Bits r;
        r.m_image = image & detail::image_mask;
        return r;
    }
    constexpr std::uint64_t image() const { return m_image; }

private:
    std::uint64_t m_image = 0;
};

// What an operation that can fail gives: its value, or zero with the flag set
// where it has none, as the SIMD lanes report it (lanes.h). Every operation
// is computed in this form (add_outcome and the others); the verbs of
// real48.h and the sweep's Real48Arithmetic raise the run-time error on the
// flag, and callers that must go on past an overflow read it themselves.
struct Real48Outcome {
    Real48Bits value;
    bool overflow = false;
};
struct Int32Outcome {
    std::int32_t value = 0;
    bool invalid = false;  // the nearest integer is outside the 32-bit range
};

// The value of an outcome, or its run-time error raised at `where`: 205 for
// an overflow, 207 for an integer out of range.
PD_ALWAYS_INLINE constexpr Real48Bits
value_or_run_time_error(Real48Outcome r, std::source_location where = std::source_location::current())
{
    if (r.overflow) [[unlikely]]
        run_time_error(RunTimeError::overflow, where);
    return r.value;
}
PD_ALWAYS_INLINE constexpr std::int32_t
value_or_run_time_error(Int32Outcome r, std::source_location where = std::source_location::current())
{
    if (r.invalid) [[unlikely]]
        run_time_error(RunTimeError::invalid_conversion, where);
    return r.value;
}

}  // namespace pd
