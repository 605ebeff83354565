#include "explorer/session.h"

#include <algorithm>
#include <utility>

namespace pd::explorer {
namespace {

constexpr std::uint32_t opaque = 0xFF000000u;

}  // namespace

Session::Session(Navigator navigator, std::string home_name, SessionServices services)
    : m_nav(std::move(navigator)), m_home_name(std::move(home_name)), m_services(std::move(services))
{
}

Session::~Session()
{
    // The service stops before the pictures go.
    m_services.pictures.reset();
}

void Session::resize(Size size)
{
    if (size == m_size)
        return;
    m_size = size;
    m_nav.resize(size);
    start_render();
}

void Session::start_render()
{
    m_services.pictures->cancel_all();
    if (m_comparison)
        m_comparison = Comparison {m_comparison->type, nullptr, {}, 0, false};
    m_diagram.assign(static_cast<std::size_t>(m_size.width) * static_cast<std::size_t>(m_size.height), opaque);
    m_shown.assign(static_cast<std::size_t>(m_size.width), 0);
    m_main_handled = false;
    if (m_saves_pending > 0) {
        m_saves_pending = 0;
        m_notice = "not saved: the view changed before its render was complete";
    }
    if (m_nav.problem()) {
        m_main.reset();
        m_progress = "nothing to render";
    } else {
        m_main = std::make_shared<Picture>(m_nav.region(), m_size, NumberType::real48);
        m_services.pictures->submit(m_main);
        m_progress = "rendering";
    }
    m_damage = {0, m_size.width - 1};
    m_changed = true;
}

void Session::moved(bool changed)
{
    m_notice.clear();
    if (changed)
        start_render();
    m_changed = true;
}

void Session::zoom_to(Pixel from, Pixel to) { moved(m_nav.zoom_to(from, to)); }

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
void Session::home() { moved(m_nav.home()); }
void Session::preset(std::size_t index) { moved(m_nav.choose_preset(index)); }
void Session::iterations(int delta) { moved(m_nav.change_iterations(delta)); }
void Session::toggle_divergence() { moved(m_nav.toggle_divergence()); }

void Session::point_at(std::optional<Pixel> pixel)
{
    m_cursor = pixel;
    m_changed = true;
}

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
    const bool main_running = m_main && !m_main_handled;
    const bool comparison_running = m_comparison && m_comparison->picture && !m_comparison->counted;
    return main_running || comparison_running;
}

bool Session::take_changed()
{
    return std::exchange(m_changed, false);
}

Columns Session::take_damage()
{
    return std::exchange(m_damage, Columns {});
}

void Session::update()
{
    if (m_main && !m_main_handled) {
        // Read before the columns: once the render is seen finished, every
        // column it marked ready is seen ready below. (Read after them, a
        // column finished in between would never be copied.)
        const bool finished = m_main->finished();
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
            m_shown[static_cast<std::size_t>(x)] = 1;
            ++ready;
            for (int y = 0; y < m_size.height; ++y)
                m_diagram[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size.width) +
                          static_cast<std::size_t>(x)] = opaque | rgb_of(m_main->at(x, y));
            first = std::min(first, x);
            last = std::max(last, x);
        }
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
}

bool Session::main_complete() const
{
    return m_main_handled && m_main && m_main->error().empty();
}

void Session::finish_main()
{
    m_main_handled = true;
    if (!m_main->error().empty()) {
        m_progress = "render failed";
        m_notice = m_main->error();
        m_saves_pending = 0;
        return;
    }
    repaint(0, m_size.width - 1);  // every pixel, final
    const auto ms = (m_main->elapsed().count() + 500) / 1000;
    m_progress = "rendered in " + std::to_string(ms) + " ms on " + std::to_string(m_main->threads()) +
                 (m_main->threads() == 1 ? " thread" : " threads");
    if (m_comparison && !m_comparison->picture) {
        m_comparison->picture = std::make_shared<Picture>(m_main->region(), m_main->size(), m_comparison->type);
        m_services.pictures->submit(m_comparison->picture);
    }
    for (; m_saves_pending > 0; --m_saves_pending)
        save();
}

void Session::finish_comparison()
{
    Comparison& c = *m_comparison;
    c.counted = true;
    m_changed = true;
    const Picture& peer = *c.picture;
    if (!peer.error().empty()) {
        m_notice = std::string(name_of(c.type)) + ": " + peer.error();
        return;
    }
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
    if (m_services.log)
        m_services.log(std::string(name_of(c.type)) + " differs in " + with_thousands(c.count) + " of " +
                       with_thousands(mine.size()) + " pixels");
    repaint(0, m_size.width - 1);
}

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
    m_comparison = Comparison {type, nullptr, {}, 0, false};
    repaint(0, m_size.width - 1);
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
    if (!m_main_handled) {
        ++m_saves_pending;
        m_notice = "saving when the render is complete";
        return;
    }
    m_notice = m_services.save(*m_main);
}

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
    const std::span<const std::uint8_t> differs = overlay();
    if (main_complete()) {
        for (int y = 0; y < m_size.height; ++y) {
            for (int x = first; x <= last; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_size.width) +
                                      static_cast<std::size_t>(x);
                m_diagram[i] = opaque | (!differs.empty() && differs[i] != 0 ? highlight_colour : rgb_of(m_main->at(x, y)));
            }
        }
    }
    if (m_damage.empty())
        m_damage = {first, last};
    else
        m_damage = {std::min(m_damage.first, first), std::max(m_damage.last, last)};
}

StatusContent Session::status() const
{
    StatusFacts facts;
    facts.region = m_nav.region();
    facts.size = m_size;
    facts.home_name = m_nav.preset() ? presets()[*m_nav.preset()].name : std::string_view(m_home_name);
    facts.depth = m_nav.depth();
    facts.cursor = m_cursor;
    facts.progress = m_progress;
    facts.magnification = magnification(m_nav.home_region(), m_nav.region());
    if (m_comparison) {
        const Comparison& c = *m_comparison;
        const std::string name(name_of(c.type));
        if (c.counted && c.picture->error().empty())
            facts.comparison = name + " differs in " + with_thousands(c.count) + " of " +
                               with_thousands(c.differs.size()) + " pixels (highlighted)";
        else if (m_main_handled && m_main && !m_main->error().empty())
            facts.comparison = name + ": nothing to compare with";
        else
            facts.comparison = name + ": rendering for comparison";
    }
    facts.message = !m_nav.message().empty() ? m_nav.message() : m_notice;
    if (const auto problem = m_nav.problem(); problem && facts.message.empty())
        facts.message = "cannot draw: " + *problem;
    return status_content(facts);
}

}  // namespace pd::explorer
