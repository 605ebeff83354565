#pragma once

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

// The grid, or nothing when a loop does not end within the picture.
template <class A>
std::optional<PeerGrid<A>> peer_grid(const View& view);

// Implementation details follow.

namespace detail {

// The values a loop takes in A, or nothing when it runs on past limit.
template <class A>
std::optional<std::vector<typename A::Number>> walk_in(Real48 first, Real48 step, Real48 end, EndTest test,
                                                       std::size_t limit)
{
    using N = typename A::Number;
    std::vector<N> values;
    N x = A::from_real48(first);
    const N s = A::from_real48(step);
    const N e = A::from_real48(end);
    do {
        values.push_back(x);
        x = A::add(x, s);
    } while (!A::passes(x, e, test) && values.size() <= limit);
    if (values.size() > limit)
        return std::nullopt;
    return values;
}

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

}  // namespace detail

template <class A>
std::optional<PeerGrid<A>> peer_grid(const View& view)
{
    using N = typename A::Number;
    const SweepVariant& v = view.variant;
    // The Real48 loops end within width + 2 and height + 2 steps; a type
    // with more precision comes as close to the bound or closer.
    auto params = detail::walk_in<A>(v.param_first, v.param_step, v.param_end, v.param_end_test,
                                     2 * static_cast<std::size_t>(view.width) + 16);
    auto starts = detail::walk_in<A>(v.start_first, v.start_step, v.start_end, v.start_end_test,
                                     2 * static_cast<std::size_t>(view.height) + 16);
    if (!params || !starts)
        return std::nullopt;
    PeerGrid<A> peer;
    const N column_origin = A::from_real48(v.column_origin);
    const N column_scale = A::from_real48(v.column_scale);
    const N row_origin = A::from_real48(v.row_origin);
    const N row_scale = A::from_real48(v.row_scale);
    const N row_base = A::from_real48(view.row_base);
    for (const N& p : *params)
        peer.columns.push_back(detail::pixel_in<A>(p, column_origin, column_scale, nullptr, view.width));
    for (const N& s : *starts)
        peer.grid.rows.push_back(detail::pixel_in<A>(s, row_origin, row_scale, &row_base, view.height));
    peer.params = std::move(*params);
    peer.starts = std::move(*starts);
    return peer;
}

}  // namespace pd
