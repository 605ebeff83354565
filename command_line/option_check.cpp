/*
 * Checks a command line against the options of a CLI::App and words the complaints, and lays out
 * the help. option_part decides what counts as an option, and both scans of the arguments rest on
 * it, so they agree on which arguments are names and which are values. first_unknown_option finds
 * a name that is not known, and unknown_option_line adds a suggestion from nearest_option, which
 * compares by edit distance. misused_option_line passes over unknown names, so it tells the whole
 * story only after the first scan has found nothing.
 */
#include "command_line/option_check.h"

#include "text/printable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace pd::options {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "--word=value" -> "--word"; "-x" -> "-x"; anything else -> nothing.
std::optional<std::string_view> option_part(std::string_view arg)
{
    // The size test keeps a bare "--" from being a name. Without '=' find gives npos, and substr
    // then keeps the whole argument.
    if (arg.size() > 2 && arg.starts_with("--"))
        return arg.substr(0, arg.find('='));
    // Exactly two characters: "-5" fails the letter test, and a longer argument with one dash,
    // such as "-ofile", is no option here and is left to the parser.
    if (arg.size() == 2 && arg[0] == '-' && is_letter(arg[1]))
        return arg;
    return std::nullopt;
}

const OptionName* find(std::string_view name, std::span<const OptionName> known)
{
    const auto it = std::find_if(known.begin(), known.end(), [&](const OptionName& o) { return o.name == name; });
    return it == known.end() ? nullptr : &*it;
}

// The optimal string alignment distance: insertions, deletions,
// substitutions and swaps of neighbours, one each.
std::size_t distance(std::string_view a, std::string_view b)
{
    // Three rows of the table (i - 2, i - 1, i), so that a long word takes
    // memory by the length of the candidate only.
    std::vector<std::size_t> before(b.size() + 1), above(b.size() + 1), row(b.size() + 1);
    // The row for an empty a: reaching the first j characters of b takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j)
        above[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + cost});
            // Swapped neighbours cost one edit on top of the row two back. For "regoin" and
            // "region" at i = 5, j = 5 this gives before[3] + 1 = 1, where two substitutions would
            // give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Moves the rows up by one: above becomes before and row becomes above. The old before is
        // reused as row, whose stale numbers are all overwritten in the next round.
        std::swap(before, above);
        std::swap(above, row);
    }
    // The last swap left the finished row in above; with an empty a it is still the first row,
    // which gives b.size().
    return above[b.size()];
}

}  // namespace

std::vector<const CLI::Option*> named_options(const CLI::App& app)
{
    return app.get_options([](const CLI::Option* option) { return option->nonpositional(); });
}

std::vector<OptionName> option_names(const CLI::App& app)
{
    std::vector<OptionName> names;
    for (const CLI::Option* option : app.get_options()) {
        // A flag expects no items, so a maximum of 0 marks an option without a value.
        const bool takes_value = option->get_items_expected_max() > 0;
        for (const std::string& name : option->get_lnames())
            names.push_back({std::string("--").append(name), takes_value});
        for (const std::string& name : option->get_snames())
            names.push_back({std::string("-").append(name), takes_value});
    }
    return names;
}

std::optional<std::string> first_unknown_option(std::span<const std::string> args, std::span<const OptionName> known)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--")
            return std::nullopt;
        const auto name = option_part(arg);
        if (!name)
            continue;
        const OptionName* option = find(*name, known);
        if (option == nullptr)
            return std::string(*name);
        // Equal sizes mean that no "=value" was cut off, so the next argument is the value. In
        // "--output --sise" the second word is therefore skipped and not reported.
        if (option->takes_value && name->size() == arg.size())
            ++i;  // its value, whatever it looks like
    }
    return std::nullopt;
}

std::optional<std::string> nearest_option(std::string_view option, std::span<const OptionName> candidates)
{
    const auto bare = [](std::string_view name) {
        const auto letters = name.find_first_not_of('-');
        return letters == std::string_view::npos ? std::string_view() : name.substr(letters);
    };
    // Dashes are left out on both sides, so they count neither as edits nor towards the lengths
    // that set the limit below.
    const std::string_view word = bare(option);
    if (word.empty())
        return std::nullopt;
    const OptionName* best = nullptr;
    std::size_t best_distance = 0;
    const OptionName* begun = nullptr;
    std::size_t begun_count = 0;
    for (const OptionName& candidate : candidates) {
        const std::string_view name = bare(candidate.name);
        const std::size_t d = distance(word, name);
        // The strict comparison keeps the earlier candidate when two are equally near.
        if (best == nullptr || d < best_distance) {
            best = &candidate;
            best_distance = d;
        }
        // Beginnings are counted apart from the distance because a short one is far away by edits:
        // "reg" is 3 edits from "region", over the limit of 2, yet it clearly means it.
        if (name.size() > word.size() && name.starts_with(word) && begun != &candidate) {
            begun = &candidate;
            ++begun_count;
        }
    }
    // With two or more beginnings the choice falls back to the distance. The limit grows with the
    // name: 2 edits for 6 letters, 4 for 12.
    if (begun_count == 1)
        return begun->name;
    // Never all of the word: any one letter is one edit from any other.
    if (best != nullptr && best_distance < word.size()
        && best_distance <= std::max<std::size_t>(2, bare(best->name).size() / 3))
        return best->name;
    return std::nullopt;
}

std::string unknown_option_line(std::string_view option, std::span<const OptionName> candidates)
{
    std::string line = "unknown option ";
    line += printable_excerpt(option, argument_excerpt);
    if (const auto nearest = nearest_option(option, candidates))
        line.append("; did you mean ").append(*nearest).append("?");
    return line + " (see --help)";
}

namespace {

// The option `arg` names ("--output=x.png" -> --output), or nullptr.
const CLI::Option* option_named(const CLI::App& app, std::string_view arg)
{
    const auto name = option_part(arg);
    if (!name)
        return nullptr;
    const std::string bare(name->substr(name->find_first_not_of('-')));
    for (const CLI::Option* option : app.get_options()) {
        // The dashes choose the list: "-o" is looked for among the short names and "--o" among the
        // long ones, both of which CLI11 keeps without dashes.
        const auto& names = name->starts_with("--") ? option->get_lnames() : option->get_snames();
        if (std::find(names.begin(), names.end(), bare) != names.end())
            return option;
    }
    return nullptr;
}

// "-o/--output", "--size": every name of the option.
std::string names_of(const CLI::Option& option)
{
    std::string names;
    for (const std::string& s : option.get_snames())
        names += (names.empty() ? "-" : "/-") + s;
    for (const std::string& l : option.get_lnames())
        names += (names.empty() ? "--" : "/--") + l;
    return names;
}

}  // namespace

std::optional<std::string> misused_option_line(std::span<const std::string> args, const CLI::App& app)
{
    // Holds the options themselves and not their names, so "-o" followed by "--output" counts as
    // the same one given twice.
    std::vector<const CLI::Option*> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--")
            break;
        const CLI::Option* option = option_named(app, arg);
        if (option == nullptr)
            continue;
        const bool takes_value = option->get_items_expected_max() > 0;
        const bool glued = arg.find('=') != std::string_view::npos;
        // Asked before the value checks, so a repeated "--output" at the very end is reported as
        // given twice and not as lacking a value.
        if (std::find(seen.begin(), seen.end(), option) != seen.end())
            return names_of(*option) + " is given twice; give it once (see --help)";
        seen.push_back(option);
        if (!takes_value && glued)
            return names_of(*option) + " takes no value (see --help)";
        if (takes_value && !glued) {
            if (i + 1 == args.size())
                return names_of(*option) + " needs a value (see --help)";
            // Steps over the value, so that one written like an option is not taken for a second
            // use of it.
            ++i;
        }
    }
    return std::nullopt;
}

std::string parse_error_line(const CLI::ParseError& error)
{
    // CLI11: "The following argument was not expected: quadwide" (or
    // "arguments were ... a b").
    const std::string_view what = error.what();
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const auto colon = what.find(": ");
        // Only the first of several extra arguments is named: the text after the colon is cut at
        // its first blank, so "a b" gives a.
        const std::string_view extra = colon == std::string_view::npos ? what : what.substr(colon + 2);
        return "unexpected argument " + printable_excerpt(extra.substr(0, extra.find(' ')), argument_excerpt)
            + " (see --help)";
    }
    return "cannot read the command line (see --help)";
}

std::optional<long long> read_whole_number(std::string_view text, long long low, long long high)
{
    // Eighteen digits stay below 10^18 and so fit a long long without overflow. Leading zeros
    // count towards the 18.
    if (text.empty() || text.size() > 18
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::string options_help(std::string_view title, std::span<const CLI::Option* const> options)
{
    // Descriptions start after 26 characters and lines end at 100, which leaves 74 for the text.
    constexpr std::size_t name_column = 2, text_column = 26, width = 100;
    std::string out = std::string(title) + ":\n";
    for (const CLI::Option* option : options) {
        std::string names;
        for (const std::string& s : option->get_snames())
            names += (names.empty() ? "-" : ", -") + s;
        for (const std::string& l : option->get_lnames())
            names += (names.empty() ? "--" : ", --") + l;
        if (option->get_items_expected_max() > 0) {
            std::string value = option->get_type_name();
            // These are CLI11's own type names, which tell a reader little, so the long name
            // stands in: max-size becomes MAX_SIZE.
            if (value.empty() || value == "TEXT" || value == "INT" || value == "UINT" || value == "FLOAT") {
                value = option->get_lnames().empty() ? option->get_name() : option->get_lnames().front();
                std::transform(value.begin(), value.end(), value.begin(),
                               [](unsigned char c) { return c == '-' ? '_' : static_cast<char>(std::toupper(c)); });
            }
            names += " " + value;
        }
        std::string line = std::string(name_column, ' ') + names;
        // At least two blanks must separate names and description. Names of 22 characters just fit
        // after the indent (2 + 22 + 2 = 26); longer ones take a line of their own.
        if (line.size() + 2 > text_column) {
            out += line + "\n";
            line.clear();
        }
        line.resize(text_column, ' ');
        // The description's words, wrapped under its column.
        std::string description = option->get_description();
        std::replace(description.begin(), description.end(), '\n', ' ');
        std::string_view words = description;
        bool any = false;
        while (!words.empty()) {
            const std::size_t end = std::min(words.find(' '), words.size());
            // The break needs a word already on the line, so a word too long for the column is put
            // down whole and may run past the width.
            if (any && line.size() + 1 + end > width) {
                out += line + "\n";
                line.assign(text_column, ' ');
                any = false;
            }
            if (any)
                line += ' ';
            line.append(words.substr(0, end));
            any = true;
            // The last word has no blank after it, and min keeps the removal within what is left.
            words.remove_prefix(std::min(end + 1, words.size()));
        }
        // An option without a description would otherwise end in the padding up to the text
        // column.
        while (line.ends_with(' '))
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

}  // namespace pd::options
