#pragma once

#include "real48/storage.h"

#include <compare>
#include <cstdint>
#include <source_location>

namespace pd {

// The same 48 bits as a Real48, widened to a 64-bit integer, for computing.
// A Real48 is six bytes, the form in which values are stored; compilers
// handle a 64-bit integer far better than a six-byte aggregate, keeping it in
// one register through a chain of operations. The operations are defined on
// this form; their Real48 versions (real48.h) convert on the way in and out,
// bit for bit. Code that runs long chains of operations (the sweep loop)
// computes on this form directly.
class Real48Bits : public detail::Real48Fields<Real48Bits> {
public:
    constexpr Real48Bits() = default;  // zero
    constexpr explicit Real48Bits(Real48 x) : m_image(x.image()) { }

    // From the 48-bit image (see storage.h); bits above 47 are dropped.
    static constexpr Real48Bits from_image(std::uint64_t image)
    {
        Real48Bits r;
        r.m_image = image & detail::image_mask;
        return r;
    }
    constexpr std::uint64_t image() const { return m_image; }
    constexpr Real48 to_real48() const { return Real48::from_image(m_image); }

private:
    std::uint64_t m_image = 0;
};

// The operations of real48.h on the widened form, with the same results bit
// for bit and the same run-time errors.
constexpr Real48Bits add(Real48Bits x, Real48Bits y, std::source_location where = std::source_location::current());
constexpr Real48Bits subtract(Real48Bits x, Real48Bits y,
                              std::source_location where = std::source_location::current());
constexpr Real48Bits multiply(Real48Bits x, Real48Bits y,
                              std::source_location where = std::source_location::current());
constexpr Real48Bits divide(Real48Bits x, Real48Bits y, std::source_location where = std::source_location::current());
constexpr std::weak_ordering compare(Real48Bits x, Real48Bits y);
constexpr std::int32_t round_to_int32(Real48Bits x, std::source_location where = std::source_location::current());

// What an operation that can fail gives: its value, or zero with the flag set
// where it has none, as the SIMD lanes report it (lanes.h). The operations
// above raise their run-time error on the flag; the checked arithmetic of
// the views (sweep/checked_real48_arithmetic.h) reads it instead.
struct Real48Outcome {
    Real48Bits value;
    bool overflow = false;
};
struct Int32Outcome {
    std::int32_t value = 0;
    bool invalid = false;  // the nearest integer is outside the 32-bit range
};

// The same operations with their outcome: each is the one computation the
// operation above runs, before it looks at the flag.
constexpr Real48Outcome add_outcome(Real48Bits x, Real48Bits y);
constexpr Real48Outcome subtract_outcome(Real48Bits x, Real48Bits y);
constexpr Real48Outcome multiply_outcome(Real48Bits x, Real48Bits y);
constexpr Real48Outcome divide_outcome(Real48Bits x, Real48Bits y);  // y not zero
constexpr Int32Outcome round_to_int32_outcome(Real48Bits x);

}  // namespace pd

// Implementation details follow.
#include "real48/add.h"
#include "real48/compare.h"
#include "real48/divide.h"
#include "real48/multiply.h"
#include "real48/round.h"
