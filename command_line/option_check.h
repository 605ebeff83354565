// Unknown command-line options, named before a parser sees them: which
// argument it is, and the known option it most likely stands for.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pd::options {

struct OptionName {
    std::string name;  // "--region", "-o"
    bool takes_value = false;
};

// The named options of `app` (not its positionals), as its help lists them.
std::vector<const CLI::Option*> named_options(const CLI::App& app);

// Every named option of `app` (not its positionals), with --help and --version.
std::vector<OptionName> option_names(const CLI::App& app);

// The first argument that is written as an option ("--word", "--word=value",
// "-x" with x a letter) but names none of `known`, as its name ("--word");
// the value of a known option that takes one is not looked at, nor is anything
// after "--". Negative numbers ("-5:7.8") are values, not options.
std::optional<std::string> first_unknown_option(std::span<const std::string> args, std::span<const OptionName> known);

// The only candidate that `option` begins, else the one nearest to it when
// it is near enough to be a slip of the keyboard (edit distance with swapped
// neighbours counting once, at most a third of the name and at least 2, and
// less than the whole word).
std::optional<std::string> nearest_option(std::string_view option, std::span<const OptionName> candidates);

// "unknown option --regoin; did you mean --region? (see --help)", the
// option quoted as a message quotes input.
std::string unknown_option_line(std::string_view option, std::span<const OptionName> candidates);

// What else is wrong with a line of known options, in the tool's words, before
// the parser would say it in its own: an option given twice (under either of
// its names), an option that takes a value written last without one, or
// "--flag=value" for an option that takes none. Unknown options are for
// first_unknown_option; nothing after "--" is looked at.
std::optional<std::string> misused_option_line(std::span<const std::string> args, const CLI::App& app);

// The line for what the parser refuses that misused_option_line and the
// tool's own checks left to it (an argument more than the tool takes).
std::string parse_error_line(const CLI::ParseError& error);

// A whole number written in decimal digits only ("010" is ten; no sign,
// blank, "0x" or octal), within low..high; nothing otherwise.
std::optional<long long> read_whole_number(std::string_view text, long long low, long long high);

// The options as the help lists them, under a title:
//
//   TITLE:
//     -o, --output FILE   what it does, wrapped at 100 columns
//
// The value's name is the option's type name where the tool gave one, else
// the long name in capitals (--figure FIGURE).
std::string options_help(std::string_view title, std::span<const CLI::Option* const> options);

}  // namespace pd::options
