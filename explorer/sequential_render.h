/*
 * Sweeps a grid of parameter and start values in one number type and colours a pixel for each grid
 * point that shows something. Each point's orbit is compared with that of the point swept just
 * before it, and the first step that changes its side of the start value sets the colour. Columns
 * are handed over with mark_ready() as the sweep leaves them, and finish() comes last unless the
 * rendering is cancelled.
 */
#pragma once

#include "explorer/rendering.h"
#include "sweep/constants.h"

#include <chrono>
#include <cstdint>

namespace pd::explorer {

// A region view swept on one thread, for any number type with the
// operations of Real48Arithmetic: columns of param from param_low in steps
// of (high - low) / width while param does not pass param_high, rows of
// start likewise, each grid point's orbit, divergence mark and crossing
// exactly as in the programs, the pixel mapped with column_origin = low,
// column_scale = width / (high - low), row_origin = start_low,
// row_scale = height / (start_high - start_low) and row_base = height - 1.
template <class A>
void render_sequential(Rendering& rendering);

template <class A>
void render_sequential(Rendering& rendering)
{
    using N = typename A::Number;
    const auto began = std::chrono::steady_clock::now();
    const Region& region = rendering.region();
    const Size size = rendering.size();
    const int iterations = region.iterations;

    // The constants are worked out in Real48 and only then converted, so two number types differ
    // by the arithmetic of the sweep itself and not by their steps or scales.
    const N param_first = A::from_real48(region.param_low);
    const N param_step_n = A::from_real48(param_step(region, size));
    const N param_end = A::from_real48(region.param_high);
    const N start_first = A::from_real48(region.start_low);
    const N start_step_n = A::from_real48(start_step(region, size));
    const N start_end = A::from_real48(region.start_high);
    const N column_origin = param_first;
    const N column_scale = A::from_real48(divide(real48_from_int(size.width), subtract(region.param_high, region.param_low)));
    const N row_origin = start_first;
    const N row_scale = A::from_real48(divide(real48_from_int(size.height), subtract(region.start_high, region.start_low)));
    const N base = A::from_real48(real48_from_int(size.height - 1));
    const N one_n = A::from_real48(one);
    const N limit = A::from_real48(divergence_limit);

    // Index 0 holds the start and index k the k-th iterate, so region.iterations must not exceed
    // 20. The arrays are not cleared between columns: the first row of a column is compared with
    // the last row of the column before, and the very first point with zeros.
    std::array<std::array<N, 21>, 2> orbits;
    for (auto& o : orbits)
        o.fill(A::zero());
    std::size_t current = 0;
    auto pixels = rendering.pixels();
    // Points at the upper ends can map just outside the picture and are dropped here: with height
    // 480, start_high gives row 479 - 480 = -1.
    const auto put = [&](int x, int y, int colour) {
        if (x >= 0 && x < size.width && y >= 0 && y < size.height)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(colour & 0x0F);
    };
    const auto column_of = [&](const N& p) { return A::round(A::multiply(A::subtract(p, column_origin), column_scale)); };

    int marked = 0;
    N param = param_first;
    do {
        if (rendering.cancelled())
            return;
        const int column = column_of(param);
        N start = start_first;
        do {
            auto& orbit = orbits[current];
            const auto& previous = orbits[current ^ 1];
            orbit[0] = start;
            bool diverged = false;
            for (int k = 1; k <= iterations; ++k) {
                const N& x = orbit[static_cast<std::size_t>(k - 1)];
                N next;
                if (region.map == MapKind::logistic) {
                    const N t = A::subtract(one_n, x);
                    const N u = A::multiply(x, param);
                    next = A::multiply(u, t);
                } else {
                    next = A::add(A::multiply(x, x), param);
                }
                if (region.divergence_colour && A::beyond(next, limit)) {
                    // The orbit goes on from zero, and the crossing test below sees this zero, not
                    // the value that went beyond the limit.
                    next = A::zero();
                    diverged = true;
                }
                orbit[static_cast<std::size_t>(k)] = next;
            }
            const int row = A::round(A::subtract(base, A::multiply(A::subtract(start, row_origin), row_scale)));
            if (diverged)
                put(column, row, *region.divergence_colour);
            if (A::is_positive(start)) {
                for (int k = 1; k < iterations; ++k) {
                    const auto i = static_cast<std::size_t>(k);
                    if (A::sign_of_difference(orbit[i], orbit[0]) != A::sign_of_difference(previous[i], previous[0])) {
                        // Step 1 gives colour 1, step 15 gives 15 and step 16 gives 1 again, so a
                        // crossing never draws colour 0. It comes after the divergence mark and
                        // replaces it.
                        put(column, row, (k - 1) % 15 + 1);
                        break;
                    }
                }
            }
            current ^= 1;
            start = A::add(start, start_step_n);
        } while (!A::passes(start, start_end, EndTest::greater));
        param = A::add(param, param_step_n);
        const int next_column = column_of(param);
        // A column is ready only when the next param maps to its right. If column 3 was just drawn
        // and the next is 5, columns 3 and 4 are marked; if the next is 3 again, none is.
        for (; marked < next_column && marked < size.width; ++marked)
            rendering.mark_ready(marked);
    } while (!A::passes(param, param_end, EndTest::greater));
    for (; marked < size.width; ++marked)
        rendering.mark_ready(marked);
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    rendering.finish({}, elapsed, 1);
}

}  // namespace pd::explorer
