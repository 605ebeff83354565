#pragma once

// What one grid point's pixel shows, in any number type, computed from the
// same pieces the column sweeper draws with. Included by the views that
// explain pixels (orbit_table, pixel_explanation).

#include "platform/palette.h"
#include "sweep/constants.h"
#include "sweep/orbit_map.h"
#include "views/loop_walk.h"
#include "views/orbit_table.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace pd::detail {

// The grid point swept just before (column c, row r): the row below, or the
// last row of the column before; nothing for the very first.
inline std::optional<GridPoint> point_swept_before(std::size_t c, std::size_t r, std::size_t rows)
{
    if (r > 0)
        return GridPoint{c, r - 1};
    if (c > 0)
        return GridPoint{c - 1, rows - 1};
    return std::nullopt;
}

// The pixel of the grid point (param, start) as the sweeper draws it in A,
// with the overflow marked: its orbit and the crossing search against the
// grid point swept before it (none for the very first), as a worker seeded
// there computes them.
template <class A>
PixelMeaning meaning_at(const SweepVariant& v, const typename A::Number& param, const typename A::Number& start,
                        const std::optional<std::pair<typename A::Number, typename A::Number>>& before)
{
    const OrbitMap<A> map(v);
    OrbitPair<A> pair(v.iterations);
    typename OrbitMap<A>::Orbit continuation{};
    continuation.fill(A::zero());
    if (before) {
        map.continuation(before->first, continuation);
        map.orbit(before->first, before->second, continuation, pair.current());
        pair.forget_current_signs();
        pair.advance();
    }
    map.continuation(param, continuation);
    (void)map.take_overflow();  // only this grid point's own steps count
    (void)pair.take_overflow();
    const bool diverged = map.orbit(param, start, continuation, pair.current());
    const bool orbit_overflowed = map.take_overflow();
    const int k = pair.crossing(start);
    (void)pair.take_overflow();

    PixelMeaning m;
    if (orbit_overflowed)
        m = {PixelMeaning::Kind::overflowed, 0, overflow_colour};
    else if (k != 0)
        m = {PixelMeaning::Kind::sign_change, k, period_colour(k)};
    else if (v.divergence_test && diverged)
        m = {PixelMeaning::Kind::diverged, 0, v.divergence_colour & 0x0F};
    else if (!A::is_positive(start))
        m = {PixelMeaning::Kind::not_searched, 0, 0};
    return m;
}

// The same for grid point (c, r) of a grid whose params and starts are
// numbers of A; number(x) turns a grid value into one (the identity where
// the grid is already in A).
template <class A, class Values, class Number>
PixelMeaning meaning_in(const SweepVariant& v, const Values& params, const Values& starts, std::size_t c, std::size_t r,
                        Number number)
{
    std::optional<std::pair<typename A::Number, typename A::Number>> before;
    if (const auto b = point_swept_before(c, r, starts.size()))
        before.emplace(number(params[b->column_index]), number(starts[b->row_index]));
    return meaning_at<A>(v, number(params[c]), number(starts[r]), before);
}

template <class A>
PixelMeaning meaning_in(const SweepVariant& v, const std::vector<typename A::Number>& params,
                        const std::vector<typename A::Number>& starts, std::size_t c, std::size_t r)
{
    return meaning_in<A>(v, params, starts, c, r, [](const typename A::Number& x) { return x; });
}

}  // namespace pd::detail
