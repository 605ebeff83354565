// The explorer's session in the web page: the page's own instance of the
// module runs it, turning the page's events into session calls; its
// pictures are computed by the page's workers. The picture service hands
// each picture to the page (as its view file's JSON), and the page writes
// the finished columns back into the picture as the workers deliver them.
#include "explorer/bindings.h"
#include "explorer/region.h"
#include "explorer/session.h"
#include "views/view_file.h"
#include "web/explorer/module_texts.h"

#include <emscripten/emscripten.h>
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
EM_JS(void, pd_page_submit, (int id, int type, const char* view_json), {
    Module.pdPage.submit(id, type, UTF8ToString(view_json));
});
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
std::vector<std::uint8_t> damage_rgba;  // columns of the diagram as RGBA bytes, for the page
std::string saved_view;  // the view of the last picture saved or bookmarked, as a view file
int saves = 0;           // pictures saved so far
int bookmarks = 0;       // views bookmarked so far

std::string view_file_text(const Region& region, Size size, std::string* text)
{
    const Checked<View> view = region_view(region, size);
    if (!view.ok())
        return view.error;
    *text = view_to_json(*view.value).dump(2) + "\n";
    return {};
}

void start(const Region& region, std::optional<std::size_t> preset, Size size,
           std::string home_name)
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

const char* out(std::string text)
{
    text_out = std::move(text);
    return text_out.c_str();
}

// The lines, each ended by a newline.
const char* joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return out(std::move(text));
}

}  // namespace
}  // namespace pd::web

using namespace pd;
using namespace pd::web;

extern "C" {

// Starts a session on a preset's region (0..5) at width x height.
EMSCRIPTEN_KEEPALIVE void pd_session_start_preset(int index, int width, int height)
{
    const auto& preset = explorer::presets()[static_cast<std::size_t>(index) % explorer::presets().size()];
    start(preset.region, static_cast<std::size_t>(index) % explorer::presets().size(), {width, height}, "");
    session->resize({width, height});
}

// Starts a session on the region of the view file's text in the text buffer
// (n bytes), at the view's size: 0 when the view is that region's own (the
// session then draws exactly the view), 1 when it is another view of it (a
// program's picture with its label), 2 when there is no view (the line in
// pd_message), and the session is as it was. Nothing is rendered before
// pd_session_resize.
EMSCRIPTEN_KEEPALIVE int pd_session_start_view(std::size_t n)
{
    const Checked<View> view = view_from_text(passed_text(n), "the view");
    if (!view.ok()) {
        set_message(view.error);
        return 2;
    }
    const Region region = variant_region(view.value->variant);
    const Size size {view.value->width, view.value->height};
    const Checked<View> same = region_view(region, size);
    if (!same.ok()) {
        set_message(same.error);
        return 2;
    }
    start(region, std::nullopt, size, "the link");
    return same_view(*same.value, *view.value) ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE void pd_session_resize(int width, int height) { session->resize({width, height}); }
EMSCRIPTEN_KEEPALIVE void pd_session_zoom_to(int x0, int y0, int x1, int y1) { session->zoom_to({x0, y0}, {x1, y1}); }
EMSCRIPTEN_KEEPALIVE void pd_session_wheel(int x, int y, int steps) { session->wheel({x, y}, steps); }
EMSCRIPTEN_KEEPALIVE void pd_session_pan_by(int dx, int dy) { session->pan_by(dx, dy); }
EMSCRIPTEN_KEEPALIVE void pd_session_back() { session->back(); }
// To the view Back left (the browser's Forward), while no move was made since.
EMSCRIPTEN_KEEPALIVE void pd_session_forward() { session->forward(); }
EMSCRIPTEN_KEEPALIVE void pd_session_home() { session->home(); }
EMSCRIPTEN_KEEPALIVE void pd_session_preset(int index) { session->preset(static_cast<std::size_t>(index)); }
EMSCRIPTEN_KEEPALIVE void pd_session_iterations(int delta) { session->iterations(delta); }
EMSCRIPTEN_KEEPALIVE void pd_session_toggle_divergence() { session->toggle_divergence(); }
EMSCRIPTEN_KEEPALIVE void pd_session_compare(int type) { session->compare(static_cast<explorer::NumberType>(type)); }
EMSCRIPTEN_KEEPALIVE void pd_session_save() { session->save(); }

// The pointer at a pixel of the diagram, or (inside 0) off it.
EMSCRIPTEN_KEEPALIVE void pd_session_point_at(int x, int y, int inside)
{
    session->point_at(inside != 0 ? std::optional<explorer::Pixel>({x, y}) : std::nullopt);
}

// A key, given as the text in the text buffer (n bytes): one character
// typed, or the name of a key (Escape, Backspace, Home, ArrowLeft,
// ArrowRight, ArrowUp, ArrowDown, F1, as the browser names them), for the
// session to take. Returns 1 when the key means something to the explorer
// (then the browser should not have it too), 0 when not.
EMSCRIPTEN_KEEPALIVE int pd_session_key(std::size_t n)
{
    static constexpr std::pair<std::string_view, explorer::Key> named[] = {
        {"Escape", explorer::Key::escape},    {"Backspace", explorer::Key::backspace},
        {"Home", explorer::Key::home},        {"ArrowLeft", explorer::Key::left},
        {"ArrowRight", explorer::Key::right}, {"ArrowUp", explorer::Key::up},
        {"ArrowDown", explorer::Key::down},   {"F1", explorer::Key::f1},
    };
    const std::string key = passed_text(n);
    std::optional<explorer::Input> input;
    if (key.size() == 1)
        input = explorer::Input {explorer::Key::character, key[0]};
    for (const auto& [name, k] : named)
        if (key == name)
            input = explorer::Input {k, 0};
    if (!input)
        return 0;
    return session->key(*input) == explorer::KeyOutcome::ignored ? 0 : 1;
}

// A button pressed over the diagram (0 left, 1 right; with Ctrl or not),
// the pointer dragged with it, and released: the session decides what the
// drag does (a zoom, a pan, a click).
EMSCRIPTEN_KEEPALIVE void pd_session_press(int button, int x, int y, int control)
{
    session->press(button == 0 ? explorer::Key::left_drag : explorer::Key::right_drag, {x, y}, control != 0);
}
EMSCRIPTEN_KEEPALIVE void pd_session_drag_to(int x, int y) { session->drag_to({x, y}); }
EMSCRIPTEN_KEEPALIVE void pd_session_release(int x, int y) { session->release({x, y}); }
EMSCRIPTEN_KEEPALIVE void pd_session_cancel_drag() { session->cancel_drag(); }

EMSCRIPTEN_KEEPALIVE void pd_session_next_difference() { session->next_difference(); }
EMSCRIPTEN_KEEPALIVE void pd_session_open_orbit_panel(int x, int y) { session->open_orbit_panel({x, y}); }
EMSCRIPTEN_KEEPALIVE void pd_session_toggle_orbit_panel() { session->toggle_orbit_panel(); }
EMSCRIPTEN_KEEPALIVE void pd_session_show_help() { session->show_help(); }

// The help's lines while it is shown (wrapped into 80 columns, as the
// page's panel shows them unwrapped), the orbit panel's while it is open;
// "" otherwise.
EMSCRIPTEN_KEEPALIVE const char* pd_session_help_text()
{
    return session->help_shown() ? joined(session->help_lines(80)) : out({});
}
EMSCRIPTEN_KEEPALIVE const char* pd_session_orbit_text()
{
    std::vector<std::string> lines;
    for (const TextLine& line : session->orbit_panel_lines())
        lines.push_back(line.text);
    return joined(lines);
}

// The explanation of the pixel the orbit panel shows, as JSON (both
// pictures' grid points, orbits and colours there, and the cause: what
// sweep-render --orbit --json prints), "null" while the panel is closed.
EMSCRIPTEN_KEEPALIVE const char* pd_session_orbit_json() { return out(session->orbit_panel_json()); }

// The orbit panel's pixel as x * 65536 + y, or -1 while it is closed (the
// page puts the panel where it does not cover it).
EMSCRIPTEN_KEEPALIVE int pd_session_orbit_pixel()
{
    const auto& e = session->orbit_panel();
    return e ? e->x * 65536 + e->y : -1;
}

// The orbit panel's lines as JSON, [{"text": ..., "highlighted": true or
// false}, ...], [] while it is closed.
EMSCRIPTEN_KEEPALIVE const char* pd_session_orbit_lines()
{
    nlohmann::json lines = nlohmann::json::array();
    for (const TextLine& line : session->orbit_panel_lines())
        lines.push_back({{"text", line.text}, {"highlighted", line.highlighted}});
    return out(lines.dump());
}

// Takes what the workers finished (see pd_picture_columns) into the
// session; returns 1 while a render or comparison is in progress.
EMSCRIPTEN_KEEPALIVE int pd_session_update()
{
    session->update();
    return session->busy() ? 1 : 0;
}

// The status area as JSON: {"lines": [{"text", "colour"}, ...] (pointer,
// param, start, where, comparison, message), "legend": [{"colour", "text"}],
// "notes": [...]}, colours 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE const char* pd_session_status()
{
    const explorer::StatusContent content = session->status();
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& line : content.lines)
        lines.push_back({{"text", line.text}, {"colour", line.colour}});
    nlohmann::json legend = nlohmann::json::array();
    for (const auto& entry : content.legend.entries)
        legend.push_back({{"colour", explorer::legend_rgb(content.legend, entry)}, {"text", entry.text}});
    return out(nlohmann::json {{"lines", lines}, {"legend", legend}, {"notes", content.legend.notes}}.dump());
}

// The view on the diagram as a view file's JSON without spaces, or "" when
// the region cannot be drawn at this size.
EMSCRIPTEN_KEEPALIVE const char* pd_session_view()
{
    const Checked<View> view = region_view(session->navigator().region(), session->size());
    return out(view.ok() ? view_to_json(*view.value).dump() : std::string());
}

// How many moves Back can undo.
EMSCRIPTEN_KEEPALIVE int pd_session_depth() { return static_cast<int>(session->navigator().depth()); }

// The diagram as the session composes it for every screen (the picture,
// dimmed with the marks of a counted comparison over it), in the columns
// the last pd_session_take_damage gave: pd_session_damage_rgba copies
// columns first..last of every row into the text buffer as RGBA bytes,
// (last - first + 1) * 4 bytes a row, ready for an ImageData, and returns
// where they are (null for an empty range).

// The columns of the diagram that changed since the last call, as first *
// 65536 + last (both included), or -1 when none did.
EMSCRIPTEN_KEEPALIVE int pd_session_take_damage()
{
    const explorer::Columns damage = session->take_damage();
    return damage.empty() ? -1 : damage.first * 65536 + damage.last;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* pd_session_damage_rgba(int first, int last)
{
    const Size size = session->size();
    const auto diagram = session->diagram();
    first = std::max(first, 0);
    last = std::min(last, size.width - 1);
    if (last < first || diagram.size() != static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height))
        return nullptr;
    const auto w = static_cast<std::size_t>(last - first + 1);
    damage_rgba.resize(w * static_cast<std::size_t>(size.height) * 4);
    std::uint8_t* to = damage_rgba.data();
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
    return damage_rgba.data();
}

// The diagram's size, as the session has it.
EMSCRIPTEN_KEEPALIVE int pd_session_width() { return session->size().width; }
EMSCRIPTEN_KEEPALIVE int pd_session_height() { return session->size().height; }

// Per pixel 1 where the counted comparison differs, or null without one.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* pd_session_overlay()
{
    const auto overlay = session->overlay();
    return overlay.empty() ? nullptr : overlay.data();
}

// The view file of the last picture saved or view bookmarked, "" before the
// first, and how many of each there were.
EMSCRIPTEN_KEEPALIVE const char* pd_session_saved_view() { return saved_view.c_str(); }
EMSCRIPTEN_KEEPALIVE int pd_session_saves() { return saves; }
EMSCRIPTEN_KEEPALIVE int pd_session_bookmarks() { return bookmarks; }

// Columns left .. right - 1 of picture id, row-major at pixels (right -
// left bytes a row), are final. Returns 0 when the picture is no longer
// wanted.
EMSCRIPTEN_KEEPALIVE int pd_picture_columns(int id, int left, int right, const std::uint8_t* pixels)
{
    const auto it = pictures.find(id);
    if (it == pictures.end())
        return 0;
    Picture& picture = *it->second;
    Canvas& canvas = picture.canvas();
    const int w = right - left;
    for (int y = 0; y < canvas.height(); ++y)
        std::memcpy(canvas.pixel_row(y) + left, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                    static_cast<std::size_t>(w));
    for (int x = left; x < right; ++x)
        picture.mark_ready(x);
    return 1;
}

// Picture id is complete (error "") or failed with that line, after
// elapsed_us microseconds on that many workers, with that many orbits
// marked where they left the range of Real48.
EMSCRIPTEN_KEEPALIVE void pd_picture_finish(int id, const char* error, double elapsed_us, int workers,
                                            double overflowed)
{
    const auto it = pictures.find(id);
    if (it == pictures.end())
        return;
    it->second->finish(error, std::chrono::microseconds(static_cast<std::int64_t>(elapsed_us)), workers,
                       static_cast<std::uint64_t>(overflowed));
    pictures.erase(it);
}

}  // extern "C"
