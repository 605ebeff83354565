#pragma once

#include "views/loop_walk.h"
#include "views/view.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pd {

// A view's grid swept wholly in the number type of A, as a program written
// with that type would sweep it: param and start accumulated by A's
// additions from the view's constants (which every type holds exactly), and
// each pixel mapped in A. Where render_view keeps the Real48 grid and
// changes only the orbits, this is the whole loop in the other type.
template <class A>
struct PeerGrid {
    std::vector<typename A::Number> params;
    std::vector<std::int16_t> columns;
    std::vector<typename A::Number> starts;
    ViewGrid grid;  // its rows only, which the column sweeper reads
};

// The grid, or nothing when a loop does not end within 2 * width + 16
// columns or 2 * height + 16 rows (a type with more precision than Real48
// comes as close to the bound as Real48 or closer).
template <class A>
std::optional<PeerGrid<A>> peer_grid(const View& view);

// round(base - (value - origin) * scale), or without base round((value -
// origin) * scale), in A; anything outside 0..size - 1 becomes -1 below and
// size above, which the sweeper does not draw.
template <class A>
std::int16_t pixel_in(const typename A::Number& value, const typename A::Number& origin,
                      const typename A::Number& scale, const typename A::Number* base, int size)
{
    const auto u = A::multiply(A::subtract(value, origin), scale);
    const std::int32_t p = A::round(base != nullptr ? A::subtract(*base, u) : u);
    return static_cast<std::int16_t>(p < 0 ? -1 : p >= size ? size : p);
}

// Implementation details follow.

template <class A>
std::optional<PeerGrid<A>> peer_grid(const View& view)
{
    using N = typename A::Number;
    const SweepVariant& v = view.variant;
    PeerGrid<A> peer;
    if (walk_loop<A>(A::from_real48(v.param_first), A::from_real48(v.param_step), A::from_real48(v.param_end),
                     v.param_end_test, 2 * static_cast<std::size_t>(view.width) + 16, peer.params)
            != LoopEnd::ended
        || walk_loop<A>(A::from_real48(v.start_first), A::from_real48(v.start_step), A::from_real48(v.start_end),
                        v.start_end_test, 2 * static_cast<std::size_t>(view.height) + 16, peer.starts)
            != LoopEnd::ended)
        return std::nullopt;
    const N column_origin = A::from_real48(v.column_origin);
    const N column_scale = A::from_real48(v.column_scale);
    const N row_origin = A::from_real48(v.row_origin);
    const N row_scale = A::from_real48(v.row_scale);
    const N row_base = A::from_real48(view.row_base);
    for (const N& p : peer.params)
        peer.columns.push_back(pixel_in<A>(p, column_origin, column_scale, nullptr, view.width));
    for (const N& s : peer.starts)
        peer.grid.rows.push_back(pixel_in<A>(s, row_origin, row_scale, &row_base, view.height));
    return peer;
}

}  // namespace pd
