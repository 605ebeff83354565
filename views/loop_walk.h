#pragma once

#include "sweep/orbit_map.h"
#include "sweep/variants.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pd {

// How a sweep loop's walk ended.
enum class LoopEnd : std::uint8_t {
    ended,       // a value passed the end: the loop ends there
    overflowed,  // an addition left the number type's range
    stalled,     // an addition left the value as it was: the loop would never end
    endless,     // the loop would take more values than allowed
};

// The values a sweep loop takes in the arithmetic A, as the sweep steps it:
// first, then each sum with step as long as it does not pass end under the
// test, at most limit values in all (limit >= 1). values ends with every
// value taken (at least first); the result says why the walk stopped.
template <class A>
LoopEnd walk_loop(const typename A::Number& first, const typename A::Number& step, const typename A::Number& end,
                  EndTest test, std::size_t limit, std::vector<typename A::Number>& values)
{
    using N = typename A::Number;
    values.assign(1, first);
    A arithmetic;
    for (;;) {
        const N next = arithmetic.add(values.back(), step);
        if (take_overflow(arithmetic))
            return LoopEnd::overflowed;
        if (A::passes(next, end, test))
            return LoopEnd::ended;
        if (A::passes(next, values.back(), EndTest::greater_or_equal)
            && A::passes(values.back(), next, EndTest::greater_or_equal))
            return LoopEnd::stalled;
        if (values.size() == limit)
            return LoopEnd::endless;
        values.push_back(next);
    }
}

}  // namespace pd
