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
// Every view is an entry of the history, with the home it was reached from
// (the preset chosen last before it, or the first region): Back and Forward
// walk the entries exactly, and each takes its own home and preset along,
// so Home, the preset's name and the depth are the entry's after any walk.
// A move from an entry drops the entries ahead of it (as a browser does).
class Navigator {
public:
    // Starts on region, which is also home; preset names the preset it is, if any.
    Navigator(const Region& region, std::optional<std::size_t> preset, Size size);

    const Region& region() const { return here().region; }
    Size size() const { return m_size; }
    // The preset whose home this view was reached from, if the home is one.
    std::optional<std::size_t> preset() const { return here().preset; }
    const Region& home_region() const { return here().home; }
    // How many views Back can go through; and Forward.
    std::size_t depth() const { return m_at; }
    std::size_t ahead() const { return m_views.size() - 1 - m_at; }
    // The last refusal or notice; empty after a move that went through.
    const std::string& message() const { return m_message; }

    // Each returns whether the region changed.
    bool zoom_to(Pixel from, Pixel to);  // a dragged rectangle; one pixel wide or high is no zoom
    bool zoom_in(Pixel at);
    bool zoom_out(Pixel at);
    bool pan(Direction direction);
    bool drag(int dx, int dy);
    bool back();
    bool forward();  // to the view Back left, while no move was made since
    bool home();
    bool choose_preset(std::size_t index);
    bool change_iterations(int delta);  // kept within 2..20
    bool toggle_divergence();

    // The diagram took a new size; the region stays. Whether it can still be
    // drawn is problem()'s answer.
    void resize(Size size);
    // Why the current region cannot be drawn at the current size, or nothing.
    std::optional<std::string> problem() const { return resolution_problem(region(), m_size); }

private:
    // Takes next when it can be drawn; otherwise keeps the region and sets
    // the message, which starts with what was refused.
    bool go_to(const Region& next, std::string_view refused);

    struct Entry {
        Region region;
        Region home;
        std::optional<std::size_t> preset;
    };
    const Entry& here() const { return m_views[m_at]; }
    // Drops the entries ahead and makes entry the current one.
    void push(Entry entry);

    std::vector<Entry> m_views;  // never empty
    std::size_t m_at = 0;        // the current entry
    Size m_size;
    std::string m_message;
};

}  // namespace pd::explorer
