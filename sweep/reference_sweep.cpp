/*
 * Sweeps a parameter over the columns and a start value over the rows, and plots where an orbit's
 * side of its own start differs from that of the row before. Each row computes its orbit, searches
 * it against the previous orbit, then saves it as the new previous one. These steps share one
 * SweepState, including the counter k, so their order must hold. The previous orbit carries over
 * from the last row of a column to the first row of the next. A key press takes effect between
 * rows, and the column it interrupts still gets its label.
 */
#include "sweep/reference_sweep.h"

#include "real48/run_time_error.h"
#include "sweep/checks.h"
#include "sweep/format.h"
#include "sweep/sweep.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pd {

Pixel map_to_pixel(const SweepVariant& variant, Real48 param, Real48 start)
{
    const Checks checks(variant.arithmetic_checks);
    const Real48 t = subtract(param, variant.column_origin);
    const Real48 u = multiply(t, variant.column_scale);
    const std::int16_t column = checks.coordinate(round_to_int32(u));
    const Real48 v = subtract(start, variant.row_origin);
    const Real48 w = multiply(v, variant.row_scale);
    // Subtracting from row_base turns the axis over: with a positive row_scale, a larger start
    // gets a smaller row number.
    const Real48 y = subtract(row_base, w);
    const std::int16_t row = checks.coordinate(round_to_int32(y));
    return {column, row};
}

// Reduces a difference to its side alone, so the search can compare two differences without regard
// to their size.
Real48 sign_of(Real48 value)
{
    if (compare(value, Real48{}) == 0)
        return sign_zero;
    return compare(value, Real48{}) > 0 ? sign_plus : sign_minus;
}

void compute_orbit(SweepState& state, const SweepVariant& variant)
{
    const Checks checks(variant.arithmetic_checks);
    state.orbit[0] = state.start;
    if (variant.divergence_test)
        state.diverged = false;
    for (state.k = 1; state.k <= state.iterations; ++state.k) {
        const Real48 x = state.orbit[checks.index(checks.add(state.k, -1))];
        Real48& next = state.orbit[checks.index(state.k)];
        if (variant.map_kind == MapKind::logistic) {
            const Real48 t = subtract(one, x);
            // The order of the products matters: each Real48 operation rounds, so another grouping
            // could change the last bits.
            const Real48 u = multiply(x, state.param);
            next = multiply(u, t);
        } else {
            const Real48 u = multiply(x, x);
            next = add(u, state.param);
        }
        // With the limit at 1000, an element of exactly 1000 stays and -1500 becomes 0.0. The next
        // step goes on from that zero: the logistic map stays at 0.0, the other map gives param.
        if (variant.divergence_test && compare(next.magnitude(), divergence_limit) > 0) {
            next = Real48{};
            state.diverged = true;
        }
        if (state.k == std::numeric_limits<std::int16_t>::max())
            break;  // a counted loop ends at its last value; it never wraps
    }
}

void search_crossing(SweepState& state, const SweepVariant& variant, Platform& platform)
{
    const Checks checks(variant.arithmetic_checks);
    state.k = 1;
    state.crossing_found = false;
    do {
        if (compare(state.start, Real48{}) > 0) {
            const std::size_t prev_k = checks.index(state.k);
            // Each orbit is measured against its own start. If the previous row has start 0.25 and
            // 0.5 at this index, s_prev is +1; a current start of 0.5 with 0.25 here gives -1, a
            // crossing. In the very first row previous_orbit is all zero, so s_prev is 0 and a
            // nonzero difference counts as a crossing.
            const Real48 s_prev = sign_of(subtract(state.previous_orbit[prev_k], state.previous_orbit[0]));
            const std::size_t cur_k = checks.index(state.k);
            const Real48 s_cur = sign_of(subtract(state.orbit[cur_k], state.orbit[0]));
            if (compare(s_cur, s_prev) != 0) {
                if (variant.pixel_on_hit) {
                    const Pixel p = map_to_pixel(variant, state.param, state.start);
                    state.column = p.column;
                    state.row = p.row;
                }
                // Colours cycle through 1 to 15 and skip 0: k = 15 gives 15, k = 16 gives 1 again.
                const auto colour = checks.add(static_cast<std::int16_t>(checks.add(state.k, -1) % 15), 1);
                platform.put_pixel(state.column, state.row, checks.colour(colour));
                state.crossing_found = true;
            }
        }
        // This step also runs after a hit, leaving k one past the plotted index. With iterations =
        // 5, indices 1 to 4 are searched and the last element is not.
        state.k = checks.add(state.k, 1);
    } while (state.k != state.iterations && !state.crossing_found);
}

void save_orbit(SweepState& state, const SweepVariant& variant)
{
    const Checks checks(variant.arithmetic_checks);
    for (state.k = 0; state.k <= state.iterations; ++state.k) {
        state.previous_orbit[checks.index(state.k)] = state.orbit[checks.index(state.k)];
        if (state.k == std::numeric_limits<std::int16_t>::max())
            break;
    }
}

void draw_label(SweepState& state, Platform& platform, Real48 param)
{
    platform.fill_bar(label_left, label_top, label_right, label_bottom);
    state.label = format_real48(param, label_width);
    platform.draw_text(label_left, label_top, state.label.view());
}

void run_reference_sweep(Platform& platform, const SweepVariant& variant)
{
    // Without arithmetic checks nothing would stop an orbit index beyond the
    // orbit's 21 elements, so such a variant is refused before it runs.
    if (!variant.arithmetic_checks && !iterations_in_range(variant)) {
        std::fputs("run_reference_sweep: iterations outside 2..20 in a variant without arithmetic checks\n", stderr);
        std::abort();
    }
    const ScopedRunTimeErrorHandler route_errors(exit_through(platform));
    SweepState state{};
    state.graph_driver = 0;
    platform.start_graphics(state.graph_driver, state.graph_mode, driver_path);
    platform.set_fill_style(solid_fill, fill_colour);
    platform.set_colour(text_colour);
    state.iterations = variant.iterations;
    state.param = variant.param_first;

    do {
        state.start = variant.start_first;
        do {
            compute_orbit(state, variant);
            if (!variant.pixel_on_hit) {
                // Mapped whether or not the row has a crossing, so an out-of-range coordinate can
                // end a checked run even where nothing would be plotted.
                const Pixel p = map_to_pixel(variant, state.param, state.start);
                state.column = p.column;
                state.row = p.row;
                if (variant.divergence_test && state.diverged)
                    platform.put_pixel(state.column, state.row, variant.divergence_colour);
            }
            search_crossing(state, variant, platform);
            save_orbit(state, variant);
            // Rounded additions accumulate here, so the row count follows from these sums, not
            // from start_first + n * start_step.
            state.start = add(state.start, variant.start_step);
            state.key_hit = platform.key_pressed();
        } while (!passes(compare(state.start, variant.start_end), variant.start_end_test) && !state.key_hit);
        draw_label(state, platform, state.param);
        state.param = add(state.param, variant.param_step);
    } while (!passes(compare(state.param, variant.param_end), variant.param_end_test) && !state.key_hit);

    platform.read_key();
    platform.exit_process(0);
    std::abort();  // exit_process does not return; a backend that did would be broken
}

}  // namespace pd
