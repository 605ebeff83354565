// The explorer's session in the web page: the page's own instance of the
// module runs it, turning the page's events into session calls; its
// pictures are computed by the page's workers. The picture service hands
// each picture to the page (as its view file's JSON), and the page writes
// the finished columns back into the picture as the workers deliver them.
#include "explorer/axes.h"
#include "explorer/bindings.h"
#include "explorer/region.h"
#include "explorer/session.h"
#include "views/view_file.h"

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The page's side: a picture to compute, given its number, number type
// (0 Real48, 1 double, 2 MPFR) and view; every picture to drop.
EM_JS(void, pd_page_submit, (int id, int type, const char* view_json),
      { Module.pdPage.submit(id, type, UTF8ToString(view_json)); });
EM_JS(void, pd_page_cancel_all, (), { Module.pdPage.cancelAll(); });

namespace pd::web {
namespace {

using explorer::Picture;

// The pictures the page is computing, by number.
std::map<int, std::shared_ptr<Picture>> pictures;
int next_picture = 1;

class PagePictures final : public explorer::PictureService {
public:
    void submit(std::shared_ptr<Picture> picture) override
    {
        cancel_all();
        const Checked<View> view = region_view(picture->region(), picture->size());
        if (!view.ok()) {
            picture->finish(view.error, {}, 0);
            return;
        }
        const int id = next_picture++;
        const int type = static_cast<int>(picture->type());
        pictures[id] = std::move(picture);
        pd_page_submit(id, type, view_to_json(*view.value).dump().c_str());
    }

    void cancel_all() override
    {
        for (auto& [id, picture] : pictures)
            picture->cancel();
        pictures.clear();
        pd_page_cancel_all();
    }
};

std::unique_ptr<explorer::Session> session;
std::string text_out;
std::string saved_view;  // the view of the last picture saved or bookmarked, as a view file
int saves = 0;           // pictures saved so far
int bookmarks = 0;       // views bookmarked so far

// The session marks the orbits that leave the range of Real48 (with the
// divergence test off), so its view files say so: sweep-render --view then
// draws the picture the page showed rather than stopping at the first one.
std::string view_file_text(const Region& region, Size size, std::string* text)
{
    const Checked<View> view = region_view(region, size);
    if (!view.ok())
        return view.error;
    *text = view_to_json(*view.value, reading_of(*view.value), ViewOverflow::mark).dump(2) + "\n";
    return {};
}

void start(const Region& region, std::optional<std::size_t> preset, Size size, std::string home_name)
{
    session.reset();
    explorer::SessionServices services;
    services.pictures = std::make_unique<PagePictures>();
    services.save = [](const Picture& picture) {
        if (std::string error = view_file_text(picture.region(), picture.size(), &saved_view); !error.empty())
            return "not saved: " + error;
        ++saves;
        return std::string("saved the picture and its view (downloads)");
    };
    services.bookmark = [](const Region& region, Size size) {
        if (std::string error = view_file_text(region, size, &saved_view); !error.empty())
            return "not bookmarked: " + error;
        ++bookmarks;
        return std::string("bookmarked: the view file (downloads)");
    };
    services.renderer = "worker";
    services.renderers = "workers";
    session = std::make_unique<explorer::Session>(explorer::Navigator(region, preset, size), std::move(home_name),
                                                  std::move(services));
}

// The lines, each ended by a newline.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

using emscripten::val;

// Starts a session on a preset's region (an index into the presets) at
// width x height.
void start_preset(int index, int width, int height)
{
    const auto& preset = explorer::presets()[static_cast<std::size_t>(index) % explorer::presets().size()];
    start(preset.region, static_cast<std::size_t>(index) % explorer::presets().size(), {width, height}, "");
    session->resize({width, height});
}

// Starts a session on the region of a view file's text, at the view's size:
// 0 when the view is that region's own (the session then draws exactly the
// view), 1 when it is another view of it (a program's picture with its
// label), or the line that says why there is no view (the session is then
// as it was). Nothing is rendered before resize.
val start_view(const std::string& text)
{
    const Checked<View> view = view_from_text(text, "the view");
    if (!view.ok())
        return val(view.error);
    const Region region = variant_region(view.value->variant);
    const Size size{view.value->width, view.value->height};
    const Checked<View> same = region_view(region, size);
    if (!same.ok())
        return val(same.error);
    start(region, std::nullopt, size, "the link");
    return val(same_view(*same.value, *view.value) ? 0 : 1);
}

void resize(int width, int height) { session->resize({width, height}); }
void zoom_to(int x0, int y0, int x1, int y1) { session->zoom_to({x0, y0}, {x1, y1}); }
void wheel(int x, int y, int steps) { session->wheel({x, y}, steps); }
void pan_by(int dx, int dy) { session->pan_by(dx, dy); }
void back() { session->back(); }
// To the view Back left (the browser's Forward), while no move was made since;
// whether there was one.
bool forward() { return session->forward(); }
void home() { session->home(); }
void preset(int index) { session->preset(static_cast<std::size_t>(index)); }
void iterations(int delta) { session->iterations(delta); }
void toggle_divergence() { session->toggle_divergence(); }
void compare(int type) { session->compare(static_cast<explorer::NumberType>(type)); }
void save() { session->save(); }

// The pointer at a pixel [x, y] of the diagram, or (null) off it.
void point_at(const val& pixel)
{
    session->point_at(pixel.isNull() ? std::nullopt
                                     : std::optional<explorer::Pixel>({pixel[0].as<int>(), pixel[1].as<int>()}));
}

// A key: one character typed, or the name of a key (Escape, Backspace,
// Home, ArrowLeft, ArrowRight, ArrowUp, ArrowDown, F1, as the browser names
// them), for the session to take. Returns whether the key means something
// to the explorer (then the browser should not have it too).
bool key(const std::string& key)
{
    static constexpr std::pair<std::string_view, explorer::Key> named[] = {
        {"Escape", explorer::Key::escape},    {"Backspace", explorer::Key::backspace},
        {"Home", explorer::Key::home},        {"ArrowLeft", explorer::Key::left},
        {"ArrowRight", explorer::Key::right}, {"ArrowUp", explorer::Key::up},
        {"ArrowDown", explorer::Key::down},   {"F1", explorer::Key::f1},
    };
    std::optional<explorer::Input> input;
    if (key.size() == 1)
        input = explorer::Input{explorer::Key::character, key[0]};
    for (const auto& [name, k] : named)
        if (key == name)
            input = explorer::Input{k, 0};
    if (!input)
        return false;
    return session->key(*input) != explorer::KeyOutcome::ignored;
}

// A button pressed over the diagram (0 left, 1 right; with Ctrl or not),
// the pointer dragged with it, and released: the session decides what the
// drag does (a zoom, a pan, a click).
void press(int button, int x, int y, bool control)
{
    session->press(button == 0 ? explorer::Key::left_drag : explorer::Key::right_drag, {x, y}, control);
}
void drag_to(int x, int y) { session->drag_to({x, y}); }
void release(int x, int y) { session->release({x, y}); }
void cancel_drag() { session->cancel_drag(); }

void next_difference() { session->next_difference(); }
void open_orbit_panel(int x, int y) { session->open_orbit_panel({x, y}); }
void toggle_orbit_panel() { session->toggle_orbit_panel(); }
void show_help() { session->show_help(); }

// Whether the page does what a binding's command does: it does not quit,
// has no MPFR and no large export.
bool page_does(explorer::Command command)
{
    return command != explorer::Command::quit && command != explorer::Command::compare_mpfr
        && command != explorer::Command::export_large;
}

// The help's lines while it is shown (what the picture means, then the
// keys of the commands the page does, wrapped into 80 columns as the page's
// panel shows them), the orbit panel's while it is open; "" otherwise.
std::string help_text()
{
    if (!session->help_shown())
        return {};
    return joined(session->help_lines(80, page_does));
}
std::string orbit_text()
{
    std::vector<std::string> lines;
    for (const TextLine& line : session->orbit_panel_lines())
        lines.push_back(line.text);
    return joined(lines);
}

// The orbit panel's lines, [{text, highlighted}, ...] (highlighted: the
// row that stands out), [] while it is closed.
val orbit_lines()
{
    val lines = val::array();
    for (const TextLine& line : session->orbit_panel_lines()) {
        val item = val::object();
        item.set("text", line.text);
        item.set("highlighted", line.highlighted);
        lines.call<void>("push", item);
    }
    return lines;
}

// The explanation of the pixel the orbit panel shows (both pictures' grid
// points, orbits and colours there, and the cause: what sweep-render
// --orbit --json prints), as an object, or null while the panel is closed.
val orbit_explanation() { return val::global("JSON").call<val>("parse", session->orbit_panel_json()); }

// The orbit panel's pixel {x, y}, or null while it is closed (the page puts
// the panel where it does not cover it).
val orbit_pixel()
{
    const auto& explained = session->orbit_panel();
    if (!explained)
        return val::null();
    val pixel = val::object();
    pixel.set("x", explained->x);
    pixel.set("y", explained->y);
    return pixel;
}

// Takes what the workers finished (see picture_columns) into the session;
// returns whether a render or comparison is in progress.
bool update()
{
    session->update();
    return session->busy();
}

// The status area: {lines: [{text, colour}, ...] (pointer, param, start,
// where, comparison, message), legend: [{colour, text}], notes: [...]},
// colours 0xRRGGBB.
val status()
{
    const explorer::StatusContent content = session->status();
    val lines = val::array();
    for (const auto& line : content.lines) {
        val entry = val::object();
        entry.set("text", line.text);
        entry.set("colour", line.colour);
        lines.call<void>("push", entry);
    }
    val legend = val::array();
    for (const auto& item : content.legend.entries) {
        val entry = val::object();
        entry.set("colour", explorer::legend_rgb(content.legend, item));
        entry.set("text", item.text);
        legend.call<void>("push", entry);
    }
    val notes = val::array();
    for (const auto& note : content.legend.notes)
        notes.call<void>("push", note);
    val result = val::object();
    result.set("lines", lines);
    result.set("legend", legend);
    result.set("notes", notes);
    return result;
}

// The view on the diagram as a view file's JSON without spaces (for the
// address and the link), or "" when the region cannot be drawn at this size.
std::string session_view()
{
    const Checked<View> view = region_view(session->navigator().region(), session->size());
    return view.ok() ? view_to_json(*view.value, reading_of(*view.value), ViewOverflow::mark).dump() : std::string();
}

// The axes' ticks as the window has them at a scale (view pixels a page
// pixel): {param: [{pixel, label}], start: [...]}, the param's pixels
// columns, the start's rows.
val axis_ticks(int scale)
{
    const auto list = [](const std::vector<explorer::Tick>& ticks) {
        val items = val::array();
        for (const auto& tick : ticks) {
            val item = val::object();
            item.set("pixel", tick.pixel);
            item.set("label", tick.label);
            items.call<void>("push", item);
        }
        return items;
    };
    val result = val::object();
    result.set("param", list(session->param_ticks(scale)));
    result.set("start", list(session->start_ticks(scale)));
    return result;
}

// The columns of the diagram that changed since the last call, {first,
// last} (both included), or null when none did.
val take_damage()
{
    const explorer::Columns damage = session->take_damage();
    if (damage.empty())
        return val::null();
    val columns = val::object();
    columns.set("first", damage.first);
    columns.set("last", damage.last);
    return columns;
}

// The diagram as the session composes it for every screen (the picture,
// dimmed with the marks of a counted comparison over it), columns first ..
// last of every row as RGBA bytes ((last - first + 1) * 4 a row, ready for
// an ImageData), or null for an empty range.
val diagram_rgba(int first, int last)
{
    const Size size = session->size();
    const auto diagram = session->diagram();
    first = std::max(first, 0);
    last = std::min(last, size.width - 1);
    if (last < first || diagram.size() != static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height))
        return val::null();
    const auto w = static_cast<std::size_t>(last - first + 1);
    std::vector<std::uint8_t> rgba(w * static_cast<std::size_t>(size.height) * 4);
    std::uint8_t* to = rgba.data();
    for (int y = 0; y < size.height; ++y) {
        const std::uint32_t* row = diagram.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width);
        for (int x = first; x <= last; ++x) {
            const std::uint32_t argb = row[x];
            *to++ = static_cast<std::uint8_t>(argb >> 16);
            *to++ = static_cast<std::uint8_t>(argb >> 8);
            *to++ = static_cast<std::uint8_t>(argb);
            *to++ = static_cast<std::uint8_t>(argb >> 24);
        }
    }
    return val::global("Uint8ClampedArray").new_(emscripten::typed_memory_view(rgba.size(), rgba.data()));
}

// The diagram's size, as the session has it: {width, height}.
val session_size()
{
    val size = val::object();
    size.set("width", session->size().width);
    size.set("height", session->size().height);
    return size;
}

// How many moves Back can undo.
int depth() { return static_cast<int>(session->navigator().depth()); }

// A copy of the overlay, per pixel 1 where the counted comparison differs,
// or null without one.
val overlay()
{
    const auto marks = session->overlay();
    if (marks.empty())
        return val::null();
    return val::global("Uint8Array").new_(emscripten::typed_memory_view(marks.size(), marks.data()));
}

// The view file of the last picture saved or view bookmarked, "" before the
// first, and how many of each there were.
std::string saved_view_text() { return saved_view; }
int saves_count() { return saves; }
int bookmarks_count() { return bookmarks; }

// Columns left .. right - 1 of picture id, row-major in pixels (a
// Uint8Array, right - left bytes a row), are final. Returns false when the
// picture is no longer wanted.
bool picture_columns(int id, int left, int right, const val& pixels)
{
    const auto it = pictures.find(id);
    if (it == pictures.end())
        return false;
    const std::vector<std::uint8_t> bytes = emscripten::convertJSArrayToNumberVector<std::uint8_t>(pixels);
    Picture& picture = *it->second;
    Canvas& canvas = picture.canvas();
    const auto w = static_cast<std::size_t>(right - left);
    for (int y = 0; y < canvas.height() && (static_cast<std::size_t>(y) + 1) * w <= bytes.size(); ++y)
        std::memcpy(canvas.pixel_row(y) + left, bytes.data() + static_cast<std::size_t>(y) * w, w);
    for (int x = left; x < right; ++x)
        picture.mark_ready(x);
    return true;
}

// Picture id is complete (error "") or failed with that line, after
// elapsed_ms milliseconds on that many workers, with that many orbits
// marked where they left the range of Real48.
void picture_finish(int id, const std::string& error, double elapsed_ms, int workers, double overflowed)
{
    const auto it = pictures.find(id);
    if (it == pictures.end())
        return;
    it->second->finish(error, std::chrono::microseconds(static_cast<std::int64_t>(elapsed_ms * 1000)), workers,
                       static_cast<std::uint64_t>(overflowed));
    pictures.erase(it);
}

}  // namespace
}  // namespace pd::web

EMSCRIPTEN_BINDINGS(explorer_session)
{
    using namespace pd::web;
    using emscripten::function;
    function("startPreset", &start_preset);
    function("startView", &start_view);
    function("resize", &resize);
    function("zoomTo", &zoom_to);
    function("wheel", &wheel);
    function("panBy", &pan_by);
    function("back", &back);
    function("forward", &forward);
    function("home", &home);
    function("preset", &preset);
    function("iterations", &iterations);
    function("toggleDivergence", &toggle_divergence);
    function("compare", &compare);
    function("save", &save);
    function("pointAt", &point_at);
    function("key", &key);
    function("press", &press);
    function("dragTo", &drag_to);
    function("release", &release);
    function("cancelDrag", &cancel_drag);
    function("nextDifference", &next_difference);
    function("openOrbitPanel", &open_orbit_panel);
    function("toggleOrbitPanel", &toggle_orbit_panel);
    function("showHelp", &show_help);
    function("helpText", &help_text);
    function("orbitText", &orbit_text);
    function("orbitLines", &orbit_lines);
    function("orbitExplanation", &orbit_explanation);
    function("orbitPixel", &orbit_pixel);
    function("takeDamage", &take_damage);
    function("diagramRgba", &diagram_rgba);
    function("sessionSize", &session_size);
    function("update", &update);
    function("status", &status);
    function("sessionView", &session_view);
    function("depth", &depth);
    function("axisTicks", &axis_ticks);
    function("overlay", &overlay);
    function("savedView", &saved_view_text);
    function("saves", &saves_count);
    function("bookmarks", &bookmarks_count);
    function("pictureColumns", &picture_columns);
    function("pictureFinish", &picture_finish);
}
