/*
 * Maps the explorer's inputs to commands and builds its help from the same rows, so that keys and
 * help cannot drift apart. binding_for looks an input up, and key_name goes the other way, from a
 * command to a key. key_help_lines gives one unwrapped line per documented row, which key_help
 * joins into one text. help_panel_lines wraps the picture's explanation and then the rows to a
 * given width through wrap_into.
 */
#include "explorer/bindings.h"
#include "sweep/variants.h"

#include <algorithm>
#include <array>

namespace pd::explorer {
namespace {

// An input is a key and a character. Keys that type nothing carry 0 there, so both kinds are
// looked up by the same comparison.
constexpr Input typed(char c) { return {Key::character, c}; }
constexpr Input named(Key key) { return {key, 0}; }

// The order of the rows matters twice: the help lists them in this order, and key_name answers
// with a command's first real key. A row with empty keys text still binds its input but gets no
// help line. Letters are matched by case, so a command meant for both needs two rows, while s and
// S are free to differ. The number is the command's argument: keys 1 to 6 carry presets 0 to 5.
constexpr std::array table{
    Binding{named(Key::left_drag), Command::zoom_to_rectangle, 0, "left drag",
            "zoom to the box, in the diagram's shape (under 4 px: a click)"},
    Binding{named(Key::wheel), Command::zoom_at_pointer, 0, "wheel", "zoom x2 in or out around the pointer"},
    Binding{named(Key::left), Command::pan_left, 0, "arrows",
            "pan by a quarter of the view (or drag with the right button)"},
    Binding{named(Key::right), Command::pan_right, 0, "", ""},
    Binding{named(Key::up), Command::pan_up, 0, "", ""},
    Binding{named(Key::down), Command::pan_down, 0, "", ""},
    Binding{named(Key::right_drag), Command::pan_by_drag, 0, "", ""},
    Binding{named(Key::backspace), Command::back, 0, "Backspace", "back to the view before"},
    Binding{named(Key::home), Command::home, 0, "Home", "to the view's home (the preset chosen last)"},
    Binding{typed('1'), Command::preset, 0, "1 .. 6", variants::names()},
    Binding{typed('2'), Command::preset, 1, "", ""},
    Binding{typed('3'), Command::preset, 2, "", ""},
    Binding{typed('4'), Command::preset, 3, "", ""},
    Binding{typed('5'), Command::preset, 4, "", ""},
    Binding{typed('6'), Command::preset, 5, "", ""},
    Binding{typed('+'), Command::more_iterations, 0, "+ / -", "one iteration more or less (2..20)"},
    Binding{typed('='), Command::more_iterations, 0, "", ""},
    Binding{typed('-'), Command::fewer_iterations, 0, "", ""},
    Binding{typed('_'), Command::fewer_iterations, 0, "", ""},
    Binding{typed('i'), Command::toggle_divergence, 0, "i", "divergence test on or off"},
    Binding{typed('I'), Command::toggle_divergence, 0, "", ""},
    Binding{typed('d'), Command::compare_double, 0, "d", "mark the pixels where double differs, and count them"},
    Binding{typed('D'), Command::compare_double, 0, "", ""},
    Binding{typed('m'), Command::compare_mpfr, 0, "m", "the same for MPFR at 53 bits"},
    Binding{typed('M'), Command::compare_mpfr, 0, "", ""},
    Binding{typed('n'), Command::next_difference, 0, "n", "zoom x8 on the next differing pixel and explain it (as o)"},
    Binding{typed('N'), Command::next_difference, 0, "", ""},
    Binding{typed('o'), Command::orbit_panel, 0, "o, Ctrl+click",
            "why the pointer's pixel has its colour in Real48 and double"},
    Binding{typed('O'), Command::orbit_panel, 0, "", ""},
    Binding{typed('s'), Command::save, 0, "s", "save the picture (PNG) and its view (JSON)"},
    Binding{typed('S'), Command::export_large, 0, "S", "save the region at 4 x the size, rendered in the background"},
    Binding{typed('b'), Command::bookmark, 0, "b", "save the view alone (JSON), as a bookmark"},
    Binding{typed('B'), Command::bookmark, 0, "", ""},
    Binding{typed('h'), Command::help, 0, "h, ?, F1", "this help, until the next key"},
    Binding{typed('H'), Command::help, 0, "", ""},
    Binding{typed('?'), Command::help, 0, "", ""},
    Binding{named(Key::f1), Command::help, 0, "", ""},
    Binding{typed('q'), Command::quit, 0, "q, Esc", "quit (Esc first cancels a drag or closes the panel)"},
    Binding{typed('Q'), Command::quit, 0, "", ""},
    Binding{named(Key::escape), Command::quit, 0, "", ""},
};

// The width of the keys' column in the help. A row's keys text must not be longer, because the
// padding is an unsigned difference; the longest, "o, Ctrl+click", has 13 characters.
constexpr std::size_t key_column = 15;

// Each entry is a paragraph that wrap_into breaks to the panel's width. "Keys" has to stay last,
// since it is the heading of the rows that help_panel_lines adds after it.
constexpr std::array<std::string_view, 6> picture_text{
    "What the picture shows",
    "Columns are params, rows are starts x_0. A pixel's colour is k, the first index at which x_k lies on "
    "another side of x_0 than on the row below (the grid point swept before it): a point of period k lies "
    "between the two starts. The legend gives each k's colour; they repeat from k = 16.",
    "Black: no change. Diverged (divergence test on, i): the orbit went beyond 1000. Overflowed (test off): it "
    "left Real48's range, in olive. depth: the views Backspace goes back through.",
    "With d (double) or m (MPFR) the picture is dimmed and each differing pixel ringed 3 x 3 in orange; where "
    "they are few, orange strips on the bottom and left edges show them. n zooms to one, crosshairs it and "
    "explains it as o does, with the cause: grid (double's grid point lies elsewhere) or orbit (the same "
    "point; the orbits part at k).",
    "",
    "Keys",
};

}  // namespace

std::span<const Binding> bindings() { return table; }

// The first matching row wins, so a second row for the same input would never be reached. An input
// without a row gives nullptr, which the caller has to test.
const Binding* binding_for(Input input)
{
    for (const Binding& b : table)
        if (b.input == input)
            return &b;
    return nullptr;
}

// The first row of the command that is a key and not a gesture names it: '+' for more_iterations
// although '=' does the same, and "1" for preset whichever preset is meant.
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
            // Inside the switch this continues the loop over the rows, so a later row can still
            // name the command by a key.
            continue;  // a gesture, not a key
        }
    }
    // Reached when the command has gestures only, as zoom_at_pointer has, or no row at all.
    return {};
}

std::vector<std::string> key_help_lines()
{
    std::vector<std::string> lines;
    for (const Binding& b : table) {
        if (b.keys.empty())
            continue;
        std::string line(b.keys);
        // Pads to the column: "i" gets 14 blanks, so its help starts at column 15 like the others.
        line.append(key_column - b.keys.size(), ' ');
        line += b.help;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::span<const std::string_view> picture_help() { return picture_text; }

namespace {

// text wrapped at blanks into lines of at most `columns` characters, each
// after `indent` (the first after `first`); a word longer than a line is cut.
void wrap_into(std::vector<std::string>& lines, std::string_view first, std::size_t indent, std::string_view text,
               std::size_t columns)
{
    // first should be as long as indent, as the callers pass it, so that the first line and the
    // ones after it align and room holds for both.
    std::string line(first);
    bool has_word = false;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        if (at == text.size())
            break;
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view word = text.substr(at, end - at);
        at = end;
        // Never 0, even where the indent takes up all the columns: the cutting loop below has to
        // remove something each time to come to an end.
        const std::size_t room = columns > indent ? columns - indent : 1;
        // The 1 is the blank between the words. Without a word on the line there is nothing to
        // break off, and a break would only leave an empty line.
        if (has_word && line.size() + 1 + word.size() > columns) {
            lines.push_back(std::move(line));
            line.assign(indent, ' ');
            has_word = false;
        }
        // A word longer than room has already forced a break above, so cutting starts on a line
        // without words. With room for 5, a word of 12 characters fills two lines and leaves 2
        // characters, which the next words may follow.
        while (!has_word && word.size() > room) {
            lines.push_back(line + std::string(word.substr(0, room)));
            line.assign(indent, ' ');
            word.remove_prefix(room);
        }
        if (has_word)
            line += ' ';
        line += word;
        has_word = true;
    }
    // Pushed even when the text held no word, so a blank paragraph still takes up a line in the
    // panel.
    lines.push_back(std::move(line));
}

}  // namespace

// The picture's paragraphs appear in full whatever shown says; it filters only the key rows, and
// nullptr lets them all through. A width of 0 is treated as 1.
std::vector<std::string> help_panel_lines(std::size_t columns, bool (*shown)(Command))
{
    columns = std::max<std::size_t>(columns, 1);
    std::vector<std::string> lines;
    for (const std::string_view paragraph : picture_text)
        wrap_into(lines, "", 0, paragraph, columns);
    // Narrower than the key column and a word, the keys go on their own line.
    const bool beside = columns >= key_column + 20;
    for (const Binding& b : table) {
        if (b.keys.empty() || (shown != nullptr && !shown(b.command)))
            continue;
        if (beside) {
            // Padded to exactly key_column, the indent passed along with it, so wrapped help
            // continues under its own first line.
            std::string first(b.keys);
            first.append(key_column - b.keys.size(), ' ');
            wrap_into(lines, first, key_column, b.help, columns);
        } else {
            wrap_into(lines, "", 0, b.keys, columns);
            // Here the help goes under its keys, set in by two blanks to tell the two apart.
            wrap_into(lines, "  ", 2, b.help, columns);
        }
    }
    return lines;
}

// Lines are set in by two blanks and end with a line break, the last one too. They are not
// wrapped, so the help texts' own lengths set the width.
std::string key_help()
{
    std::string text;
    for (const std::string& line : key_help_lines())
        text += "  " + line + '\n';
    return text;
}

}  // namespace pd::explorer
