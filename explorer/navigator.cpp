/*
 * Applies moves to the current region and keeps the way back. Most moves compute a candidate
 * region and pass it to go_to, which alone adds to the history and refuses what cannot be drawn at
 * m_size. back() and resize() bypass it, so after them the region may be undrawable, which
 * problem() reports.
 */
#include "explorer/navigator.h"

namespace pd::explorer {

Navigator::Navigator(const Region& region, std::optional<std::size_t> preset, Size size)
    : m_region(region), m_home(region), m_preset(preset), m_size(size)
{
}

bool Navigator::go_to(const Region& next, std::string_view refused)
{
    // Tested before the resolution, so a move to the same region adds no history entry and is not
    // refused, even if a resize has made it undrawable.
    if (same_region(next, m_region)) {
        m_message.clear();
        return false;
    }
    if (auto problem = resolution_problem(next, m_size)) {
        m_message = std::string(refused) + " refused: " + *problem;
        return false;
    }
    m_history.push_back(m_region);
    m_region = next;
    m_message.clear();
    return true;
}

bool Navigator::zoom_to(Pixel from, Pixel to)
{
    const std::optional<Region> next = zoomed_to(m_region, m_size, from, to);
    if (!next) {
        m_message = "zoom: drag a rectangle at least two pixels wide and high";
        return false;
    }
    return go_to(*next, "zoom");
}

bool Navigator::zoom_in(Pixel at)
{
    return go_to(zoomed_in_at(m_region, m_size, at), "zoom");
}

bool Navigator::zoom_out(Pixel at)
{
    return go_to(zoomed_out_at(m_region, m_size, at), "zoom out");
}

bool Navigator::pan(Direction direction)
{
    return go_to(panned(m_region, direction), "pan");
}

bool Navigator::drag(int dx, int dy)
{
    return go_to(dragged(m_region, m_size, dx, dy), "pan");
}

bool Navigator::back()
{
    if (m_history.empty()) {
        m_message = "back: this is the first view";
        return false;
    }
    // Set directly, since go_to would push the region being left and the next Backspace would
    // return to it.
    m_region = m_history.back();
    m_history.pop_back();
    m_message.clear();
    return true;
}

bool Navigator::home()
{
    return go_to(m_home, "home");
}

bool Navigator::choose_preset(std::size_t index)
{
    const Preset& preset = presets().at(index);
    const bool moved = go_to(preset.region, preset.name);
    // go_to also returns false when the preset is already on screen; home and preset must still
    // switch then, but not after a refusal.
    if (moved || same_region(m_region, preset.region)) {
        m_home = preset.region;
        m_preset = index;
    }
    return moved;
}

bool Navigator::change_iterations(int delta)
{
    // Summed as int and checked before narrowing to int16_t: at 20 with a limit of 20, a delta of
    // 1 gives 21 and is refused.
    const int wanted = m_region.iterations + delta;
    if (wanted < min_iterations || wanted > max_iterations) {
        m_message = "iterations stay within " + std::to_string(min_iterations) + ".." +
                    std::to_string(max_iterations);
        return false;
    }
    Region next = m_region;
    next.iterations = static_cast<std::int16_t>(wanted);
    return go_to(next, "iterations");
}

bool Navigator::toggle_divergence()
{
    Region next = m_region;
    if (next.divergence_colour) {
        next.divergence_colour.reset();
    } else {
        // Switching on takes home's colour, or the default if home has none; the colour just reset
        // is not remembered.
        const std::optional<std::uint8_t> home_colour = m_home.divergence_colour;
        next.divergence_colour = home_colour.value_or(default_divergence_colour);
    }
    return go_to(next, "divergence test");
}

void Navigator::resize(Size size)
{
    m_size = size;
    if (auto problem = resolution_problem(m_region, m_size))
        m_message = "at this size: " + *problem;
    else if (m_message.starts_with("at this size: "))
        m_message.clear();
}

}  // namespace pd::explorer
