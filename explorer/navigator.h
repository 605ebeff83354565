#pragma once

#include "explorer/region.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pd::explorer {

// Where the user is and how they got there: the region on the diagram, the
// way back through every earlier one, and the region Home returns to. Each
// move computes its new region in Real48 (region.h) and takes it only when
// it can be drawn at the diagram's size; a refused move leaves everything as
// it was and says why in message().
//
// Every move that changes the region keeps the old one on the history, so
// Backspace retraces zooms, pans, presets and iteration changes alike.
class Navigator {
public:
    // Starts on region, which is also home; preset names the preset it is, if any.
    Navigator(const Region& region, std::optional<std::size_t> preset, Size size);

    const Region& region() const { return m_region; }
    Size size() const { return m_size; }
    std::optional<std::size_t> preset() const { return m_preset; }
    const Region& home_region() const { return m_home; }
    // How many moves Backspace can undo.
    std::size_t depth() const { return m_history.size(); }
    // The last refusal or notice; empty after a move that went through.
    const std::string& message() const { return m_message; }

    // Each returns whether the region changed.
    bool zoom_to(Pixel from, Pixel to);  // a dragged rectangle; one pixel wide or high is no zoom
    bool zoom_in(Pixel at);
    bool zoom_out(Pixel at);
    bool pan(Direction direction);
    bool drag(int dx, int dy);
    bool back();
    bool home();
    bool choose_preset(std::size_t index);
    bool change_iterations(int delta);  // kept within 2..20
    bool toggle_divergence();

    // The diagram took a new size; the region stays. Whether it can still be
    // drawn is problem()'s answer.
    void resize(Size size);
    // Why the current region cannot be drawn at the current size, or nothing.
    std::optional<std::string> problem() const { return resolution_problem(m_region, m_size); }

private:
    // Takes next when it can be drawn; otherwise keeps the region and sets
    // the message, which starts with what was refused.
    bool go_to(const Region& next, std::string_view refused);

    Region m_region;
    Region m_home;
    std::optional<std::size_t> m_preset;
    Size m_size;
    std::vector<Region> m_history;
    std::string m_message;
};

}  // namespace pd::explorer
