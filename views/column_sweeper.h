#pragma once

// The column sweep of a view, without any thread machinery: the orbits,
// divergence marks and crossings of consecutive columns, in any number type,
// for a driver that splits the columns over workers (render_view's threads,
// or the web page's workers).

#include "platform/canvas.h"
#include "platform/palette.h"
#include "real48/lanes.h"
#include "sweep/checked_real48_arithmetic.h"
#include "sweep/column_orbits.h"
#include "sweep/constants.h"
#include "sweep/orbit_map.h"
#include "sweep/label_text.h"
#include "views/loop_walk.h"
#include "views/view.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace pd {

enum class OverflowHandling : std::uint8_t { stop, mark };

// What a sweep writes into a pixel: the picture's colour, or the data
// behind it, the first crossing index k itself (1 .. iterations - 1, not
// folded into the fifteen colours), k_diverged for a divergence mark and
// k_overflowed for an orbit that left the range of Real48; 0 stays 0.
enum class PixelValues : std::uint8_t { colours, k };
inline constexpr std::uint8_t k_diverged = 254;
inline constexpr std::uint8_t k_overflowed = 255;

// Where an orbit left the range of Real48.
struct OrbitFailure {
    std::size_t column_index;  // into the grid's params
    std::size_t row_index;     // into the grid's starts
    Real48 param;
    Real48 start;
};

// Splits the params into runs that fall into one pixel column, given each
// param's column: the index of each run's first param, and columns.size()
// last. The columns of consecutive params move one way only (the params grow
// and the mapping keeps their order), so each pixel column is one run. Should
// a view break that, the whole sweep becomes one run, which one worker draws
// in order.
std::vector<std::size_t> column_groups(const std::vector<std::int16_t>& columns);

// A grid's Real48 values (its params or starts) as the numbers of A that a
// sweeper takes, in order.
template <class A>
std::vector<typename A::Number> numbers_of(const std::vector<Real48>& values)
{
    std::vector<typename A::Number> numbers;
    numbers.reserve(values.size());
    for (const Real48 v : values)
        numbers.push_back(A::from_real48(v));
    return numbers;
}

// A driver gives each worker a range of groups and one sweeper for it: the
// worker seeds the sweeper with the param before its first (unless that is
// the very first), then sweeps every param of its groups in order; the
// picture does not depend on how the groups are split. With
// OverflowHandling::stop, seed and sweep return false where an orbit
// overflowed (the sweep of that column stops there), and row_index() says
// in which row.

// The rows of consecutive columns for one worker: the orbit, the divergence
// mark and the crossing search of every row, in the order the sweep runs
// them, with the reuse of the programs' loop (the continuation of a replaced
// element, the previous row's signs).
template <class A>
class ColumnSweeper {
public:
    using N = typename A::Number;

    // With Real48 and a kernel, whole columns are computed in the kernel's
    // SIMD lanes; a column whose lanes overflow anywhere is computed again
    // row by row, which stops exactly where the programs would.
    static constexpr bool has_lanes = std::is_same_v<A, CheckedReal48Arithmetic>;

    ColumnSweeper(const View& view, const ViewGrid& grid, const std::vector<N>& starts, Canvas& canvas,
                  const lanes::Kernel* kernel = nullptr, OverflowHandling overflow = OverflowHandling::stop,
                  PixelValues values = PixelValues::colours)
        : m_variant(view.variant),
          m_mark_overflow(overflow == OverflowHandling::mark),
          m_k_values(values == PixelValues::k),
          m_kernel(has_lanes ? kernel : nullptr),
          m_starts48(grid.starts),
          m_iterations(view.variant.iterations),
          m_starts(starts),
          m_rows(grid.rows),
          m_map(view.variant),
          m_pixels(canvas.pixel_row(0)),
          m_width(canvas.width()),
          m_height(canvas.height()),
          m_orbits(view.variant.iterations)
    {
        m_continuation.fill(A::zero());
    }

    std::size_t row_index() const { return m_row; }
    // Rows swept so far whose orbit overflowed, with OverflowHandling::mark.
    std::uint64_t overflowed_orbits() const { return m_overflowed_orbits; }

    // Makes the last row of param's column the previous orbit, as it is
    // when that column has just been swept.
    [[nodiscard]] bool seed(N param)
    {
        m_map.continuation(param, m_continuation);
        m_row = m_starts.size() - 1;
        (void)m_map.take_overflow();  // no flag of earlier work counts
        m_map.orbit(param, m_starts.back(), m_continuation, m_orbits.current());
        if (m_map.take_overflow() && !m_mark_overflow) [[unlikely]]
            return false;  // marked, the row counts in the column it belongs to
        m_orbits.forget_current_signs();
        m_orbits.advance();
        return true;
    }

    // Every row of one column; pixel_column outside the picture draws
    // nothing. False where an orbit overflowed, as seed's.
    [[nodiscard]] bool sweep(N param, int pixel_column)
    {
        if constexpr (has_lanes) {
            if (m_kernel != nullptr && sweep_in_lanes(param, pixel_column))
                return true;
        }
        m_previous_signs_known = false;
        return sweep_row_by_row(param, pixel_column);
    }

private:
    std::uint8_t divergence_mark() const
    {
        return m_k_values ? k_diverged : static_cast<std::uint8_t>(m_variant.divergence_colour & 0x0F);
    }
    // The pixel of a first crossing at k (1 .. 19).
    std::uint8_t value_of(int k) const { return static_cast<std::uint8_t>(m_k_values ? k : period_colour(k)); }

    bool sweep_row_by_row(N param, int pixel_column)
    {
        const bool visible_column = pixel_column >= 0 && pixel_column < m_width;
        std::uint8_t* const column = m_pixels + (visible_column ? pixel_column : 0);
        const auto stride = static_cast<std::size_t>(m_width);
        const std::uint8_t mark = divergence_mark();
        m_map.continuation(param, m_continuation);
        (void)m_map.take_overflow();  // no flag of earlier work counts
        (void)m_orbits.take_overflow();
        for (m_row = 0; m_row < m_starts.size(); ++m_row) {
            const N start = m_starts[m_row];
            const bool diverged = m_map.orbit(param, start, m_continuation, m_orbits.current());
            const bool orbit_overflowed = m_map.take_overflow();
            if (orbit_overflowed && !m_mark_overflow) [[unlikely]]
                return false;
            const int y = m_rows[m_row];
            const bool visible = visible_column && y >= 0 && y < m_height;
            std::uint8_t* const pixel = column + static_cast<std::size_t>(visible ? y : 0) * stride;
            if (m_variant.divergence_test && diverged && visible)
                *pixel = mark;
            const int k = m_orbits.crossing(start);
            // Marked, only the orbit's own steps count: a sign that
            // overflows is 0 and the search goes on, so that what a row
            // shows never depends on which worker computed the row before.
            if (m_orbits.take_overflow() && !m_mark_overflow) [[unlikely]]
                return false;
            if (k != 0 && visible)
                *pixel = value_of(k);
            if (orbit_overflowed) [[unlikely]] {
                ++m_overflowed_orbits;
                if (visible)
                    *pixel = m_k_values ? k_overflowed : overflow_colour;
            }
            m_orbits.advance();  // the orbit just computed becomes the previous one
        }
        return true;
    }

    // The column in lanes; false (nothing drawn) where a lane overflowed or
    // the previous row's signs cannot be had without an overflow.
    bool sweep_in_lanes(N param, int pixel_column)
    {
        if (!compute_column_orbits(*m_kernel, m_variant, param.to_real48(), m_starts48, m_column_orbits))
            return false;
        ColumnOrbits::Signs previous{};
        if (m_previous_signs_known) {
            previous = m_previous_signs;
        } else {
            const auto& orbit = m_orbits.previous();
            A arithmetic;
            for (int k = 1; k < m_iterations; ++k)
                previous[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(
                    arithmetic.sign_of_difference(orbit[static_cast<std::size_t>(k)], orbit[0]));
            if (take_overflow(arithmetic))
                return false;
        }

        const bool visible_column = pixel_column >= 0 && pixel_column < m_width;
        std::uint8_t* const column = m_pixels + (visible_column ? pixel_column : 0);
        const auto stride = static_cast<std::size_t>(m_width);
        const std::uint8_t mark = divergence_mark();
        for (std::size_t r = 0; r < m_starts.size(); ++r) {
            const int y = m_rows[r];
            if (!visible_column || y < 0 || y >= m_height)
                continue;
            std::uint8_t* const pixel = column + static_cast<std::size_t>(y) * stride;
            if (m_variant.divergence_test && m_column_orbits.diverged(r))
                *pixel = mark;
            if (A::is_positive(m_starts[r])) {
                const int k = r == 0 ? m_column_orbits.crossing_against(previous, 0) : m_column_orbits.crossing(r);
                if (k != 0)
                    *pixel = value_of(k);
            }
        }

        // The last row, as the next column needs it either way.
        const std::size_t last = m_starts.size() - 1;
        m_previous_signs = m_column_orbits.signs_of(last);
        m_previous_signs_known = true;
        auto& orbit = m_orbits.previous();
        for (int k = 0; k <= m_iterations; ++k)
            orbit[static_cast<std::size_t>(k)] = A::from_real48(m_column_orbits.element(k, last));
        m_orbits.forget_previous_signs();
        return true;
    }

    const SweepVariant& m_variant;
    const bool m_mark_overflow;
    const bool m_k_values;
    std::uint64_t m_overflowed_orbits = 0;
    const lanes::Kernel* const m_kernel;
    const std::vector<Real48>& m_starts48;
    ColumnOrbits m_column_orbits;
    ColumnOrbits::Signs m_previous_signs{};
    bool m_previous_signs_known = false;
    const int m_iterations;
    const std::vector<N>& m_starts;
    const std::vector<std::int16_t>& m_rows;
    const OrbitMap<A> m_map;
    std::uint8_t* const m_pixels;
    const int m_width, m_height;

    OrbitPair<A> m_orbits;
    typename OrbitMap<A>::Orbit m_continuation;
    std::size_t m_row = 0;
};

// One worker's range of groups [first_group, end_group) with one sweeper,
// as the comment above column_groups describes: seeded with the param
// before the first group, then every param in order, drawn at its pixel
// column less column_offset. next_group(g) is asked before each group and
// ends the range when false; group_done(g) follows each group. Returns the
// index of the param whose orbit overflowed (the sweeper's row_index() says
// in which row), or nothing.
template <class A, class NextGroup, class GroupDone>
std::optional<std::size_t>
sweep_groups(ColumnSweeper<A>& sweeper, const std::vector<typename A::Number>& params,
             const std::vector<std::int16_t>& columns, const std::vector<std::size_t>& groups, std::size_t first_group,
             std::size_t end_group, int column_offset, const NextGroup& next_group, const GroupDone& group_done)
{
    const std::size_t first = groups[first_group];
    if (first > 0 && !sweeper.seed(params[first - 1]))
        return first - 1;
    for (std::size_t g = first_group; g < end_group; ++g) {
        if (!next_group(g))
            return std::nullopt;
        for (std::size_t i = groups[g]; i < groups[g + 1]; ++i)
            if (!sweeper.sweep(params[i], columns[i] - column_offset))
                return i;
        group_done(g);
    }
    return std::nullopt;
}

// The one line for an orbit overflow: "orbit overflows Real48 at param ..., start ...".
std::string orbit_overflow_line(const OrbitFailure& failure);

// The picture of a render's k values (PixelValues::k) into colours, pixel
// by pixel as the sweep would have drawn it: k folded into the fifteen
// colours, the divergence marks in the view's colour, overflowed orbits in
// overflow_colour. Both canvases are the view's size; no label is drawn.
std::uint8_t colour_of_k(const View& view, std::uint8_t value);
void colours_of_k(const View& view, const Canvas& k, Canvas& colours);

// The label of a complete render of a view with one: the last param's
// label at the bottom left, over a cleared strip.
void draw_label(const View& view, Real48 last_param, Canvas& canvas);
// The same with the label's text (a number type's own).
void draw_label(const View& view, const LabelText& text, Canvas& canvas);

}  // namespace pd
