#pragma once

// What one grid point's pixel shows, in any number type, computed from the
// same pieces the column sweeper draws with. Included by the views that
// explain pixels (orbit_table, pixel_explanation).

#include "platform/palette.h"
#include "sweep/orbit_map.h"
#include "views/loop_walk.h"
#include "views/orbit_table.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace pd::detail {

// The grid point swept just before (column c, row r): the row below, or the
// last row of the column before; nothing for the very first.
inline std::optional<GridPoint> point_swept_before(std::size_t c, std::size_t r, std::size_t rows)
{
    if (r > 0)
        return GridPoint {c, r - 1};
    if (c > 0)
        return GridPoint {c - 1, rows - 1};
    return std::nullopt;
}

// The pixel of grid point (c, r) as the sweeper draws it in A, with the
// overflow marked: its orbit and the crossing search against the grid point
// swept before, as a worker seeded there computes them.
template <class A>
PixelMeaning meaning_in(const SweepVariant& v, const std::vector<typename A::Number>& params,
                        const std::vector<typename A::Number>& starts, std::size_t c, std::size_t r)
{
    const OrbitMap<A> map(v);
    OrbitPair<A> pair(v.iterations);
    typename OrbitMap<A>::Orbit continuation {};
    continuation.fill(A::zero());
    if (const auto before = point_swept_before(c, r, starts.size())) {
        const auto& param = params[before->column_index];
        map.continuation(param, continuation);
        map.orbit(param, starts[before->row_index], continuation, pair.current());
        pair.forget_current_signs();
        pair.advance();
    }
    map.continuation(params[c], continuation);
    (void)overflowed<A>();
    const bool diverged = map.orbit(params[c], starts[r], continuation, pair.current());
    const bool orbit_overflowed = overflowed<A>();
    const int k = pair.crossing(starts[r]);
    (void)overflowed<A>();

    PixelMeaning m;
    if (orbit_overflowed)
        m = {PixelMeaning::Kind::overflowed, 0, overflow_colour};
    else if (k != 0)
        m = {PixelMeaning::Kind::sign_change, k, (k - 1) % 15 + 1};
    else if (v.divergence_test && diverged)
        m = {PixelMeaning::Kind::diverged, 0, v.divergence_colour & 0x0F};
    return m;
}

}  // namespace pd::detail
