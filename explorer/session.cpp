/*
 * Turns keys and gestures into moves of the navigator's region and keeps the picture, comparison,
 * orbit panel and status that belong to it. A move ends in moved(), which calls start_render()
 * when the region changed; that submits a Picture to the service. update() has to be called
 * repeatedly: it copies ready columns into m_diagram, and at the end of a render starts the
 * waiting comparison and saves. repaint() draws the final pixels with their marks and widens
 * m_damage for the screen to take. The session's own state has no lock, so its methods belong on
 * one thread.
 */
#include "explorer/session.h"

#include "number_types/double_arithmetic.h"
#include "platform/font.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace pd::explorer {
namespace {

// The top byte, OR-ed onto a colour for each pixel of m_diagram; by itself it is black.
constexpr std::uint32_t opaque = 0xFF000000u;

// A colour at half its brightness, for the pixels around which nothing differs.
constexpr std::uint32_t dimmed(std::uint32_t rgb) { return dimmed_rgb(rgb); }

// The crosshair's arms around the panel's pixel: from this far to that far.
constexpr int crosshair_gap = 3;
// Inclusive: distances 3 to 10 give arms of eight pixels and leave the pixel and its nearest
// neighbours uncovered.
constexpr int crosshair_reach = 10;

}  // namespace

// Lengthens the shorter side of a dragged box until it has the diagram's proportions, keeping the
// corner from and the direction of the drag. On 640x480, a drag from (100, 100) to (164, 110) has
// 64 * 480 >= 10 * 640, so the height becomes (64 * 480 + 320) / 640 = 48 and the corner (164,
// 148). The result may lie outside the diagram.
Pixel zoom_corner(Pixel from, Pixel to, Size size)
{
    const long dx = to.x - from.x;
    const long dy = to.y - from.y;
    // At least 1, since both serve as divisors before the diagram may have a size.
    const long w = std::max(1, size.width);
    const long h = std::max(1, size.height);
    // Whichever side is the larger share decides; the other follows.
    long bw = std::labs(dx);
    long bh = std::labs(dy);
    // Compares bw / w with bh / h by cross multiplication, so no fraction is lost; on a tie the
    // width decides.
    if (bw * h >= bh * w)
        bh = (bw * h + w / 2) / w;
    else
        bw = (bh * w + h / 2) / h;
    return {from.x + static_cast<int>(dx < 0 ? -bw : bw), from.y + static_cast<int>(dy < 0 ? -bh : bh)};
}

namespace {

// Each pixel within one of a marked one, in both directions.
std::vector<std::uint8_t> widened(const std::vector<std::uint8_t>& marks, Size size)
{
    // A separate output: marks written back into the input would be found again by the scan and
    // spread on across the picture.
    std::vector<std::uint8_t> out(marks.size(), 0);
    const auto at = [&](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) + static_cast<std::size_t>(x);
    };
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            if (marks[at(x, y)] != 0)
                for (int v = std::max(0, y - 1); v <= std::min(size.height - 1, y + 1); ++v)
                    for (int u = std::max(0, x - 1); u <= std::min(size.width - 1, x + 1); ++u)
                        out[at(u, v)] = 1;
    return out;
}

// Sweep order over the pixels: column by column from the left, each from
// the bottom row up.
Pixel pixel_in_sweep_order(std::size_t position, Size size)
{
    // At height 480, position 0 is (0, 479), position 479 is (0, 0) and position 480 is (1, 479).
    // The height must not be zero.
    const auto h = static_cast<std::size_t>(size.height);
    return {static_cast<int>(position / h), size.height - 1 - static_cast<int>(position % h)};
}

}  // namespace

// No render starts here; the diagram gets its size, and with it a render, through resize().
Session::Session(Navigator navigator, std::string home_name, SessionServices services)
    : m_nav(std::move(navigator)), m_home_name(std::move(home_name)), m_services(std::move(services))
{
}

Session::~Session()
{
    // The service stops before the pictures go.
    m_services.pictures.reset();
    m_services.exports.reset();
}

void Session::resize(Size size)
{
    if (size == m_size)
        return;
    m_size = size;
    // The navigator learns the size first, because start_render() reads its region and its
    // problem.
    m_nav.resize(size);
    start_render();
}

// Replaces whatever is shown or running by a render of the navigator's region at m_size. The old
// picture and view are copied out first, since the resets further down discard them.
void Session::start_render()
{
    // m_last_picture is what finish_main() puts back when the new render fails. The diagram is
    // taken when it is complete and already of the new size; otherwise an older copy is dropped if
    // its pixel count no longer fits.
    if (main_complete() && m_main->size() == m_size)
        m_last_picture = m_diagram;
    else if (m_last_picture.size() != static_cast<std::size_t>(m_size.width) * static_cast<std::size_t>(m_size.height))
        m_last_picture.clear();
    // The picture shown so far (the finished one without its marks), to
    // start the new one from until its columns replace it.
    std::vector<std::uint32_t> before;
    std::optional<View> view_before;
    if (m_view && m_view->ok()) {
        view_before = *m_view->value;
        const std::size_t pixels
            = static_cast<std::size_t>(view_before->width) * static_cast<std::size_t>(view_before->height);
        // Taken from the Picture and not from m_diagram, which may carry highlights, dimming and
        // the crosshair.
        if (main_complete() && m_main->size() == Size{view_before->width, view_before->height}) {
            before.resize(pixels);
            for (int y = 0; y < view_before->height; ++y)
                for (int x = 0; x < view_before->width; ++x)
                    before[static_cast<std::size_t>(y) * static_cast<std::size_t>(view_before->width)
                           + static_cast<std::size_t>(x)]
                        = opaque | rgb_of(m_main->at(x, y));
        } else if (m_diagram.size() == pixels) {
            // An unfinished render hands on what the screen shows, including parts moved over from
            // the picture before it, so several quick zooms do not blank the diagram.
            before = m_diagram;
        }
    }
    // All four describe the old region. The explainer is built from m_view and m_grid and goes
    // before them.
    m_orbit.reset();
    m_explainer.reset();
    m_view.reset();
    m_grid.reset();
    // Stops the old render and a comparison still running with it. An export belongs to the other
    // service and carries on.
    m_services.pictures->cancel_all();
    // The chosen type stays while its results go; the missing picture tells finish_main() to start
    // the comparison anew.
    if (m_comparison)
        m_comparison = Comparison{m_comparison->type, nullptr, {}, {}, 0, false, {}, {}};
    m_diagram.assign(static_cast<std::size_t>(m_size.width) * static_cast<std::size_t>(m_size.height), opaque);
    if (!before.empty() && !m_nav.problem())
        moved_picture(before, *view_before);
    // One flag for each column, set by update() once the column has been copied from m_main.
    m_shown.assign(static_cast<std::size_t>(m_size.width), 0);
    m_main_handled = false;
    // The waiting saves were meant for the old view. moved() clears m_notice before it calls this
    // method, so the line set here survives.
    if (m_saves_pending > 0) {
        m_saves_pending = 0;
        m_notice = "not saved: the view changed before its render was complete";
    }
    if (m_nav.problem()) {
        // Without a picture, update() has nothing to poll and main_complete() stays false.
        m_main.reset();
        m_progress = "nothing to render";
    } else {
        m_main = std::make_shared<Picture>(m_nav.region(), m_size, NumberType::real48);
        m_services.pictures->submit(m_main);
        m_progress = "rendering";
        m_view = region_view(m_nav.region(), m_size);
        if (m_view->ok()) {
            auto grid = plan_view(*m_view->value);
            // m_grid is set just when m_view holds a value, so code that has tested m_grid may
            // dereference *m_view->value. If planning fails, the picture still renders, but ticks,
            // cursor values and orbit panel are absent.
            if (grid.ok())
                m_grid = std::move(*grid.value);
        }
    }
    m_damage = {0, m_size.width - 1};
    m_changed = true;
}

// The old picture where the new region shows what it showed: each new
// column's param and row's start mapped to the old view's pixel by that
// view's own rules (as its grid points were placed), black where the old
// view did not reach.
void Session::moved_picture(const std::vector<std::uint32_t>& before, const View& old)
{
    const Region& now = m_nav.region();
    // Columns and rows are mapped separately, which takes width + height mappings instead of one
    // for each pixel; -1 stands for not reached.
    std::vector<int> columns(static_cast<std::size_t>(m_size.width), -1);
    std::vector<int> rows(static_cast<std::size_t>(m_size.height), -1);
    for (int x = 0; x < m_size.width; ++x) {
        const auto at
            = map_coordinate(param_at(now, m_size, x), old.variant.column_origin, old.variant.column_scale, nullptr);
        if (at && *at >= 0 && *at < old.width)
            columns[static_cast<std::size_t>(x)] = *at;
    }
    for (int y = 0; y < m_size.height; ++y) {
        const auto at
            = map_coordinate(start_at(now, m_size, y), old.variant.row_origin, old.variant.row_scale, &old.row_base);
        if (at && *at >= 0 && *at < old.height)
            rows[static_cast<std::size_t>(y)] = *at;
    }
    for (int y = 0; y < m_size.height; ++y) {
        const int v = rows[static_cast<std::size_t>(y)];
        if (v < 0)
            continue;
        // The two pictures can differ in width, so each index uses its own row length. After
        // zooming in, one old pixel fills several new ones.
        for (int x = 0; x < m_size.width; ++x) {
            const int u = columns[static_cast<std::size_t>(x)];
            if (u >= 0)
                m_diagram[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size.width)
                          + static_cast<std::size_t>(x)]
                    = before[static_cast<std::size_t>(v) * static_cast<std::size_t>(old.width)
                             + static_cast<std::size_t>(u)];
        }
    }
}

// Common end of the moves. The notice and a pending landing belong to the view before and go even
// when the move was refused; a new render starts just for a changed region.
void Session::moved(bool changed)
{
    m_notice.clear();
    m_landing = false;
    if (changed)
        start_render();
    m_changed = true;
}

void Session::zoom_to(Pixel from, Pixel to) { moved(m_nav.zoom_to(from, to)); }

// The sign alone counts: 3 zooms in once, -2 zooms out once, and 0 does nothing.
void Session::wheel(Pixel at, int steps)
{
    if (steps > 0)
        moved(m_nav.zoom_in(at));
    else if (steps < 0)
        moved(m_nav.zoom_out(at));
}

void Session::pan(Direction direction) { moved(m_nav.pan(direction)); }
void Session::pan_by(int dx, int dy) { moved(m_nav.drag(dx, dy)); }
void Session::back() { moved(m_nav.back()); }
// Tells the caller whether there was a step to walk; with none, the current render goes on.
bool Session::forward()
{
    const bool walked = m_nav.forward();
    moved(walked);
    return walked;
}
void Session::home() { moved(m_nav.home()); }
void Session::preset(std::size_t index) { moved(m_nav.choose_preset(index)); }
void Session::iterations(int delta) { moved(m_nav.change_iterations(delta)); }
void Session::toggle_divergence() { moved(m_nav.toggle_divergence()); }

// Both status() and toggle_orbit_panel() read this pixel; an empty one leaves them without a
// position.
void Session::point_at(std::optional<Pixel> pixel)
{
    m_cursor = pixel;
    m_changed = true;
}

// False for quit alone, which key() passes on as KeyOutcome::quit.
bool Session::perform(const Binding& binding)
{
    switch (binding.command) {
    case Command::pan_left:
        pan(Direction::left);
        break;
    case Command::pan_right:
        pan(Direction::right);
        break;
    case Command::pan_up:
        pan(Direction::up);
        break;
    case Command::pan_down:
        pan(Direction::down);
        break;
    case Command::back:
        back();
        break;
    case Command::home:
        home();
        break;
    case Command::preset:
        preset(static_cast<std::size_t>(binding.argument));
        break;
    case Command::more_iterations:
        iterations(+1);
        break;
    case Command::fewer_iterations:
        iterations(-1);
        break;
    case Command::toggle_divergence:
        toggle_divergence();
        break;
    case Command::compare_double:
        compare(NumberType::binary64);
        break;
    case Command::compare_mpfr:
        compare(NumberType::mpfr53);
        break;
    case Command::save:
        save();
        break;
    case Command::export_large:
        export_large();
        break;
    case Command::bookmark:
        bookmark();
        break;
    case Command::next_difference:
        next_difference();
        break;
    case Command::orbit_panel:
        toggle_orbit_panel();
        break;
    case Command::help:
        show_help();
        break;
    case Command::quit:
        return false;
    case Command::zoom_to_rectangle:
    case Command::zoom_at_pointer:
    case Command::pan_by_drag:
        break;  // gestures: the screen tracks the pointer and calls the moves
    }
    return true;
}

bool Session::busy() const
{
    // A comparison that has no picture yet is not counted as running: it waits for the main
    // render, which is counted here, or for one that failed and will not start it.
    const bool main_running = m_main && !m_main_handled;
    const bool comparison_running = m_comparison && m_comparison->picture && !m_comparison->counted;
    return main_running || comparison_running || m_export != nullptr;
}

// The order gives the meaning of a key: an open help takes any key, Esc then ends a drag before it
// closes the panel, and what is left goes to the bindings.
KeyOutcome Session::key(Input input)
{
    m_changed = true;
    if (m_help) {
        m_help = false;  // the key only closes the help
        return KeyOutcome::done;
    }
    if (m_drag && input.key == Key::escape) {
        cancel_drag();
        return KeyOutcome::done;
    }
    if (m_orbit && input.key == Key::escape) {
        close_orbit_panel();  // Esc closes the panel before it quits
        return KeyOutcome::done;
    }
    const Binding* binding = binding_for(input);
    if (binding == nullptr)
        return KeyOutcome::ignored;
    return perform(*binding) ? KeyOutcome::done : KeyOutcome::quit;
}

void Session::show_help()
{
    m_help = true;
    m_changed = true;
}

// The bindings decide which buttons drag; others are ignored. The state of control is stored now,
// so letting go of that key before the button does not change what a click does.
void Session::press(Key button, Pixel at, bool control)
{
    const Binding* binding = binding_for({button, 0});
    if (binding == nullptr
        || (binding->command != Command::zoom_to_rectangle && binding->command != Command::pan_by_drag))
        return;
    m_drag = Drag{binding->command, at, at, control};
    m_changed = true;
}

void Session::drag_to(Pixel at)
{
    if (!m_drag)
        return;
    m_drag->to = at;
    m_changed = true;
}

// release() computes its corner with the same function, so a box drawn to this corner is the box
// zoomed to.
Pixel Session::zoom_box_corner() const { return m_drag ? zoom_corner(m_drag->from, m_drag->to, m_size) : Pixel{}; }

void Session::cancel_drag()
{
    m_drag.reset();
    m_changed = true;
}

void Session::release(Pixel at)
{
    if (!m_drag)
        return;
    // Copied because m_drag is reset before the move, and with the point of release in place of
    // the last one that drag_to() reported.
    const Drag d{m_drag->command, m_drag->from, at, m_drag->control};  // at: on the diagram
    m_drag.reset();
    m_changed = true;
    const int dx = d.to.x - d.from.x;
    const int dy = d.to.y - d.from.y;
    // Reaching click_limit in one direction is enough for a drag; below it in both, the gesture is
    // a click.
    const bool wide = std::abs(dx) >= click_limit;
    const bool high = std::abs(dy) >= click_limit;
    if (d.command == Command::zoom_to_rectangle) {
        if (wide || high)
            zoom_to(d.from, zoom_corner(d.from, d.to, m_size));
        else if (d.control)
            open_orbit_panel(d.from);  // a click
        else if (m_orbit)
            close_orbit_panel();  // a click outside the panel closes it
    } else if (wide || high) {
        // A click with the panning button moves nothing.
        pan_by(dx, dy);
    }
}

void Session::toggle_orbit_panel()
{
    m_changed = true;
    if (m_orbit) {
        close_orbit_panel();
        return;
    }
    if (!m_cursor) {
        m_notice = "point at a pixel of the diagram for its orbit";
        return;
    }
    open_orbit_panel(*m_cursor);
}

// Shows the orbit of the grid point drawn at a pixel. Each refusal returns before m_orbit is
// touched, so a panel already open stays as it is and only the notice changes.
void Session::open_orbit_panel(Pixel at)
{
    m_changed = true;
    if (!m_grid) {
        m_notice = "no orbit: nothing is drawn";
        return;
    }
    // Built at the first panel of a view and reused for the next ones until start_render() drops
    // it.
    if (!m_explainer)
        m_explainer = std::make_unique<PixelExplainer>(*m_view->value, *m_grid);
    auto explanation = m_explainer->explain(at.x, at.y);
    if (!explanation || (!explanation->real48 && !explanation->double_grid)) {
        m_notice = "no orbit: no grid point is drawn at that pixel";
        return;
    }
    m_orbit = std::move(explanation);
    // The whole width, because the crosshair of an earlier panel may stand in other columns and
    // has to be drawn over.
    repaint(0, m_size.width - 1);
}

void Session::close_orbit_panel()
{
    if (!m_orbit)
        return;
    // Must come before repaint(), which draws the crosshair for as long as m_orbit is set.
    m_orbit.reset();
    m_changed = true;
    repaint(0, m_size.width - 1);
}

std::string Session::orbit_panel_json() const
{
    return m_orbit ? pixel_explanation_json(*m_orbit).dump() : std::string("null");
}

std::vector<TextLine> Session::orbit_panel_lines() const
{
    if (!m_orbit)
        return {};
    return pixel_explanation_lines(*m_orbit);
}

// Zooms to the next differing pixel in sweep order. A walk keeps the differences of the view it
// began on, since the zoomed view gets a comparison of its own. Once that has been counted,
// finish_comparison() opens the panel through land_on_difference().
void Session::next_difference()
{
    m_changed = true;
    const std::span<const std::uint8_t> differs = overlay();
    // The walk goes on just while the screen shows the region it last zoomed to; after another
    // move, a new walk begins from the current overlay.
    const bool walking = m_walk && m_walk->size == m_size && same_region(m_walk->shown, m_nav.region());
    if (!walking) {
        // Empty means that no comparison has been counted. One that found no difference gives an
        // array of zeros and ends in the other message below.
        if (differs.empty()) {
            m_notice = key_name(Command::next_difference) + ": no differing pixels to go to ("
                + key_name(Command::compare_double) + " or " + key_name(Command::compare_mpfr) + " counts them)";
            return;
        }
        // Copied out of the overlay, which points into m_comparison and does not outlive the next
        // render.
        m_walk = Walk{m_nav.region(), m_size, std::vector<std::uint8_t>(differs.begin(), differs.end()), 0, {}};
    }
    Walk& w = *m_walk;
    const std::size_t total = w.differs.size();
    std::optional<std::size_t> found;
    // Looks at each position once, starting at w.next and going round the end: with 1000 pixels
    // and next = 998 the order is 998, 999, 0, 1. next may equal total, which the remainder turns
    // into 0.
    for (std::size_t i = 0; i < total && !found; ++i) {
        const std::size_t position = (w.next + i) % total;
        const Pixel p = pixel_in_sweep_order(position, w.size);
        if (w.differs[static_cast<std::size_t>(p.y) * static_cast<std::size_t>(w.size.width)
                      + static_cast<std::size_t>(p.x)]
            != 0)
            found = position;
    }
    if (!found) {
        m_notice = key_name(Command::next_difference) + ": no pixel differs in this view; try more iterations ("
            + key_name(Command::more_iterations) + ") or another region";
        return;
    }
    // A position before next was reached by passing the end. A single differing pixel is found
    // again this way, as next is one beyond it.
    const bool wrapped_round = *found < w.next;
    w.next = *found + 1;
    const Pixel p = pixel_in_sweep_order(*found, w.size);
    // p counts pixels of the starting view, so the rectangle is right only there. Both moves go to
    // m_nav directly, so that one render starts and not two.
    if (walking)
        m_nav.back();  // each step zooms from the view the walk started on
    // A rectangle an eighth of the diagram each way, centred on the pixel.
    const Pixel from{p.x - w.size.width / 16, p.y - w.size.height / 16};
    // On 640x480 the box is 80 by 60 with its first corner at p - (40, 30), an eightfold zoom.
    // Near an edge it reaches outside the diagram, where param_at() and start_at() go on with the
    // same steps.
    const Pixel to{from.x + w.size.width / 8, from.y + w.size.height / 8};
    const bool moved_on = m_nav.zoom_to(from, to);
    // If the zoom was refused in the middle of a walk, back() has still changed the region, so a
    // render is needed all the same.
    moved(moved_on || walking);
    w.shown = m_nav.region();
    // Set after moved(), which clears both the landing and the notice.
    m_landing = moved_on;
    if (moved_on)
        m_notice = "differing pixel " + std::to_string(p.x) + ", " + std::to_string(p.y) + " of the view before"
            + (wrapped_round ? " (round to the first again)" : "");
}

void Session::export_large()
{
    m_changed = true;
    if (!m_services.exports) {
        m_notice = key_name(Command::export_large) + ": no exports here";
        return;
    }
    if (!main_complete()) {
        m_notice = key_name(Command::export_large) + ": the export starts once the render is complete";
        return;
    }
    int factor = export_factor;
    // Lowers the factor until both sides fit, but not below 1, which exports at the diagram's own
    // size.
    while (factor > 1 && (m_size.width * factor > max_view_side || m_size.height * factor > max_view_side))
        --factor;
    if (m_export)
        m_export->cancel();
    // Takes the region from the finished picture. Replacing m_export also makes update() forget
    // the cancelled export, which never finishes.
    m_export = std::make_shared<Picture>(m_main->region(), Size{m_size.width * factor, m_size.height * factor},
                                         NumberType::real48);
    m_services.exports->submit(m_export);
    m_notice.clear();
}

void Session::bookmark()
{
    m_changed = true;
    if (!m_services.bookmark) {
        m_notice = key_name(Command::bookmark) + ": no bookmarks here";
        return;
    }
    if (m_nav.problem()) {
        m_notice = key_name(Command::bookmark) + ": nothing to bookmark: " + *m_nav.problem();
        return;
    }
    m_notice = m_services.bookmark(m_nav.region(), m_size);
}

std::vector<Tick> Session::param_ticks(int scale) const
{
    if (!m_grid)
        return {};
    // The qualifier is needed: inside the class the plain name finds this member and not the
    // function of the namespace.
    return explorer::param_ticks(*m_view->value, 80 * scale, glyph_width * scale);
}

std::vector<Tick> Session::start_ticks(int scale) const
{
    if (!m_grid)
        return {};
    return explorer::start_ticks(*m_view->value, 40 * scale);
}

std::uint64_t Session::overflowed_orbits() const { return main_complete() ? m_main->overflowed_orbits() : 0; }

// Reads and clears in one go, so a change is reported once.
bool Session::take_changed() { return std::exchange(m_changed, false); }

// Hands over the columns gathered since the last call and leaves an empty range for repaint() to
// start from.
Columns Session::take_damage() { return std::exchange(m_damage, Columns{}); }

// Polls the pictures without waiting. The main render comes first, as its end can start the
// comparison looked at next; a finished export is saved last.
void Session::update()
{
    if (m_main && !m_main_handled) {
        // Read before the columns: once the render is seen finished, every
        // column it marked ready is seen ready below. (Read after them, a
        // column finished in between would never be copied.)
        const bool finished = m_main->finished();
        // Start values for an empty range: with no new column, last stays below first and nothing
        // is repainted.
        int first = m_size.width;
        int last = -1;
        int ready = 0;
        for (int x = 0; x < m_size.width; ++x) {
            if (m_shown[static_cast<std::size_t>(x)] != 0) {
                ++ready;
                continue;
            }
            if (!m_main->ready(x))
                continue;
            // ready() acquires what mark_ready() released, so the pixels written before the mark
            // are visible to the copy below.
            m_shown[static_cast<std::size_t>(x)] = 1;
            ++ready;
            for (int y = 0; y < m_size.height; ++y)
                m_diagram[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size.width)
                          + static_cast<std::size_t>(x)]
                    = opaque | rgb_of(m_main->at(x, y));
            first = std::min(first, x);
            last = std::max(last, x);
        }
        // While the render is incomplete, repaint() leaves the pixels alone and just records the
        // columns as damaged.
        if (last >= first)
            repaint(first, last);
        if (finished)
            finish_main();
        else
            m_progress = "rendering " + std::to_string(100 * ready / m_size.width) + "%";
        m_changed = true;
    }
    if (m_comparison && m_comparison->picture && !m_comparison->counted && m_comparison->picture->finished())
        finish_comparison();
    if (m_export) {
        m_changed = true;
        if (m_export->finished()) {
            // Emptied before saving, so busy() no longer counts this export and the next update()
            // does not save it again.
            const std::shared_ptr<Picture> done = std::exchange(m_export, nullptr);
            m_notice = done->error().empty() ? m_services.save(*done) : "not exported: " + done->error();
        }
    }
}

// m_main_handled is tested first because error() may be read only after the picture was seen
// finished, which is when update() lets the flag be set.
bool Session::main_complete() const { return m_main_handled && m_main && m_main->error().empty(); }

void Session::finish_main()
{
    // Set before anything else: repaint() and save() below ask for it, and without it save() would
    // queue itself again.
    m_main_handled = true;
    if (!m_main->error().empty()) {
        m_progress = "render failed";
        m_notice = m_main->error();
        m_saves_pending = 0;
        // The size test keeps a picture of another size, or none, from replacing the diagram.
        if (m_last_picture.size() == m_diagram.size() && !m_last_picture.empty()) {
            m_diagram = m_last_picture;  // the last picture stays on screen
            m_progress += " (the last picture stays)";
            m_damage = {0, m_size.width - 1};
        }
        return;
    }
    // Draws again from the picture, this time with the crosshair of a panel opened during the
    // render.
    repaint(0, m_size.width - 1);  // every pixel, final
    // Rounds microseconds to the nearest millisecond: 1499 gives 1, 1500 gives 2.
    const auto ms = (m_main->elapsed().count() + 500) / 1000;
    m_progress = "rendered in " + std::to_string(ms) + " ms on " + std::to_string(m_main->threads()) + " "
        + (m_main->threads() == 1 ? m_services.renderer : m_services.renderers);
    if (const std::uint64_t n = m_main->overflowed_orbits(); n > 0)
        m_progress += ", " + with_thousands(n) + (n == 1 ? " orbit" : " orbits") + " overflowed (marked)";
    // A comparison chosen during the render, or kept across a move, has waited for this picture.
    if (m_comparison && !m_comparison->picture) {
        m_comparison->picture = std::make_shared<Picture>(m_main->region(), m_main->size(), m_comparison->type);
        m_services.pictures->submit(m_comparison->picture);
    }
    // With the render handled and free of errors, save() writes at once and does not add to the
    // count, so the loop ends.
    for (; m_saves_pending > 0; --m_saves_pending)
        save();
}

void Session::finish_comparison()
{
    Comparison& c = *m_comparison;
    // Set before the error test, so that a failed peer is settled too and update() does not come
    // back to it. Its differs stays empty, which keeps overlay() empty.
    c.counted = true;
    m_changed = true;
    const Picture& peer = *c.picture;
    if (!peer.error().empty()) {
        m_notice = std::string(name_of(c.type)) + ": " + peer.error();
        return;
    }
    // Both pictures have the same region and size, so equal indices are the same pixel. The stored
    // bytes are compared, not the colours drawn for them.
    const auto mine = m_main->pixels();
    const auto theirs = peer.pixels();
    c.differs.assign(mine.size(), 0);
    c.count = 0;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (mine[i] != theirs[i]) {
            c.differs[i] = 1;
            ++c.count;
        }
    }
    // The widened marks are for display; the count and the walk use the exact differs.
    c.marked = widened(c.differs, m_size);
    c.columns_marked.clear();
    c.rows_marked.clear();
    // The axis strips are filled for sparse differences alone; empty vectors tell repaint() to
    // draw none.
    if (c.count > 0 && c.count * sparse_difference < mine.size()) {
        c.columns_marked.assign(static_cast<std::size_t>(m_size.width), 0);
        c.rows_marked.assign(static_cast<std::size_t>(m_size.height), 0);
        for (int y = 0; y < m_size.height; ++y)
            for (int x = 0; x < m_size.width; ++x)
                if (c.differs[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size.width)
                              + static_cast<std::size_t>(x)]
                    != 0) {
                    // Widened by one and cut off at the edges like the marks themselves, so a
                    // strip lines up with its mark.
                    for (int u = std::max(0, x - 1); u <= std::min(m_size.width - 1, x + 1); ++u)
                        c.columns_marked[static_cast<std::size_t>(u)] = 1;
                    for (int v = std::max(0, y - 1); v <= std::min(m_size.height - 1, y + 1); ++v)
                        c.rows_marked[static_cast<std::size_t>(v)] = 1;
                }
    }
    if (m_services.log)
        m_services.log(std::string(name_of(c.type)) + " differs in " + with_thousands(c.count) + " of "
                       + with_thousands(mine.size()) + " pixels");
    repaint(0, m_size.width - 1);
    // True after a step of next_difference(), whose zoomed view has just been compared.
    if (m_landing)
        land_on_difference();
}

// After n zoomed in: the panel on the differing pixel nearest the centre.
void Session::land_on_difference()
{
    // Cleared at once, so a later comparison of this view does not open a panel by itself.
    m_landing = false;
    const auto differs = overlay();
    const std::string n = key_name(Command::next_difference);
    std::optional<Pixel> nearest;
    long best = 0;
    const int cx = m_size.width / 2;
    const int cy = m_size.height / 2;
    for (int y = 0; y < m_size.height; ++y)
        for (int x = 0; x < m_size.width; ++x) {
            if (differs.empty()
                || differs[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size.width)
                           + static_cast<std::size_t>(x)]
                    == 0)
                continue;
            // Squared distance is enough for choosing the nearest: (3, 4) from the centre gives
            // 25. On a tie the first one met stays, scanning rows from the top.
            const long d = static_cast<long>(x - cx) * (x - cx) + static_cast<long>(y - cy) * (y - cy);
            if (!nearest || d < best) {
                nearest = Pixel{x, y};
                best = d;
            }
        }
    if (!nearest) {
        m_notice = n + ": no pixel differs in the zoomed view; " + n + " goes on to the next, "
            + key_name(Command::back) + " goes back";
        return;
    }
    open_orbit_panel(*nearest);
    // open_orbit_panel() has left its own notice saying why there is no orbit, and that one stays.
    if (!m_orbit)
        return;
    std::string line = n + ": differing pixel " + std::to_string(nearest->x) + ", " + std::to_string(nearest->y)
        + ", cause " + cause_name(m_orbit->cause);
    if (m_orbit->cause_k)
        line += " at k = " + std::to_string(*m_orbit->cause_k);
    // Its grid point as sweep-render --orbit --at takes it.
    if (m_orbit->real48)
        line += " (--at " + double_text(DoubleArithmetic::from_real48(m_orbit->real48->param)) + ":"
            + double_text(DoubleArithmetic::from_real48(m_orbit->real48->start)) + ")";
    m_notice = line;
    if (m_services.log)
        m_services.log(line);
}

// Choosing the active type again switches the comparison off; another type replaces it. The
// pictures being dropped are cancelled first, so that the service does not compute them to the
// end.
void Session::compare(NumberType type)
{
    m_changed = true;
    if (m_comparison && m_comparison->type == type) {
        if (m_comparison->picture && !m_comparison->counted)
            m_comparison->picture->cancel();
        m_comparison.reset();
        repaint(0, m_size.width - 1);
        return;
    }
    if (m_comparison && m_comparison->picture)
        m_comparison->picture->cancel();
    m_comparison = Comparison{type, nullptr, {}, {}, 0, false, {}, {}};
    // Removes the marks of the comparison just replaced, as overlay() is empty until the new one
    // has been counted.
    repaint(0, m_size.width - 1);
    // With the render still running, finish_main() starts the comparison later.
    if (main_complete()) {
        m_comparison->picture = std::make_shared<Picture>(m_main->region(), m_main->size(), type);
        m_services.pictures->submit(m_comparison->picture);
    }
}

void Session::save()
{
    m_changed = true;
    if (!m_main || (m_main_handled && !m_main->error().empty())) {
        m_notice = "nothing to save: no picture";
        return;
    }
    // Requests are counted: two during one render give two saves when it completes.
    if (!m_main_handled) {
        ++m_saves_pending;
        m_notice = "saving when the render is complete";
        return;
    }
    m_notice = m_services.save(*m_main);
}

// Empty unless a counted comparison fits the diagram shown. The span points into m_comparison, so
// it must not be kept across a call that replaces or resets it.
std::span<const std::uint8_t> Session::overlay() const
{
    if (m_comparison && m_comparison->counted && m_main_handled && m_comparison->differs.size() == m_diagram.size())
        return m_comparison->differs;
    return {};
}

// Draws the final picture, with the overlay over it, into the columns
// first..last once every pixel is final; marks them for the screen either way.
void Session::repaint(int first, int last)
{
    if (last < first)
        return;
    // With a count of zero there is nothing to mark, and the picture keeps its full brightness.
    // overlay() is tested first because a non-empty one guarantees m_comparison.
    const bool marking
        = !overlay().empty() && m_comparison->count > 0 && m_comparison->marked.size() == m_diagram.size();
    if (main_complete()) {
        const bool strips = marking && !m_comparison->columns_marked.empty();
        for (int y = 0; y < m_size.height; ++y) {
            for (int x = first; x <= last; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size.width)
                    + static_cast<std::size_t>(x);
                const std::uint32_t colour = rgb_of(m_main->at(x, y));
                // Sparse differences are marked along the axes too: the
                // bottom strip under each column with one, the left strip
                // beside each row.
                const bool in_strip = strips
                    && ((y >= m_size.height - difference_strip
                         && m_comparison->columns_marked[static_cast<std::size_t>(x)] != 0)
                        || (x < difference_strip && m_comparison->rows_marked[static_cast<std::size_t>(y)] != 0));
                // Plain colour without marks; with them, the highlight on marked pixels and strips
                // and half brightness elsewhere.
                m_diagram[i] = opaque
                    | (!marking                                       ? colour
                           : m_comparison->marked[i] != 0 || in_strip ? highlight_colour
                                                                      : dimmed(colour));
            }
        }
        // Drawn after the pixels, or they would cover it. put() drops what lies outside
        // first..last or the height, so a pixel near an edge gets shortened arms.
        if (m_orbit) {
            // The crosshair around the panel's pixel.
            const auto put = [&](int x, int y) {
                if (x >= first && x <= last && y >= 0 && y < m_size.height)
                    m_diagram[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size.width)
                              + static_cast<std::size_t>(x)]
                        = opaque | highlight_colour;
            };
            for (int d = crosshair_gap; d <= crosshair_reach; ++d) {
                put(m_orbit->x - d, m_orbit->y);
                put(m_orbit->x + d, m_orbit->y);
                put(m_orbit->x, m_orbit->y - d);
                put(m_orbit->x, m_orbit->y + d);
            }
        }
    }
    // Keeps a single range that covers both: 10..20 joined with 50..60 gives 10..60.
    if (m_damage.empty())
        m_damage = {first, last};
    else
        m_damage = {std::min(m_damage.first, first), std::max(m_damage.last, last)};
}

// Collects the facts for the status line afresh at each call and changes nothing in the session.
StatusContent Session::status() const
{
    StatusFacts facts;
    facts.region = m_nav.region();
    facts.size = m_size;
    facts.home_name = m_nav.preset() ? presets()[*m_nav.preset()].name : std::string_view(m_home_name);
    facts.depth = m_nav.depth();
    facts.cursor = m_cursor;
    if (m_cursor && m_grid) {
        // A pixel need not have a grid point; the cursor's values are then left out.
        if (const auto point = grid_point_at_pixel(*m_view->value, *m_grid, m_cursor->x, m_cursor->y)) {
            const OrbitTable t = orbit_table(*m_view->value, *m_grid, *point);
            facts.cursor_param = t.param;
            facts.cursor_start = t.start;
            facts.cursor_meaning = describe(t.meaning);
            facts.cursor_colour = t.meaning.colour;
        }
    }
    facts.overflow_possible = !m_nav.region().divergence_colour || overflowed_orbits() > 0;
    facts.progress = m_progress;
    facts.magnification = magnification(m_nav.home_region(), m_nav.region());
    if (m_comparison) {
        const Comparison& c = *m_comparison;
        const std::string name(name_of(c.type));
        // counted is set by finish_comparison(), which runs just with a picture there, so
        // c.picture may be dereferenced.
        if (c.counted && c.picture->error().empty())
            facts.comparison = name + " differs in " + with_thousands(c.count) + " of "
                + with_thousands(c.differs.size()) + " pixels" + (c.count > 0 ? " (highlighted)" : "");
        else if (m_main_handled && m_main && !m_main->error().empty())
            facts.comparison = name + ": nothing to compare with";
        else
            facts.comparison = name + ": rendering for comparison";
    }
    // A message from the navigator goes before the session's own notice.
    facts.message = !m_nav.message().empty() ? m_nav.message() : m_notice;
    if (m_export) {
        const Size e = m_export->size();
        std::string line = "exporting " + std::to_string(e.width) + "x" + std::to_string(e.height) + ": ";
        int ready = 0;
        // Counts the finished columns directly from the export's flags: 960 ready of 1920 give
        // 50%.
        for (int x = 0; x < e.width; ++x)
            ready += m_export->ready(x) ? 1 : 0;
        line += std::to_string(100 * ready / e.width) + "%";
        facts.message = facts.message.empty() ? line : line + "; " + facts.message;
    }
    // Fills the line just when it is still empty, so a notice or an export's progress is not
    // displaced.
    if (const auto problem = m_nav.problem(); problem && facts.message.empty())
        facts.message = "cannot draw: " + *problem;
    StatusContent content = status_content(facts);
    // The legend dims with the picture under the marks.
    content.legend.dimmed = !overlay().empty() && m_comparison->count > 0;
    return content;
}

}  // namespace pd::explorer
