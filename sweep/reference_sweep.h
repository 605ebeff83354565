#pragma once

#include "platform/platform.h"
#include "real48/real48.h"
#include "sweep/constants.h"
#include "sweep/label_text.h"
#include "sweep/variants.h"

#include <array>
#include <cstdint>

namespace pd {

// An orbit x0 = start, x1, ..., x_iterations; elements beyond stay 0.0.
using Orbit = std::array<Real48, 21>;

// Everything one run of a program holds. It starts all zero and lives for the
// whole run; nothing else is kept and nothing is allocated.
struct SweepState {
    std::int16_t graph_driver = 0;
    std::int16_t graph_mode = 0;
    LabelText label;
    Orbit orbit{};
    Orbit previous_orbit{};  // the row before in sweep order; never reset
    Real48 param;
    Real48 start;
    std::int16_t k = 0;  // the orbit index of the map and search loops
    std::int16_t column = 0;
    std::int16_t row = 0;
    std::int16_t iterations = 0;
    bool crossing_found = false;
    bool key_hit = false;
    bool diverged = false;
};

struct Pixel {
    std::int16_t column;
    std::int16_t row;
};

// The whole program, row by row exactly as defined, with nothing reused
// between rows: the reference that run_sweep (sweep.h) is tested against.
// run_sweep makes the same platform calls in the same order for every
// well-formed variant. This one also runs variants that are not
// well-formed, as far as their definition goes: with arithmetic checks an
// orbit index or a counter that leaves its range ends the run with its
// run-time error. A variant without checks whose iterations lie outside
// 2..20 would index past the orbit, and is refused with a line on standard
// error and an abort before anything runs.
[[noreturn]] void run_reference_sweep(Platform& platform, const SweepVariant& variant);

// The pieces of one row of the reference, in the order a row runs them.

// (column, row) of a grid point: column first, then row; each rounded to the
// nearest integer. With arithmetic checks a value outside the 16-bit range is
// run-time error 201; without, it is kept modulo 2^16.
Pixel map_to_pixel(const SweepVariant& variant, Real48 param, Real48 start);

// -1.0, 0.0 or +1.0.
Real48 sign_of(Real48 value);

// Fills state.orbit[0..iterations] from state.start and state.param and, with
// the divergence test, replaces each element beyond +-1000 by 0.0 and sets
// state.diverged.
void compute_orbit(SweepState& state, const SweepVariant& variant);

// Plots the first index whose side of the start value changed against the
// row before, sets state.crossing_found. Uses state.column/row as the pixel,
// or maps it at the hit where the variant says pixel_on_hit.
void search_crossing(SweepState& state, const SweepVariant& variant, Platform& platform);

// Copies state.orbit[0..iterations] into state.previous_orbit.
void save_orbit(SweepState& state, const SweepVariant& variant);

// Clears the label strip and writes param's 17-character text into it.
void draw_label(SweepState& state, Platform& platform, Real48 param);

}  // namespace pd
