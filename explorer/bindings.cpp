#include "explorer/bindings.h"

#include <array>

namespace pd::explorer {
namespace {

constexpr Input typed(char c) { return {Key::character, c}; }
constexpr Input named(Key key) { return {key, 0}; }

constexpr std::array table {
    Binding {named(Key::left_drag), Command::zoom_to_rectangle, 0, "left drag",
             "zoom to the rectangle (under 4 pixels either way it is a click)"},
    Binding {named(Key::wheel), Command::zoom_at_pointer, 0, "wheel", "zoom x2 in or out around the pointer"},
    Binding {named(Key::left), Command::pan_left, 0, "arrows",
             "pan by a quarter of the view (or drag with the right button)"},
    Binding {named(Key::right), Command::pan_right, 0, "", ""},
    Binding {named(Key::up), Command::pan_up, 0, "", ""},
    Binding {named(Key::down), Command::pan_down, 0, "", ""},
    Binding {named(Key::right_drag), Command::pan_by_drag, 0, "", ""},
    Binding {named(Key::backspace), Command::back, 0, "Backspace", "back to the view before"},
    Binding {named(Key::home), Command::home, 0, "Home", "back to the first view (the preset)"},
    Binding {typed('1'), Command::preset, 0, "1 .. 6", "logwide, logzoom, quadwide, quadzoom, logfine8, logfine16"},
    Binding {typed('2'), Command::preset, 1, "", ""},
    Binding {typed('3'), Command::preset, 2, "", ""},
    Binding {typed('4'), Command::preset, 3, "", ""},
    Binding {typed('5'), Command::preset, 4, "", ""},
    Binding {typed('6'), Command::preset, 5, "", ""},
    Binding {typed('+'), Command::more_iterations, 0, "+ / -", "one iteration more or less (2..20)"},
    Binding {typed('='), Command::more_iterations, 0, "", ""},
    Binding {typed('-'), Command::fewer_iterations, 0, "", ""},
    Binding {typed('_'), Command::fewer_iterations, 0, "", ""},
    Binding {typed('i'), Command::toggle_divergence, 0, "i", "divergence test on or off"},
    Binding {typed('I'), Command::toggle_divergence, 0, "", ""},
    Binding {typed('d'), Command::compare_double, 0, "d", "mark the pixels where double differs, and count them"},
    Binding {typed('D'), Command::compare_double, 0, "", ""},
    Binding {typed('m'), Command::compare_mpfr, 0, "m", "the same for MPFR at 53 bits"},
    Binding {typed('M'), Command::compare_mpfr, 0, "", ""},
    Binding {typed('n'), Command::next_difference, 0, "n",
             "centre on the next differing pixel (in sweep order) and zoom in x8"},
    Binding {typed('N'), Command::next_difference, 0, "", ""},
    Binding {typed('o'), Command::orbit_panel, 0, "o, Ctrl+click",
             "the orbit under the pointer in Real48 and double, number by number"},
    Binding {typed('O'), Command::orbit_panel, 0, "", ""},
    Binding {typed('s'), Command::save, 0, "s", "save the picture (PNG) and its view (JSON)"},
    Binding {typed('S'), Command::export_large, 0, "S", "save the region at 4 x the size, rendered in the background"},
    Binding {typed('b'), Command::bookmark, 0, "b", "save the view alone (JSON), as a bookmark"},
    Binding {typed('B'), Command::bookmark, 0, "", ""},
    Binding {typed('h'), Command::help, 0, "h, ?, F1", "this table, until the next key"},
    Binding {typed('H'), Command::help, 0, "", ""},
    Binding {typed('?'), Command::help, 0, "", ""},
    Binding {named(Key::f1), Command::help, 0, "", ""},
    Binding {typed('q'), Command::quit, 0, "q, Esc", "quit (Esc during a drag cancels the drag)"},
    Binding {typed('Q'), Command::quit, 0, "", ""},
    Binding {named(Key::escape), Command::quit, 0, "", ""},
};

constexpr std::size_t key_column = 15;

}  // namespace

std::span<const Binding> bindings()
{
    return table;
}

const Binding* binding_for(Input input)
{
    for (const Binding& b : table)
        if (b.input == input)
            return &b;
    return nullptr;
}

std::string key_name(Command command)
{
    for (const Binding& b : table) {
        if (b.command != command)
            continue;
        switch (b.input.key) {
        case Key::character:
            return std::string(1, b.input.character);
        case Key::escape:
            return "Esc";
        case Key::backspace:
            return "Backspace";
        case Key::home:
            return "Home";
        case Key::left:
            return "Left";
        case Key::right:
            return "Right";
        case Key::up:
            return "Up";
        case Key::down:
            return "Down";
        case Key::f1:
            return "F1";
        case Key::left_drag:
        case Key::right_drag:
        case Key::wheel:
            continue;  // a gesture, not a key
        }
    }
    return {};
}

std::vector<std::string> key_help_lines()
{
    std::vector<std::string> lines;
    for (const Binding& b : table) {
        if (b.keys.empty())
            continue;
        std::string line(b.keys);
        line.append(key_column - b.keys.size(), ' ');
        line += b.help;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string key_help()
{
    std::string text;
    for (const std::string& line : key_help_lines())
        text += "  " + line + '\n';
    return text;
}

}  // namespace pd::explorer
