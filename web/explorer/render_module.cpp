// The explorer's module in the web page: reads a view file's JSON, and
// renders ranges of its pixel columns, in Real48 or wholly in the browser's
// double, for the page's workers. Every worker holds its own instance; the
// page hands each a range, and the finished columns go back as one buffer.
//
// Functions bound by name (embind), with no thread of its own and nothing
// that ever waits: each call runs to its end. Results are JavaScript objects
// with named fields; pixels go out as a Uint8Array of their own.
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
#include <emscripten/bind.h>
#include <emscripten/val.h>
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
    std::string reading_json;                         // the view file, written back without spaces
};

using emscripten::val;

std::unique_ptr<Current> current;

// A copy of bytes for the page, which keeps it after the module's memory
// moves on.
val byte_array(const std::uint8_t* bytes, std::size_t n)
{
    return val::global("Uint8Array").new_(emscripten::typed_memory_view(n, bytes));
}

// What a range's sweep reports: the columns drawn and, at an orbit overflow,
// where the first one was.
struct RangeOutcome {
    int status = 0;  // 0 done, 1 orbit overflow, 2 no sweep in this number type
    std::string message;
    int left = 0;
    int right = 0;
    std::uint64_t overflowed = 0;
    std::size_t fail_column = 0;
    std::size_t fail_row = 0;
    std::vector<std::uint8_t> pixels;
};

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
            ? std::pair<std::size_t, std::size_t>{0, count}
            : std::pair<std::size_t, std::size_t>{0, 0};
    std::size_t first = count;
    std::size_t end = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int x = clamped(g.columns[g.groups[k]], width);
        if (x >= x0 && x < x1) {
            first = std::min(first, k);
            end = k + 1;
        }
    }
    return first < end ? std::pair{first, end} : std::pair<std::size_t, std::size_t>{0, 0};
}

// Sweeps groups [first, end) into a canvas holding pixel columns x0.. of
// the view; returns false at an orbit overflow, with the param and row index
// in the outcome.
template <class A>
bool sweep_range(const TypedGrid<A>& g, std::size_t first, std::size_t end, int x0, Canvas& canvas,
                 OverflowHandling overflow, RangeOutcome& out)
{
    // Row by row: in WebAssembly that is faster than the portable lanes
    // (bench/web/RESULTS.md).
    const lanes::Kernel* kernel = nullptr;
    ColumnSweeper<A> sweeper(current->view, g.grid, g.starts, canvas, kernel, overflow);
    const std::optional<std::size_t> failed = sweep_groups(
        sweeper, g.params, g.columns, g.groups, first, end, x0, [](std::size_t) { return true; }, [](std::size_t) {});
    out.overflowed = sweeper.overflowed_orbits();
    if (!failed)
        return true;
    out.fail_column = *failed;
    out.fail_row = sweeper.row_index();
    return false;
}

template <class A>
RangeOutcome render_range(const TypedGrid<A>& g, int x0, int x1, OverflowHandling overflow)
{
    const View& view = current->view;
    const auto [first, end] = groups_in(g, view.width, x0, x1);
    // A sweep whose columns do not move one way is drawn whole by the range
    // that holds its first column.
    const int left = g.split() ? x0 : 0;
    const int right = g.split() ? x1 : view.width;
    Canvas canvas(std::max(right - left, 1), view.height);
    RangeOutcome out;
    out.left = left;
    out.right = first < end ? right : left;
    if (first < end && !sweep_range(g, first, end, left, canvas, overflow, out)) {
        out.status = 1;
        const std::size_t column = out.fail_column;
        const std::size_t row = out.fail_row;
        out.message = orbit_overflow_line(
            OrbitFailure{column, row, current->exact.grid.params[column], current->exact.grid.starts[row]});
    }
    const auto bytes = canvas.pixels();
    out.pixels.assign(bytes.begin(), bytes.end());
    return out;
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

// Plans the view and makes it current (null), or keeps the current one and
// says why (the line). json is the text it was read from, if any.
val make_current(const View& view, std::string json)
{
    const Checked<ViewGrid> grid = plan_view(view);
    if (!grid.ok())
        return val(grid.error);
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
    return val::null();
}

// Reads a view file's text and plans it: null when the view is current,
// else the line that says why it is not (the current view then stays).
val load_view(const std::string& text)
{
    if (current && current->json == text)
        return val::null();
    const Checked<View> view = view_from_text(text, "the view");
    if (!view.ok())
        return val(view.error);
    return make_current(*view.value, text);
}

// Makes the region of a preset (an index into preset_names) at width x
// height the current view; null or a line as load_view.
val load_preset_region(int index, int width, int height)
{
    const auto& table = explorer::presets();
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return val("no preset " + std::to_string(index));
    const Checked<View> view = region_view(table[static_cast<std::size_t>(index)].region, {width, height});
    if (!view.ok())
        return val(view.error);
    return make_current(*view.value, {});
}

// The presets' names, in the order of their indices.
val preset_names()
{
    val names = val::array();
    for (const auto& preset : explorer::presets())
        names.call<void>("push", std::string(preset.name));
    return names;
}

// {width, height} of the current view (0 x 0 before the first).
val view_size()
{
    val size = val::object();
    size.set("width", current ? current->view.width : 0);
    size.set("height", current ? current->view.height : 0);
    return size;
}

// The current view's file, as written by view_to_json without spaces
// (readings included).
std::string view_json() { return current ? current->reading_json : std::string(); }

// Whether a range of pixel columns can be rendered apart from the others in
// this number type (else the page renders [0, width) in one range).
bool splits(int type)
{
    if (!current)
        return false;
    if (type == binary64) {
        plan_peer();
        return current->peer->split();
    }
    return current->exact.split();
}

// Renders the current view's pixel columns [x0, x1) in the number type;
// with mark an orbit that leaves the range of Real48 is marked in
// overflow_colour and counted instead of stopping the range. The result:
//   status      0 done, 1 an orbit overflow, 2 no sweep in this number type
//   message     the line of a status 1 or 2, else ""
//   left, right the pixel columns drawn (right == left when the range holds
//               no column of the sweep)
//   pixels      those columns of every row, row-major
//   overflowed  how many orbits were marked
//   failure     at status 1 {column, row}: the param and start indices of
//               the orbit, else null
val render(int type, int x0, int x1, bool mark)
{
    const OverflowHandling overflow = mark ? OverflowHandling::mark : OverflowHandling::stop;
    RangeOutcome out;
    out.left = out.right = x0;
    if (!current) {
        out.status = 2;
        out.message = "no view";
    } else if (type == binary64) {
        plan_peer();
        if (current->peer->groups.empty()) {
            out.status = 2;
            out.message = "the double loops do not end within the picture";
        } else {
            out = render_range(*current->peer, x0, x1, overflow);
        }
    } else {
        out = render_range(current->exact, x0, x1, overflow);
    }
    val result = val::object();
    result.set("status", out.status);
    result.set("message", out.message);
    result.set("left", out.left);
    result.set("right", out.right);
    result.set("overflowed", static_cast<double>(out.overflowed));
    val failure = val::null();
    if (out.status == 1) {
        failure = val::object();
        failure.set("column", static_cast<double>(out.fail_column));
        failure.set("row", static_cast<double>(out.fail_row));
    }
    result.set("failure", failure);
    const auto height = static_cast<std::size_t>(current ? current->view.height : 0);
    const std::size_t size = static_cast<std::size_t>(out.right - out.left) * height;
    result.set("pixels", byte_array(out.pixels.data(), std::min(size, out.pixels.size())));
    return result;
}

// The label strip of a complete Real48 render, where the view has one:
// {top, bottom, left, right, pixels} (the strip's rows and columns, its
// pixels row-major), else null.
val label()
{
    if (!current || !current->view.label)
        return val::null();
    const View& view = current->view;
    const int right = std::min(view.width, label_right + 1);
    Canvas canvas(right, view.height);
    draw_label(view, current->exact.grid.params.back(), canvas);
    const int top = std::max(0, view.height - (label_bottom - label_top + 1));
    std::vector<std::uint8_t> strip;
    for (int y = top; y < view.height; ++y)
        strip.insert(strip.end(), canvas.pixel_row(y), canvas.pixel_row(y) + right);
    val result = val::object();
    result.set("top", top);
    result.set("bottom", view.height);
    result.set("left", 0);
    result.set("right", right);
    result.set("pixels", byte_array(strip.data(), strip.size()));
    return result;
}

// The 16 colours and the overflow mark (index 16) as 0xRRGGBB.
val palette()
{
    val colours = val::array();
    for (int i = 0; i <= overflow_colour; ++i)
        colours.call<void>("push", explorer::rgb_of(i));
    return colours;
}

}  // namespace
}  // namespace pd::web

EMSCRIPTEN_BINDINGS(explorer_render)
{
    using namespace pd::web;
    emscripten::function("loadView", &load_view);
    emscripten::function("loadPresetRegion", &load_preset_region);
    emscripten::function("presetNames", &preset_names);
    emscripten::function("viewSize", &view_size);
    emscripten::function("viewJson", &view_json);
    emscripten::function("splits", &splits);
    emscripten::function("render", &render);
    emscripten::function("label", &label);
    emscripten::function("palette", &palette);
}
