#pragma once

#include "real48/real48.h"
#include "sweep/variants.h"
#include "views/view.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The part of the explorer that knows no window: which region of a map is on
// the screen, and how zooming and panning move it. Every value is a Real48
// and every step one Real48 operation, so a region reached by the same
// gestures is the same region, bit for bit, on any machine.
namespace pd::explorer {

// The region on the screen is a views Region (views/view.h), drawn as its
// region view at whatever Size the diagram has: param from param_low
// (column 0) towards param_high, start from start_low (bottom row) towards
// start_high.

// A pixel of the diagram: x from 0 at the left, y from 0 at the top.
struct Pixel {
    int x = 0;
    int y = 0;
};

/*----------------------------------------------------------------------------
| The six programs' data regions
*----------------------------------------------------------------------------*/

struct Preset {
    std::string_view name;  // the program's name
    Region region;          // its param and start ranges, iterations and divergence colour
};

// logwide, logzoom, quadwide, quadzoom, logfine8, logfine16, in that order.
const std::array<Preset, 6>& presets();
// The preset called name, or nothing.
std::optional<std::size_t> preset_index(std::string_view name);

// The colour the divergence test marks with when it is switched on in a
// region that had none.
inline constexpr std::uint8_t default_divergence_colour = 14;

/*----------------------------------------------------------------------------
| Arithmetic of a region on a diagram of a given size
*----------------------------------------------------------------------------*/

// The region's steps at this size, as a region view computes them:
// param_step = (param_high - param_low) / width, start_step likewise with height.
Real48 param_step(const Region& region, Size size);
Real48 start_step(const Region& region, Size size);

// The param that column x shows, param_low + x * param_step, and the start
// that row y shows, start_low + (height - 1 - y) * start_step (the bottom row
// is start_low). Columns and rows outside the diagram give the values the
// same steps reach there.
Real48 param_at(const Region& region, Size size, int x);
Real48 start_at(const Region& region, Size size, int y);

// Regions stay within +-2^32: every zoom and pan product then lies far inside
// the Real48 range, and no region operation can overflow.
inline constexpr std::uint8_t largest_exponent = 129 + 31;  // exponent byte of values below 2^32

// Why the region cannot be drawn at this size, or nothing when it can: an
// empty or reversed range, a bound beyond +-2^32, or a step that vanishes
// beside a bound (adding it leaves the bound as it was, which is the
// precision wall: the region is narrower than Real48 resolves at this many
// pixels). One line, for the status line.
std::optional<std::string> resolution_problem(const Region& region, Size size);

/*----------------------------------------------------------------------------
| Moves. Each gives the new region, computed from the old one at this size;
| whether it can be drawn is resolution_problem's question.
*----------------------------------------------------------------------------*/

// The columns from `from` to `to` and the rows between them become the whole
// diagram: param from the param of the left column to that of the right one,
// start from the start of the bottom row to that of the top one. The corners
// may come in any order; nothing when the rectangle is not at least two
// pixels wide and two high.
std::optional<Region> zoomed_to(const Region& region, Size size, Pixel from, Pixel to);

// Twice as close (factor 2) or twice as far (factor 1/2) around a pixel,
// which keeps its param and start: the steps are halved or doubled (exact),
// and the bounds laid out from the pixel's values with them.
Region zoomed_in_at(const Region& region, Size size, Pixel at);
Region zoomed_out_at(const Region& region, Size size, Pixel at);

enum class Direction { left, right, up, down };

// A quarter of the region's width (or height) further in one direction:
// left shows smaller params, up larger starts.
Region panned(const Region& region, Direction direction);

// The picture follows the pointer: dragged by (dx, dy) pixels, the region
// moves by -dx columns and +dy rows (dragging down shows larger starts).
Region dragged(const Region& region, Size size, int dx, int dy);

// How many times narrower region's param range is than reference's, for the
// status line; nothing when the quotient would leave the Real48 range.
std::optional<Real48> magnification(const Region& reference, const Region& region);

}  // namespace pd::explorer
