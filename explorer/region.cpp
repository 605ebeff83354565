/*
 * Checks whether a region can be drawn and computes the regions that zooms, pans and drags lead
 * to. On both axes the step is the range over the pixel count, and param_at() and start_at() turn
 * a pixel into a value with it. The moves build new bounds and return them unchecked, so
 * resolution_problem() has to be asked before drawing. The preset table, built once, is the one
 * thing kept between calls.
 */
#include "explorer/region.h"

#include "real48/real48_bits.h"
#include "sweep/format.h"
#include "sweep/checked_real48_arithmetic.h"
#include "sweep/variants.h"
#include "views/loop_walk.h"
#include "views/view.h"

#include <algorithm>
#include <cstdlib>

namespace pd::explorer {
namespace {

// Powers of two: multiplying by one changes the exponent byte alone, so a scaled step keeps its
// digits.
constexpr Real48 half = Real48::from_words(0x0080, 0x0000, 0x0000);     // 0.5
constexpr Real48 two = Real48::from_words(0x0082, 0x0000, 0x0000);      // 2.0
constexpr Real48 quarter = Real48::from_words(0x007F, 0x0000, 0x0000);  // 0.25

// The exponent alone decides, whatever the sign. The limit is 160: 2^32 itself has exponent 161
// and is refused.
bool within_range(Real48 x) { return x.exponent() <= largest_exponent; }

// Why low .. high in `pixels` steps cannot be drawn, or nothing.
std::optional<std::string> axis_problem(std::string_view axis, Real48 low, Real48 high, int pixels,
                                        std::string_view unit)
{
    // Comes first because the count divides the range below.
    if (pixels < 1)
        return std::string(axis) + " has no " + std::string(unit);
    if (!within_range(low) || !within_range(high))
        return std::string(axis) + " range reaches beyond +-2^32";
    if (!(compare(high, low) > 0))
        return std::string(axis) + " range is empty";
    const Real48 step = divide(subtract(high, low), real48_from_int(pixels));
    // The loop runs pixels + 1 times when every addition advances by about a
    // step; at the precision wall the additions round to much less (or to
    // nothing), and the loop would run on far beyond the diagram.
    std::vector<Real48Bits> values;
    // For 640 pixels the walk gets a limit of 642, one above the 641 passes expected; one that has
    // not ended by then is taken as a step too fine to add.
    if (walk_loop<CheckedReal48Arithmetic>(Real48Bits(low), Real48Bits(step), Real48Bits(high), EndTest::greater,
                                           static_cast<std::size_t>(pixels) + 2, values)
        != LoopEnd::ended) {
        // Neighbouring Real48 values lie furthest apart at the bound larger in magnitude, so the
        // message names that one.
        const Real48 bound = compare(low.magnitude(), high.magnitude()) > 0 ? low : high;
        return std::string(axis) + " step " + format_real48_trimmed(step, 10) + " is finer than Real48 resolves beside "
            + format_real48_trimmed(bound, 10) + " at " + std::to_string(pixels) + " " + std::string(unit);
    }
    return std::nullopt;
}

Region with_params(Region region, Real48 low, Real48 high)
{
    region.param_low = low;
    region.param_high = high;
    return region;
}

Region with_starts(Region region, Real48 low, Real48 high)
{
    region.start_low = low;
    region.start_high = high;
    return region;
}

}  // namespace

const std::array<Preset, 6>& presets()
{
    static_assert(std::size(variants::all) == 6);
    // Filled at the first call, once even when threads race to it, and kept until the program
    // ends, so the returned reference stays valid.
    static const std::array<Preset, 6> table = [] {
        std::array<Preset, 6> t;
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = {variants::all[i].name, variant_region(*variants::all[i].variant)};
        return t;
    }();
    return table;
}

std::optional<std::size_t> preset_index(std::string_view name)
{
    const auto& table = presets();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return i;
    return std::nullopt;
}

// The width must not be zero. The quotient is rounded, so the steps added up may miss param_high
// slightly.
Real48 param_step(const Region& region, Size size)
{
    return divide(subtract(region.param_high, region.param_low), real48_from_int(size.width));
}

Real48 start_step(const Region& region, Size size)
{
    return divide(subtract(region.start_high, region.start_low), real48_from_int(size.height));
}

// Multiplies the step by x instead of adding it x times, so rounding does not pile up with x; the
// last bits can differ from a value reached by repeated addition.
Real48 param_at(const Region& region, Size size, int x)
{
    return add(region.param_low, multiply(real48_from_int(x), param_step(region, size)));
}

Real48 start_at(const Region& region, Size size, int y)
{
    // Rows count from the top, starts from the bottom: at height 480, y = 479 gives start_low and
    // y = 0 gives 479 steps more, one short of start_high.
    return add(region.start_low, multiply(real48_from_int(size.height - 1 - y), start_step(region, size)));
}

std::optional<std::string> resolution_problem(const Region& region, Size size)
{
    if (auto problem = axis_problem("param", region.param_low, region.param_high, size.width, "columns"))
        return problem;
    if (auto problem = axis_problem("start", region.start_low, region.start_high, size.height, "rows"))
        return problem;
    // What the renderer checks besides; with the checks above it finds
    // nothing more, and the explorer can never show a region it refuses.
    if (const Checked<View> view = region_view(region, size); !view.ok())
        return view.error;
    return std::nullopt;
}

std::optional<Region> zoomed_to(const Region& region, Size size, Pixel from, Pixel to)
{
    const int left = std::min(from.x, to.x);
    const int right = std::max(from.x, to.x);
    const int top = std::min(from.y, to.y);
    const int bottom = std::max(from.y, to.y);
    if (right - left < 1 || bottom - top < 1)
        return std::nullopt;
    Region r = with_params(region, param_at(region, size, left), param_at(region, size, right));
    return with_starts(r, start_at(region, size, bottom), start_at(region, size, top));
}

namespace {

// The region whose steps are the old ones times factor (exact: a power of
// two), laid out so that the pixel at keeps its param and start.
Region rescaled_at(const Region& region, Size size, Pixel at, Real48 factor)
{
    // With width 640, at.x 160 and factor 0.5, 160 half steps go to the left and 480 to the right:
    // the new range is 320 old steps wide and column 160 still shows p, up to rounding.
    const Real48 p = param_at(region, size, at.x);
    const Real48 s = start_at(region, size, at.y);
    const Real48 dp = multiply(param_step(region, size), factor);
    const Real48 ds = multiply(start_step(region, size), factor);
    // Columns left of the pixel: at.x; right of it: width - at.x. Rows below
    // it: height - 1 - at.y; above it: at.y + 1.
    const Region r = with_params(region, subtract(p, multiply(real48_from_int(at.x), dp)),
                                 add(p, multiply(real48_from_int(size.width - at.x), dp)));
    return with_starts(r, subtract(s, multiply(real48_from_int(size.height - 1 - at.y), ds)),
                       add(s, multiply(real48_from_int(at.y + 1), ds)));
}

}  // namespace

Region zoomed_in_at(const Region& region, Size size, Pixel at) { return rescaled_at(region, size, at, half); }

Region zoomed_out_at(const Region& region, Size size, Pixel at) { return rescaled_at(region, size, at, two); }

Region panned(const Region& region, Direction direction)
{
    // Both bounds move by the same amount, so the width is kept apart from rounding: 2 to 4 panned
    // right becomes 2.5 to 4.5.
    const Real48 dp = multiply(subtract(region.param_high, region.param_low), quarter);
    const Real48 ds = multiply(subtract(region.start_high, region.start_low), quarter);
    switch (direction) {
    case Direction::left:
        return with_params(region, subtract(region.param_low, dp), subtract(region.param_high, dp));
    case Direction::right:
        return with_params(region, add(region.param_low, dp), add(region.param_high, dp));
    case Direction::up:
        return with_starts(region, add(region.start_low, ds), add(region.start_high, ds));
    case Direction::down:
        return with_starts(region, subtract(region.start_low, ds), subtract(region.start_high, ds));
    }
    return region;
}

Region dragged(const Region& region, Size size, int dx, int dy)
{
    Region r = region;
    if (dx != 0) {
        // With 640 columns over 2 to 4, dx = 64 is a shift of 0.2, and the region becomes 1.8 to
        // 3.8.
        const Real48 shift = multiply(real48_from_int(dx), param_step(region, size));
        r = with_params(r, subtract(region.param_low, shift), subtract(region.param_high, shift));
    }
    if (dy != 0) {
        const Real48 shift = multiply(real48_from_int(dy), start_step(region, size));
        r = with_starts(r, add(region.start_low, shift), add(region.start_high, shift));
    }
    return r;
}

std::optional<Real48> magnification(const Region& reference, const Region& region)
{
    // A reference range of 2 and a region range of 0.5 give 4. A zero width is refused because it
    // divides.
    const Real48 width = subtract(region.param_high, region.param_low);
    const Real48 reference_width = subtract(reference.param_high, reference.param_low);
    // The quotient stays inside the range when the exponents are not too far apart.
    if (width.is_zero() || reference_width.exponent() > width.exponent() + 120)
        return std::nullopt;
    return divide(reference_width, width);
}

}  // namespace pd::explorer
