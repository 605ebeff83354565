// The explorer's module in the web page: reads a view file's JSON, and
// renders ranges of its pixel columns, in Real48 or wholly in the browser's
// double, for the page's workers. Every worker holds its own instance; the
// page hands each a range, and the finished columns go back as one buffer.
//
// Plain exported functions, with no thread of its own and nothing that ever
// waits: each call runs to its end. Texts go in and out through the
// module's memory (pd_text_buffer, pd_message).
#include "number_types/double_arithmetic.h"
#include "explorer/region.h"
#include "explorer/status_line.h"
#include "platform/canvas.h"
#include "platform/palette.h"
#include "real48/lanes.h"
#include "sweep/constants.h"
#include "sweep/checked_real48_arithmetic.h"
#include "views/column_sweeper.h"
#include "views/peer_grid.h"
#include "views/view.h"
#include "views/view_file.h"
#include "web/explorer/module_texts.h"

#include <emscripten/emscripten.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pd::web {
namespace {

enum NumberType : int { real48 = 0, binary64 = 1 };

// One number type's grid of the current view, split into its pixel columns.
template <class A>
struct TypedGrid {
    std::vector<typename A::Number> params;
    std::vector<std::int16_t> columns;
    std::vector<typename A::Number> starts;
    ViewGrid grid;  // for Real48 the whole grid; otherwise its rows only
    std::vector<std::size_t> groups;

    // Whether each group's pixel column moves one way, so that every range
    // of pixel columns is one run of groups.
    bool split() const { return groups.size() > 2 || columns.size() <= 1; }
};

struct Current {
    std::string json;  // as given
    View view;
    TypedGrid<CheckedReal48Arithmetic> exact;
    std::optional<TypedGrid<DoubleArithmetic>> peer;  // planned at its first use
    std::string reading_json;  // the view file, written back without spaces
};

std::unique_ptr<Current> current;
std::string message;       // the last failure's line
std::string text_in;       // what the page writes texts into
std::vector<std::uint8_t> pixels;  // the last range's pixels
std::int32_t results[6];   // see pd_results

// The pixel column a group draws into, or the nearest one for a column off
// the picture, which draws nothing but belongs with its neighbours.
int clamped(int column, int width) { return std::clamp(column, 0, width - 1); }

// The groups [first, end) whose clamped pixel columns lie in [x0, x1).
template <class A>
std::pair<std::size_t, std::size_t> groups_in(const TypedGrid<A>& g, int width, int x0, int x1)
{
    const std::size_t count = g.groups.size() - 1;
    if (!g.split())
        return x0 <= clamped(g.columns.front(), width) && clamped(g.columns.front(), width) < x1
                   ? std::pair<std::size_t, std::size_t> {0, count}
                   : std::pair<std::size_t, std::size_t> {0, 0};
    std::size_t first = count;
    std::size_t end = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int x = clamped(g.columns[g.groups[k]], width);
        if (x >= x0 && x < x1) {
            first = std::min(first, k);
            end = k + 1;
        }
    }
    return first < end ? std::pair {first, end} : std::pair<std::size_t, std::size_t> {0, 0};
}

// Sweeps groups [first, end) into a canvas holding pixel columns x0.. of
// the view; returns false at an orbit overflow, with the param and row index
// in results[1] and [2].
template <class A>
bool sweep_range(const TypedGrid<A>& g, std::size_t first, std::size_t end, int x0, Canvas& canvas,
                 OverflowHandling overflow)
{
    // Row by row: in WebAssembly that is faster than the portable lanes
    // (bench/web/RESULTS.md).
    const lanes::Kernel* kernel = nullptr;
    ColumnSweeper<A> sweeper(current->view, g.grid, g.starts, canvas, kernel, overflow);
    const std::optional<std::size_t> failed = sweep_groups(
        sweeper, g.params, g.columns, g.groups, first, end, x0, [](std::size_t) { return true; },
        [](std::size_t) {});
    results[5] = static_cast<std::int32_t>(sweeper.overflowed_orbits());
    if (!failed)
        return true;
    results[1] = static_cast<std::int32_t>(*failed);
    results[2] = static_cast<std::int32_t>(sweeper.row_index());
    return false;
}

template <class A>
int render_range(const TypedGrid<A>& g, int x0, int x1, OverflowHandling overflow)
{
    const View& view = current->view;
    const auto [first, end] = groups_in(g, view.width, x0, x1);
    // A sweep whose columns do not move one way is drawn whole by the range
    // that holds its first column.
    const int left = g.split() ? x0 : 0;
    const int right = g.split() ? x1 : view.width;
    Canvas canvas(std::max(right - left, 1), view.height);
    results[0] = 0;
    results[5] = 0;
    results[3] = left;
    results[4] = first < end ? right : left;
    bool ok = true;
    if (first < end)
        ok = sweep_range(g, first, end, left, canvas, overflow);
    if (!ok) {
        results[0] = 1;
        const auto column = static_cast<std::size_t>(results[1]);
        const auto row = static_cast<std::size_t>(results[2]);
        message = orbit_overflow_line(OrbitFailure {column, row, current->exact.grid.params[column], current->exact.grid.starts[row]});
    }
    const auto bytes = canvas.pixels();
    pixels.assign(bytes.begin(), bytes.end());
    return ok ? 0 : 1;
}

void plan_peer()
{
    if (current->peer)
        return;
    auto peer = peer_grid<DoubleArithmetic>(current->view);
    TypedGrid<DoubleArithmetic> g;
    if (peer) {
        g.params = std::move(peer->params);
        g.columns = std::move(peer->columns);
        g.starts = std::move(peer->starts);
        g.grid = std::move(peer->grid);
        g.groups = column_groups(g.columns);
    }
    current->peer = std::move(g);
}

// Plans the view and makes it current (0), or keeps the current one and
// says why in message (1). json is the text it was read from, if any.
int make_current(const View& view, std::string json)
{
    const Checked<ViewGrid> grid = plan_view(view);
    if (!grid.ok()) {
        message = grid.error;
        return 1;
    }
    auto next = std::make_unique<Current>();
    next->json = std::move(json);
    next->view = view;
    auto& g = next->exact;
    g.grid = *grid.value;
    g.params = numbers_of<CheckedReal48Arithmetic>(g.grid.params);
    g.starts = numbers_of<CheckedReal48Arithmetic>(g.grid.starts);
    g.columns = g.grid.columns;
    g.groups = column_groups(g.columns);
    next->reading_json = view_to_json(next->view).dump();
    current = std::move(next);
    return 0;
}

}  // namespace

std::string passed_text(std::size_t n) { return text_in.substr(0, n); }
void set_message(std::string line) { message = std::move(line); }

}  // namespace pd::web

using namespace pd;
using namespace pd::web;

extern "C" {

// A buffer of n bytes for a text the page passes in next.
EMSCRIPTEN_KEEPALIVE char* pd_text_buffer(std::size_t n)
{
    text_in.assign(n, '\0');
    return text_in.data();
}

// Where the text buffer's bytes start.
EMSCRIPTEN_KEEPALIVE char* pd_text_buffer_at() { return text_in.data(); }

// The last failure's line, NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char* pd_message() { return message.c_str(); }

// Reads the view file text in the text buffer (of n bytes) and plans it.
// 0: the view is current; 1: it is not (the line in pd_message), and the
// current view stays.
EMSCRIPTEN_KEEPALIVE int pd_load_view(std::size_t n)
{
    std::string text = text_in.substr(0, n);
    if (current && current->json == text)
        return 0;
    const Checked<View> view = view_from_text(text, "the view");
    if (!view.ok()) {
        message = view.error;
        return 1;
    }
    return make_current(*view.value, std::move(text));
}

// The number of presets, and the name of preset index (as
// pd_load_preset_region takes it; "" outside 0..count - 1): the programs'
// names in their table's order, for the page's list.
EMSCRIPTEN_KEEPALIVE int pd_preset_count() { return static_cast<int>(explorer::presets().size()); }
EMSCRIPTEN_KEEPALIVE const char* pd_preset_name(int index)
{
    if (index < 0 || index >= pd_preset_count())
        return "";
    return variants::all[static_cast<std::size_t>(index)].name;
}

// Makes the region of a preset (0..5: logwide, logzoom, quadwide, quadzoom,
// logfine8, logfine16) at width x height the current view; 0 or 1 as
// pd_load_view.
EMSCRIPTEN_KEEPALIVE int pd_load_preset_region(int index, int width, int height)
{
    const auto& table = explorer::presets();
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) {
        message = "no preset " + std::to_string(index);
        return 1;
    }
    const Checked<View> view = region_view(table[static_cast<std::size_t>(index)].region, {width, height});
    if (!view.ok()) {
        message = view.error;
        return 1;
    }
    return make_current(*view.value, {});
}

EMSCRIPTEN_KEEPALIVE int pd_view_width() { return current ? current->view.width : 0; }
EMSCRIPTEN_KEEPALIVE int pd_view_height() { return current ? current->view.height : 0; }

// The current view's file, as written by view_to_json without spaces
// (readings included), NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char* pd_view_json() { return current ? current->reading_json.c_str() : ""; }

// Whether a range of pixel columns can be rendered apart from the others in
// this number type (else the page renders [0, width) in one range).
EMSCRIPTEN_KEEPALIVE int pd_splits(int type)
{
    if (!current)
        return 0;
    if (type == binary64) {
        plan_peer();
        return current->peer->split() ? 1 : 0;
    }
    return current->exact.split() ? 1 : 0;
}

// Renders the current view's pixel columns [x0, x1) in the number type;
// with mark 1 an orbit that leaves the range of Real48 is marked in
// overflow_colour and counted (results[5]) instead of stopping the range.
// Afterwards pd_pixels() holds columns results[3] .. results[4] - 1 of every
// row, row-major (results[4] - results[3] bytes a row; none when the range
// holds no column of the sweep). Returns 0, or 1 at an orbit overflow (the
// line in pd_message, the param and start indices in results[1] and [2]),
// or 2 when the loops of the type do not end within the picture.
EMSCRIPTEN_KEEPALIVE int pd_render(int type, int x0, int x1, int mark)
{
    const OverflowHandling overflow = mark != 0 ? OverflowHandling::mark : OverflowHandling::stop;
    if (!current) {
        message = "no view";
        return 2;
    }
    if (type == binary64) {
        plan_peer();
        if (current->peer->groups.empty()) {
            message = "the double loops do not end within the picture";
            return 2;
        }
        return render_range(*current->peer, x0, x1, overflow);
    }
    return render_range(current->exact, x0, x1, overflow);
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* pd_pixels() { return pixels.data(); }
EMSCRIPTEN_KEEPALIVE const std::int32_t* pd_results() { return results; }

// The label of a complete Real48 render, where the view has one: pd_pixels()
// then holds the strip's rectangle results[3]..results[4] - 1 by
// results[1]..results[2] - 1 (columns, rows), row-major. Returns 0 when the
// view has no label.
EMSCRIPTEN_KEEPALIVE int pd_label()
{
    if (!current || !current->view.label)
        return 0;
    const View& view = current->view;
    const int right = std::min(view.width, label_right + 1);
    Canvas canvas(right, view.height);
    draw_label(view, current->exact.grid.params.back(), canvas);
    const int top = std::max(0, view.height - (label_bottom - label_top + 1));
    pixels.clear();
    for (int y = top; y < view.height; ++y)
        pixels.insert(pixels.end(), canvas.pixel_row(y), canvas.pixel_row(y) + right);
    results[1] = top;
    results[2] = view.height;
    results[3] = 0;
    results[4] = right;
    return 1;
}

// The 16 colours and the overflow mark (index 16) as 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* pd_palette()
{
    static std::array<std::uint32_t, overflow_colour + 1> colours = [] {
        std::array<std::uint32_t, overflow_colour + 1> c {};
        for (std::size_t i = 0; i < c.size(); ++i)
            c[i] = explorer::rgb_of(static_cast<int>(i));
        return c;
    }();
    return colours.data();
}

}  // extern "C"
