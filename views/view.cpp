/*
 * Builds and checks the constants a sweep runs on, and walks them into a grid of values with their
 * pixel columns and rows. Region bounds, as texts or numbers, pass through region_view into
 * plan_region, which derives steps and scales and then has plan_view try the result. The way back,
 * from view to region, rebuilds the view and compares it bit for bit. Planning stops at the first
 * failure, which travels as the error text of a Checked value.
 */
#include "views/view.h"

#include "real48/parse.h"
#include "real48/real48_bits.h"
#include "sweep/constants.h"
#include "sweep/format.h"
#include "sweep/checked_real48_arithmetic.h"
#include "views/loop_walk.h"

#include <bit>
#include <limits>
#include <utility>

namespace pd {

namespace {

constexpr bool same_bits(Real48 a, Real48 b) { return a.words() == b.words(); }

// Runs before any loop is walked, because walk takes its limit from width or height. A divergence
// colour above 15 passes while the test is off, just as same_view ignores it then.
Checked<void> check_shape(const View& view)
{
    using Failure = Checked<void>;
    const auto side = [](const char* name, int value) {
        return Failure::failure(std::string(name) + " " + std::to_string(value) + " is outside 1.."
                                + std::to_string(max_view_side));
    };
    if (view.width < 1 || view.width > max_view_side)
        return side("width", view.width);
    if (view.height < 1 || view.height > max_view_side)
        return side("height", view.height);
    if (!iterations_in_range(view.variant))
        return Failure::failure("iterations " + std::to_string(view.variant.iterations) + " is outside "
                                + std::to_string(min_iterations) + ".." + std::to_string(max_iterations));
    if (view.variant.divergence_test && view.variant.divergence_colour > 15)
        return Failure::failure("divergence colour " + std::to_string(view.variant.divergence_colour)
                                + " is outside 0..15");
    return {};
}

struct Loop {
    const char* value;  // "param" or "start"
    const char* unit;   // "columns" or "rows"
    const char* side;   // "width" or "height"
    int size;
    Real48 first, step, end;
    EndTest test;
};

// The values the loop takes, as the sweep steps it: at least one, and at
// most size + 2.
Checked<std::vector<Real48>> walk(const Loop& loop)
{
    using Failure = Checked<std::vector<Real48>>;
    const std::string name = loop.value;
    // At width 640 the limit is 642: cutting a range into 640 steps gives 641 points when its end
    // is taken too, which leaves one to spare. It also bounds the list when the step never reaches
    // the end.
    const std::size_t limit = static_cast<std::size_t>(loop.size) + 2;
    std::vector<Real48Bits> taken;
    const LoopEnd end = walk_loop<CheckedReal48Arithmetic>(Real48Bits(loop.first), Real48Bits(loop.step),
                                                           Real48Bits(loop.end), loop.test, limit, taken);
    // Needs a non-empty list whatever the outcome, since back() on an empty vector is undefined.
    const Real48 v = taken.back().to_real48();  // the last value taken
    switch (end) {
    case LoopEnd::ended:
        break;
    case LoopEnd::overflowed:
        return Failure::failure(name + " overflows Real48 after " + std::to_string(taken.size()) + " " + loop.unit
                                + " (" + describe(v) + " + " + name + "_step " + describe(loop.step) + ")");
    case LoopEnd::stalled: {
        std::string line = name + "_step " + describe(loop.step) + " does not advance " + name + " from " + describe(v);
        // The exponent is the biased one in the low byte of the image, and a number has 40
        // significant bits, so an exponent lower by 40 with a zero mantissa is half a last place.
        // For v = 1 it is 129, and 129 - 40 = 89 stands for 2^-40, half of 2^-39. From 40 down no
        // such number exists, as exponent 0 means zero, so the hint is left out.
        if (!v.is_zero() && v.exponent() > 40 && !loop.step.is_zero()) {
            // Half a unit in the last place of v is the least step that moves it.
            const Real48 half_unit = Real48Bits::from_image(static_cast<std::uint64_t>(v.exponent() - 40)).to_real48();
            line += ": the " + name + " range is narrower than Real48 resolves at this " + loop.side
                + "; steps below about " + format_real48_trimmed(half_unit, 11) + " leave it unchanged";
            // The step is not zero here, as divide_outcome needs.
            if (const Real48Outcome ratio = divide_outcome(Real48Bits(half_unit), Real48Bits(loop.step.magnitude()));
                !ratio.overflow)
                line += ", " + format_real48_trimmed(ratio.value.to_real48(), 11) + " times this step";
        }
        return Failure::failure(line);
    }
    // Unlike a stall, the value still moves here, but too slowly or away from the end.
    case LoopEnd::endless:
        return Failure::failure("the " + name + " loop does not end within " + std::to_string(limit) + " " + loop.unit
                                + " (" + loop.side + " " + std::to_string(loop.size) + " + 2): " + name + "_first "
                                + describe(loop.first) + " does not pass " + name + "_end " + describe(loop.end)
                                + " in steps of " + describe(loop.step));
    }
    std::vector<Real48> values;
    values.reserve(taken.size());
    for (const Real48Bits x : taken)
        values.push_back(x.to_real48());
    return {std::move(values), {}};
}

}  // namespace

// round((value - origin) * scale), or round(base - (value - origin) * scale)
// with a base, each step one operation whose outcome is looked at.
std::optional<std::int16_t> map_coordinate(Real48 value, Real48 origin, Real48 scale, const Real48* base)
{
    // The order of the operations matters, since each one rounds. With origin 2, scale 240 and
    // base 479, the value 3 gives (3 - 2) * 240 = 240, then row 479 - 240 = 239.
    const Real48Outcome t = subtract_outcome(Real48Bits(value), Real48Bits(origin));
    if (t.overflow)
        return std::nullopt;
    Real48Outcome u = multiply_outcome(t.value, Real48Bits(scale));
    if (u.overflow)
        return std::nullopt;
    // Rows pass a base, so with a positive scale larger starts land higher in the picture; columns
    // pass null.
    if (base != nullptr) {
        u = subtract_outcome(Real48Bits(*base), u.value);
        if (u.overflow)
            return std::nullopt;
    }
    const Int32Outcome n = round_to_int32_outcome(u.value);
    // Tested before the narrowing cast, which would wrap 40000 to -25536. Places outside the
    // picture, such as -1, pass: only what int16 cannot hold is refused.
    if (n.invalid || n.value < std::numeric_limits<std::int16_t>::min()
        || n.value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(n.value);
}

std::string describe(Real48 x) { return to_decimal_string(x) + " (" + to_words_string(x) + ")"; }

// A field added to View or SweepVariant must be added here too, or region_of would accept views
// that differ in it. The divergence colour counts only while the test is on; looking at x's flag
// is enough, as both flags are equal by then.
bool same_view(const View& a, const View& b)
{
    const SweepVariant& x = a.variant;
    const SweepVariant& y = b.variant;
    return a.width == b.width && a.height == b.height && same_bits(a.row_base, b.row_base) && a.label == b.label
        && x.map_kind == y.map_kind && x.iterations == y.iterations && same_bits(x.param_first, y.param_first)
        && same_bits(x.param_step, y.param_step) && same_bits(x.param_end, y.param_end)
        && x.param_end_test == y.param_end_test && same_bits(x.start_first, y.start_first)
        && same_bits(x.start_step, y.start_step) && same_bits(x.start_end, y.start_end)
        && x.start_end_test == y.start_end_test && same_bits(x.column_origin, y.column_origin)
        && same_bits(x.column_scale, y.column_scale) && same_bits(x.row_origin, y.row_origin)
        && same_bits(x.row_scale, y.row_scale) && x.divergence_test == y.divergence_test
        && (!x.divergence_test || x.divergence_colour == y.divergence_colour) && x.pixel_on_hit == y.pixel_on_hit
        && x.arithmetic_checks == y.arithmetic_checks;
}

// Uses the shared constant row_base, whereas plan_region computes its own from the height. Nothing
// is checked here.
View preset_view(const SweepVariant& variant) { return View{variant, 640, 480, row_base, true}; }

std::optional<View> find_preset(std::string_view name)
{
    for (const auto& nv : variants::all)
        if (name == nv.name)
            return preset_view(*nv.variant);
    return std::nullopt;
}

// An absent divergence colour equals only another absent one, not colour 0.
bool same_region(const Region& a, const Region& b)
{
    return a.map == b.map && same_bits(a.param_low, b.param_low) && same_bits(a.param_high, b.param_high)
        && same_bits(a.start_low, b.start_low) && same_bits(a.start_high, b.start_high) && a.iterations == b.iterations
        && a.divergence_colour == b.divergence_colour;
}

// Drops steps, origins, scales and end tests, so different views can give the same region, which
// is why region_of checks the result. A colour left over while the test is off becomes no colour.
Region variant_region(const SweepVariant& v)
{
    Region r;
    r.map = v.map_kind;
    r.param_low = v.param_first;
    r.param_high = v.param_end;
    r.start_low = v.start_first;
    r.start_high = v.start_end;
    r.iterations = v.iterations;
    r.divergence_colour = v.divergence_test ? std::optional<std::uint8_t>(v.divergence_colour) : std::nullopt;
    return r;
}

// Fills in a whole view from the bounds, then lets plan_view walk it, so success means that the
// grid exists; it is returned with the view.
Checked<PlannedView> plan_region(const Region& r, Size size)
{
    using Failure = Checked<PlannedView>;
    View view;
    view.width = size.width;
    view.height = size.height;
    view.label = false;
    SweepVariant& v = view.variant;
    v.map_kind = r.map;
    v.iterations = static_cast<std::int16_t>(r.iterations);
    v.divergence_test = r.divergence_colour.has_value();
    v.divergence_colour = r.divergence_colour.value_or(0);
    v.pixel_on_hit = false;
    // Exactly one of the divergence test and the arithmetic checks is on; region_of refuses a view
    // with any other pairing.
    v.arithmetic_checks = !v.divergence_test;
    v.param_end_test = EndTest::greater;
    v.start_end_test = EndTest::greater;
    // Tests the region's own count, not the narrowed copy: 65736 would become 200 as int16, and
    // check_shape sees only that copy.
    if (r.iterations < min_iterations || r.iterations > max_iterations)
        return Failure::failure("iterations " + std::to_string(r.iterations) + " is outside "
                                + std::to_string(min_iterations) + ".." + std::to_string(max_iterations));
    if (Checked<void> shape = check_shape(view); !shape.ok())
        return Failure::failure(std::move(shape.error));

    // One axis: first = low, step = (high - low) / n, origin = low, scale = n / (high - low).
    struct Axis {
        Real48 step, scale;
    };
    // For 2 .. 4 and n = 480 the step is 2 / 480 and the scale 240. The two quotients are rounded
    // separately, so their product need not be exactly 1.
    const auto axis = [](const char* name, Real48 low, Real48 high, int n) -> Checked<Axis> {
        const std::string range = std::string(name) + " range " + describe(low) + " .. " + describe(high);
        if (compare(high, low) <= 0)
            return Checked<Axis>::failure(range + " is empty: its end must lie above its start");
        // Valid bounds can lie too far apart: -1.5e38 .. 1.5e38 is 3e38 wide, and Real48 ends near
        // 1.7e38.
        const Real48Outcome width = subtract_outcome(Real48Bits(high), Real48Bits(low));
        if (width.overflow)
            return Checked<Axis>::failure(range + ": its width overflows Real48");
        // n is at least 1 (check_shape); a width that underflows to zero
        // has no scale, as one that overflows.
        const Real48Bits count(real48_from_int(n));
        const Real48Outcome step = divide_outcome(width.value, count);
        const Real48Outcome scale
            = width.value.is_zero() ? Real48Outcome{{}, true} : divide_outcome(count, width.value);
        // A step too small to move its value passes here; the walk in plan_view reports it as
        // stalled.
        if (step.overflow || scale.overflow)
            return Checked<Axis>::failure(range + ": " + name + " scale " + std::to_string(n) + " / "
                                          + describe(width.value.to_real48()) + " overflows Real48");
        return {Axis{step.value.to_real48(), scale.value.to_real48()}, {}};
    };
    const auto param = axis("param", r.param_low, r.param_high, size.width);
    if (!param.ok())
        return Failure::failure(param.error);
    const auto start = axis("start", r.start_low, r.start_high, size.height);
    if (!start.ok())
        return Failure::failure(start.error);

    v.param_first = r.param_low;
    v.param_step = param.value->step;
    v.param_end = r.param_high;
    v.column_origin = r.param_low;
    v.column_scale = param.value->scale;
    v.start_first = r.start_low;
    v.start_step = start.value->step;
    v.start_end = r.start_high;
    v.row_origin = r.start_low;
    v.row_scale = start.value->scale;
    // Puts the low start on the bottom row: at height 480 the base is 479, and the high start, if
    // reached, maps to 479 - 480 = -1, just above the picture. plan_view needs it set.
    view.row_base = real48_from_int(size.height - 1);

    Checked<ViewGrid> grid = plan_view(view);
    if (!grid.ok())
        return Failure::failure(std::move(grid.error));
    return {PlannedView{view, std::move(*grid.value)}, {}};
}

// Rebuilds a view from the bounds at the same size and accepts the region only if same_view finds
// no difference. What preset_view returns fails by its label alone, which plan_region turns off.
std::optional<Region> region_of(const View& view)
{
    const Region r = variant_region(view.variant);
    const Checked<View> same = region_view(r, {view.width, view.height});
    if (!same.ok() || !same_view(*same.value, view))
        return std::nullopt;
    return r;
}

// Steps and scales hold for one size only, so they are derived anew from the bounds, which stay
// the same.
Checked<View> resized_view(const View& view, int width, int height)
{
    const std::optional<Region> region = region_of(view);
    if (!region)
        return Checked<View>::failure("only a region's view can be drawn at another size; this one's constants are "
                                      "not a region's (a preset's are the program's own)");
    return region_view(*region, {width, height});
}

Checked<View> region_view(const Region& region, Size size)
{
    Checked<PlannedView> planned = plan_region(region, size);
    if (!planned.ok())
        return Checked<View>::failure(std::move(planned.error));
    return {planned.value->view, {}};
}

Checked<View> region_view(const RegionText& r, Size size)
{
    Region region{r.map, {}, {}, {}, {}, r.iterations, r.divergence_colour};
    // The entries refer into r and region, so assigning n.value through a const entry still fills
    // the region.
    const struct {
        const char* name;
        const std::string& text;
        Real48& value;
    } numbers[] = {
        {"param start", r.param_low, region.param_low},
        {"param end", r.param_high, region.param_high},
        {"start start", r.start_low, region.start_low},
        {"start end", r.start_high, region.start_high},
    };
    for (const auto& n : numbers) {
        const ParsedReal48 parsed = parse_real48(n.text);
        if (!parsed.ok())
            return Checked<View>::failure(std::string(n.name) + ": " + parsed.error);
        n.value = parsed.value;
    }
    return region_view(region, size);
}

// The lists stay parallel: columns[i] belongs to params[i], rows[i] to starts[i]. Values that map
// outside the picture are kept, because a crossing is searched against the grid point swept just
// before, drawn or not.
Checked<ViewGrid> plan_view(const View& view)
{
    using Failure = Checked<ViewGrid>;
    if (Checked<void> shape = check_shape(view); !shape.ok())
        return Failure::failure(std::move(shape.error));
    const SweepVariant& v = view.variant;
    auto params
        = walk({"param", "columns", "width", view.width, v.param_first, v.param_step, v.param_end, v.param_end_test});
    if (!params.ok())
        return Failure::failure(params.error);
    auto starts
        = walk({"start", "rows", "height", view.height, v.start_first, v.start_step, v.start_end, v.start_end_test});
    if (!starts.ok())
        return Failure::failure(starts.error);

    ViewGrid grid;
    grid.params = std::move(*params.value);
    grid.starts = std::move(*starts.value);
    grid.columns.reserve(grid.params.size());
    for (const Real48 p : grid.params) {
        const auto column = map_coordinate(p, v.column_origin, v.column_scale, nullptr);
        if (!column)
            return Failure::failure("param " + describe(p) + " maps to no column in -32768..32767 (column_origin "
                                    + describe(v.column_origin) + ", column_scale " + describe(v.column_scale) + ")");
        // Neighbouring params may round to the same column; render_view handles them as one group.
        grid.columns.push_back(*column);
    }
    grid.rows.reserve(grid.starts.size());
    for (const Real48 s : grid.starts) {
        const auto row = map_coordinate(s, v.row_origin, v.row_scale, &view.row_base);
        if (!row)
            return Failure::failure("start " + describe(s) + " maps to no row in -32768..32767 (row_origin "
                                    + describe(v.row_origin) + ", row_scale " + describe(v.row_scale) + ", row_base "
                                    + describe(view.row_base) + ")");
        grid.rows.push_back(*row);
    }
    return {std::move(grid), {}};
}

// Does the full planning and drops the grid, so calling plan_view afterwards repeats the work.
Checked<void> validate_view(const View& view)
{
    auto grid = plan_view(view);
    if (!grid.ok())
        return Checked<void>::failure(std::move(grid.error));
    return {};
}

}  // namespace pd
