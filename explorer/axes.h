#pragma once

#include "views/axes.h"

// The explorer's axes: the ticks of views/axes.h, drawn in margins outside
// the diagram.
namespace pd::explorer {

using pd::param_ticks;
using pd::start_ticks;
using pd::Tick;

// The margins at a scale: the start labels' to the left of the diagram
// (room for axis_label_cells characters and the tick), the param labels'
// strip below it.
inline constexpr int axis_label_cells = 12;
constexpr int axis_left_margin(int scale) { return (axis_label_cells * 8 + 6) * scale; }
constexpr int axis_bottom_strip(int scale) { return (8 + 6) * scale; }

}  // namespace pd::explorer
