/*
 * Moves through a list of visited regions, with m_at marking the current one. Zooms, pans, home
 * and changes of settings compute a region and pass it to go_to, which checks it against the
 * diagram's size and pushes an entry; choose_preset makes its own check because it also sets a new
 * home. Back and forward only shift m_at.
 */
#include "explorer/navigator.h"

#include <utility>

namespace pd::explorer {

Navigator::Navigator(const Region& region, std::optional<std::size_t> preset, Size size)
    : m_views{Entry{region, region, preset}}, m_size(size)
{
}

// With five entries and m_at at 2, resize keeps entries 0 to 2 and the new one lands at index 3.
// The entry comes by value, so it survives the vector dropping or moving its elements.
void Navigator::push(Entry entry)
{
    m_views.resize(m_at + 1);
    m_views.push_back(entry);
    m_at = m_views.size() - 1;
}

bool Navigator::go_to(const Region& next, std::string_view refused)
{
    // A move that ends on the same region adds no entry and keeps those ahead.
    if (same_region(next, region())) {
        m_message.clear();
        return false;
    }
    if (auto problem = resolution_problem(next, m_size)) {
        m_message = std::string(refused) + " refused: " + *problem;
        return false;
    }
    push({next, here().home, here().preset});
    m_message.clear();
    return true;
}

bool Navigator::zoom_to(Pixel from, Pixel to)
{
    const std::optional<Region> next = zoomed_to(region(), m_size, from, to);
    if (!next) {
        m_message = "zoom: drag a rectangle at least two pixels wide and high";
        return false;
    }
    return go_to(*next, "zoom");
}

bool Navigator::zoom_in(Pixel at) { return go_to(zoomed_in_at(region(), m_size, at), "zoom"); }

bool Navigator::zoom_out(Pixel at) { return go_to(zoomed_out_at(region(), m_size, at), "zoom out"); }

bool Navigator::pan(Direction direction) { return go_to(panned(region(), direction), "pan"); }

bool Navigator::drag(int dx, int dy) { return go_to(dragged(region(), m_size, dx, dy), "pan"); }

bool Navigator::back()
{
    if (m_at == 0) {
        m_message = "back: this is the first view";
        return false;
    }
    --m_at;
    m_message.clear();
    return true;
}

bool Navigator::forward()
{
    if (ahead() == 0) {
        m_message = "forward: this is the last view";
        return false;
    }
    ++m_at;
    m_message.clear();
    return true;
}

bool Navigator::home()
{
    const Region home = here().home;  // go_to may move the entries
    return go_to(home, "home");
}

bool Navigator::choose_preset(std::size_t index)
{
    const Preset& preset = presets().at(index);
    if (same_region(region(), preset.region)) {
        // Already there: the view becomes the preset's own, its home.
        m_views[m_at].home = preset.region;
        m_views[m_at].preset = index;
        m_message.clear();
        return false;
    }
    if (auto problem = resolution_problem(preset.region, m_size)) {
        m_message = std::string(preset.name) + " refused: " + *problem;
        return false;
    }
    push({preset.region, preset.region, index});
    m_message.clear();
    return true;
}

bool Navigator::change_iterations(int delta)
{
    // Added as int and checked before narrowing to 16 bits. A step too far is refused, not
    // clamped: with bounds 2..20, 19 + 5 leaves 19.
    const int wanted = region().iterations + delta;
    if (wanted < min_iterations || wanted > max_iterations) {
        m_message = "iterations stay within " + std::to_string(min_iterations) + ".." + std::to_string(max_iterations);
        return false;
    }
    Region next = region();
    next.iterations = static_cast<std::int16_t>(wanted);
    return go_to(next, "iterations");
}

bool Navigator::toggle_divergence()
{
    Region next = region();
    if (next.divergence_colour) {
        next.divergence_colour.reset();
    } else {
        // The colour switched off is not kept, so switching on takes the home region's, or the
        // default where home has none.
        const std::optional<std::uint8_t> home_colour = home_region().divergence_colour;
        next.divergence_colour = home_colour.value_or(default_divergence_colour);
    }
    return go_to(next, "divergence test");
}

void Navigator::resize(Size size)
{
    m_size = size;
    // The new size is already taken, even if the region cannot be drawn at it. The prefix marks
    // this method's own message, so a later resize clears that one but leaves other notices; both
    // literals must match.
    if (auto problem = resolution_problem(region(), m_size))
        m_message = "at this size: " + *problem;
    else if (m_message.starts_with("at this size: "))
        m_message.clear();
}

}  // namespace pd::explorer
