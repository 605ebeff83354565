#pragma once

#include "real48/real48.h"
#include "sweep/label_text.h"

#include <cstdint>
#include <cstdio>

namespace pd {

// A Real48 as sign, 40-bit integer significand and power of two:
// value = (negative ? -1 : 1) * significand * 2^power; zero has significand 0.
// Every Real48 value fits exactly in any binary type of 40 bits or more.
struct ExactParts {
    bool negative;
    std::uint64_t significand;
    int power;
};

constexpr ExactParts exact_parts(Real48 x)
{
    if (x.is_zero())
        return {false, 0, 0};
    return {x.is_negative(), x.significand(), static_cast<int>(x.exponent()) - 168};
}

// The label text of a peer: printf's "%17.10E" for width 17 (width - 7
// digits after the point), right-aligned in `width` columns. It is given the
// value as a double, which holds every 40-bit value exactly, so the digits
// are the correctly rounded decimal of the peer's own value.
inline LabelText label_from_double(double x, int width)
{
    char text[LabelText::capacity + 1];
    const int precision = width > 8 ? width - 7 : 1;
    const int length = std::snprintf(text, sizeof text, "%*.*E", width, precision, x);
    LabelText label;
    for (int i = 0; i < length && i < static_cast<int>(LabelText::capacity); ++i)
        label.push_back(text[i]);
    return label;
}

}  // namespace pd
