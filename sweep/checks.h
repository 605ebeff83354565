#pragma once

#include "real48/run_time_error.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <source_location>

namespace pd {

// The checked 16-bit arithmetic of the builds with arithmetic checks: a value
// outside the range is run-time error 201, an overflow 215. Without checks the
// same operations wrap silently, as 16-bit registers do.
class Checks {
public:
    explicit Checks(bool enabled) : m_enabled(enabled) { }

    // An orbit index about to be used; 201 outside 0..20.
    std::size_t index(std::int16_t k, const std::source_location& where = std::source_location::current()) const
    {
        if (m_enabled && (k < 0 || k > 20))
            run_time_error(RunTimeError::range_check, where);
        return static_cast<std::size_t>(k);
    }

    std::int16_t add(std::int16_t a, std::int16_t b,
                     const std::source_location& where = std::source_location::current()) const
    {
        const int sum = a + b;
        if (m_enabled
            && (sum < std::numeric_limits<std::int16_t>::min() || sum > std::numeric_limits<std::int16_t>::max()))
            run_time_error(RunTimeError::arithmetic_overflow, where);
        return static_cast<std::int16_t>(sum);
    }

    // A rounded pixel coordinate about to be stored in 16 bits.
    std::int16_t coordinate(std::int32_t value,
                            const std::source_location& where = std::source_location::current()) const
    {
        if (m_enabled
            && (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()))
            run_time_error(RunTimeError::range_check, where);
        return static_cast<std::int16_t>(value);
    }

    // A colour about to be passed on as a 16-bit unsigned word.
    std::uint16_t colour(std::int16_t value, const std::source_location& where = std::source_location::current()) const
    {
        if (m_enabled && value < 0)
            run_time_error(RunTimeError::range_check, where);
        return static_cast<std::uint16_t>(value);
    }

private:
    bool m_enabled;
};

}  // namespace pd
