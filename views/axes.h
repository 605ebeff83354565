#pragma once

#include "views/view.h"

#include <string>
#include <vector>

// A diagram's axes: ticks at round numbers of param along the bottom edge
// and of start along the left one, for the explorer's margins and the
// figures alike.
namespace pd {

// A tick: the pixel column (param) or row (start) a round number maps to by
// the view's own rules, and its label ("1.75", "-0.004", "120").
struct Tick {
    int pixel = 0;
    std::string label;
    friend bool operator==(const Tick&, const Tick&) = default;
};

// Ticks at the multiples of the smallest step of 1, 2 or 5 times a power of
// ten that puts consecutive ticks at least `spacing` pixels apart, and (for
// param) leaves room between labels of `cell` pixels a character. Each
// label is the exact decimal of its multiple; its place is that decimal read
// into the nearest Real48 and mapped as the sweep maps a value. Only ticks
// that fall on the diagram are kept.
std::vector<Tick> param_ticks(const View& view, int spacing, int cell);
std::vector<Tick> start_ticks(const View& view, int spacing);

}  // namespace pd
