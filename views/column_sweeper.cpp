/*
 * Supports the column sweep with the parts that do not depend on the number type: splitting params
 * into runs for the workers, wording an overflow, turning k values into colours and drawing the
 * label. The colour rules here must match those ColumnSweeper applies when it draws colours
 * directly.
 */
#include "views/column_sweeper.h"

#include "sweep/constants.h"
#include "sweep/format.h"

namespace pd {

std::vector<std::size_t> column_groups(const std::vector<std::int16_t>& columns)
{
    // Columns 3, 3, 4, 6, 6 give 0, 2, 3, 5: three runs and the end.
    std::vector<std::size_t> groups{0};
    int direction = 0;
    bool monotone = true;
    for (std::size_t i = 1; i < columns.size(); ++i) {
        if (columns[i] == columns[i - 1])
            continue;
        const int d = columns[i] > columns[i - 1] ? 1 : -1;
        if (direction != 0 && d != direction)
            monotone = false;
        direction = d;
        groups.push_back(i);
    }
    // Columns 3, 4, 3 give just 0, 3; split up, two workers could draw the same pixel column in
    // either order.
    if (!monotone)
        groups.assign(1, 0);
    // The closing entry lets sweep_groups read groups[g + 1] for the last run too.
    groups.push_back(columns.size());
    return groups;
}

std::string orbit_overflow_line(const OrbitFailure& failure)
{
    return "the orbit overflows Real48 at param " + describe(failure.param) + ", start " + describe(failure.start)
        + " (column " + std::to_string(failure.column_index) + ", row " + std::to_string(failure.row_index)
        + " of the sweep)";
}

std::uint8_t colour_of_k(const View& view, std::uint8_t value)
{
    switch (value) {
    case 0:
        return 0;
    case k_diverged:
        return static_cast<std::uint8_t>(view.variant.divergence_colour & 0x0F);
    case k_overflowed:
        return overflow_colour;
    default:
        return period_colour(value);
    }
}

void colours_of_k(const View& view, const Canvas& k, Canvas& colours)
{
    const auto from = k.pixels();
    // Row 0's pointer is used for the whole picture, so colours must be as large as k.
    std::uint8_t* const to = colours.pixel_row(0);
    for (std::size_t i = 0; i < from.size(); ++i)
        to[i] = colour_of_k(view, from[i]);
}

void draw_label(const View& view, Real48 last_param, Canvas& canvas)
{
    draw_label(view, format_real48(last_param, label_width), canvas);
}

void draw_label(const View& view, const LabelText& text, Canvas& canvas)
{
    // Each column's label clears the strip and writes its text, so the
    // strip ends with the last column's label over nothing else.
    const int top = view.height - (label_bottom - label_top + 1);
    canvas.fill_bar(label_left, top, label_right, view.height - 1, fill_colour);
    canvas.draw_text(label_left, top, text.view(), text_colour);
}

}  // namespace pd
