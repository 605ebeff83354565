#pragma once

#include "real48/lanes.h"
#include "real48/real48.h"
#include "sweep/variants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pd {

// The orbits of rows [0, rows) of one sweep column, computed side by side in
// SIMD lanes, with what the row loop needs of them: each row's elements
// (replaced where the divergence test replaces them), whether it diverged,
// the sign of x_k - x_0 at every index the crossing search compares, and the
// first index at which those signs change against the row before.
//
// Every value is bit for bit what compute_orbit and search_crossing compute
// for the same param and start, row by row, with the scalar operations.
class ColumnOrbits {
public:
    std::size_t rows() const { return m_rows; }
    int iterations() const { return m_iterations; }

    // Element k (0..iterations) of a row; element 0 is its start.
    Real48 element(int k, std::size_t row) const;
    bool diverged(std::size_t row) const { return m_diverged[row] != 0; }
    // sign_of(x_k - x_0) as -1, 0 or +1, for k in 1..iterations - 1.
    int sign(int k, std::size_t row) const { return m_signs[at(k, row)]; }
    // The first k in 1..iterations - 1 at which the sign of `row` differs
    // from that of row - 1, or 0 when none does; row >= 1.
    int crossing(std::size_t row) const { return m_crossing[row]; }
    // The same against signs kept from elsewhere (the last row of the column
    // before: signs_of(rows() - 1); the run's first row: all zero), indexed
    // by k like sign().
    using Signs = std::array<std::int8_t, 21>;
    int crossing_against(const Signs& previous, std::size_t row) const;
    Signs signs_of(std::size_t row) const;

private:
    friend bool compute_column_orbits(const lanes::Kernel&, const SweepVariant&, Real48, std::span<const Real48>,
                                      ColumnOrbits&);
    std::size_t at(int k, std::size_t row) const { return static_cast<std::size_t>(k) * m_stride + row; }

    std::size_t m_rows = 0;
    std::size_t m_stride = 0;
    int m_iterations = 0;
    bool m_double_elements = false;         // elements 1 and on as doubles, as the kernel leaves them
    std::vector<std::uint64_t> m_elements;  // by k, then row
    std::vector<std::uint8_t> m_diverged;
    std::vector<std::int8_t> m_signs;  // by k, then row
    std::vector<std::uint8_t> m_crossing;
};

// Computes the column at `param` whose row r starts at starts[r], under the
// variant's map, divergence test and iterations (2..20), in the kernel's
// lanes. Nothing is allocated once `out` has held as many rows. The function
// keeps no state; columns may be computed in parallel into different buffers.
//
// Returns false when an operation of some row overflowed: a map step, or a
// difference x_k - x_0 the crossing search may take (also false for
// iterations outside 2..20). The portable kernel, which has no lanes to
// compute an overflow in, also returns false where an operand comes so close
// to the end of the range that one is possible (an exponent byte of 255, or
// two factors whose exponent bytes add up to 383 or more). `out` then holds nothing usable, and the caller
// computes that column row by row with the scalar operations, which raise
// run-time error 205 from where it belongs if the row loop gets there.
bool compute_column_orbits(const lanes::Kernel& kernel, const SweepVariant& variant, Real48 param,
                           std::span<const Real48> starts, ColumnOrbits& out);

// Whether the kernel computes a column's rows side by side; the portable
// integer kernel computes one row after another, which the row loop itself
// does faster (it stops each row's search at its crossing).
bool computes_rows_side_by_side(const lanes::Kernel& kernel);

// crossing[r] for every row r in 1..rows - 1: the smallest k in
// 1..iterations - 1 at which signs[k * stride + r] differs from the row
// before's, or 0 when none does; every other entry up to stride is 0.
inline void first_sign_changes(const std::int8_t* __restrict signs, std::size_t stride, std::size_t rows,
                               int iterations, std::uint8_t* __restrict crossing)
{
    for (std::size_t r = 0; r < stride; ++r)
        crossing[r] = 0;
    for (int k = iterations - 1; k >= 1; --k) {
        const std::int8_t* __restrict const signs_k = signs + static_cast<std::size_t>(k) * stride;
        for (std::size_t r = 1; r < rows; ++r)
            crossing[r] = signs_k[r] != signs_k[r - 1] ? static_cast<std::uint8_t>(k) : crossing[r];
    }
}

}  // namespace pd
