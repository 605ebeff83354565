#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The explorer's keys and pointer gestures, in one table that both the
// input handling and the help are made from.
namespace pd::explorer {

// What a screen hands the session: a typed character, a named key, or the
// start of a pointer gesture.
enum class Key : std::uint8_t {
    character,  // text typed; the character is in Input::character
    escape,
    backspace,
    home,
    left,
    right,
    up,
    down,
    f1,
    left_drag,   // the left button pressed over the diagram (with Ctrl, a click opens the orbit panel)
    right_drag,  // the right button pressed over the diagram
    wheel,       // the wheel turned over the diagram
};

struct Input {
    Key key = Key::character;
    char character = 0;  // for Key::character
    friend constexpr bool operator==(const Input&, const Input&) = default;
};

enum class Command : std::uint8_t {
    zoom_to_rectangle,  // a gesture: the screen tracks the drag, then calls Session::zoom_to
    zoom_at_pointer,    // a gesture: Session::wheel
    pan_by_drag,        // a gesture: the screen tracks the drag, then calls Session::pan_by
    pan_left,
    pan_right,
    pan_up,
    pan_down,
    back,
    home,
    preset,  // Binding::argument is the preset's index
    more_iterations,
    fewer_iterations,
    toggle_divergence,
    compare_double,
    compare_mpfr,
    save,
    export_large,     // the region at 4 x the size, PNG and view file, in the background
    bookmark,         // the view file alone
    next_difference,  // centre on the next differing pixel and zoom in x8
    orbit_panel,      // the orbit of the pixel under the pointer (Ctrl+click: of the clicked one)
    help,             // the table of keys over the diagram, until the next key
    quit,
};

struct Binding {
    Input input;
    Command command;
    int argument = 0;
    // The help line's key column and text; the key column empty where the
    // line before covers this binding too.
    std::string_view keys;
    std::string_view help;
};

// Every binding, in the order of the help.
std::span<const Binding> bindings();

// The binding of an input, or nothing.
const Binding* binding_for(Input input);

// The key the first binding of a command has, as a message names it: the
// character ("d"), or the key's name ("Backspace"); "" for a command no key
// is bound to.
std::string key_name(Command command);

// The keys and the mouse, one line each, for --help.
std::string key_help();

// The same lines, for the help shown over the diagram.
std::vector<std::string> key_help_lines();

// What the picture means, for the help shown over the diagram: one
// paragraph per entry (an empty one between parts), to be wrapped.
std::span<const std::string_view> picture_help();

// The help over the diagram: what the picture means, then the keys, wrapped
// at blanks into lines of at most `columns` characters (a key's text goes
// on under its own column); only the keys whose command `shown` keeps, where
// a screen does not do them all.
std::vector<std::string> help_panel_lines(std::size_t columns, bool (*shown)(Command) = nullptr);

}  // namespace pd::explorer
