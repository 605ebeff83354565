// sweep-render: draws a program's picture without a display and writes it to
// a PNG file, optionally with the figures of the run as JSON.

#include "console/standard_descriptors.h"
#include "platform/output_file.h"
#include "platform/output_folder.h"
#include "platform/png_file.h"
#include "real48/lanes.h"
#include "headless/headless_run.h"
#include "text/printable.h"
#include "command_line/kernel_choice.h"
#include "tools/sweep-render/json_text.h"
#include "tools/sweep-render/outputs.h"
#include "tools/sweep-render/view_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <span>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using pd::sweep_render::fail;
using pd::sweep_render::standard_output_name;

const pd::SweepVariant* find_variant(const std::string& name)
{
    for (const auto& nv : pd::variants::all)
        if (name == nv.name)
            return nv.variant;
    return nullptr;
}

std::string program_names()
{
    std::string names;
    for (const auto& nv : pd::variants::all)
        names += (names.empty() ? "" : ", ") + std::string(nv.name);
    return names;
}

// What the command line asks for.
struct Request {
    std::string program;                 // empty with --all
    std::optional<std::string> output;   // -o; "-" is standard output
    std::optional<std::string> all_dir;  // --all
    std::optional<std::uint64_t> key_at_poll;
    bool stats = false;
    std::optional<std::string> kernel;  // --kernel
};

// A whole number from 1 to the largest 64-bit one, in decimal digits only.
std::optional<std::uint64_t> parse_poll_number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The empty test has to come before front() is read. 12x is refused because the number ends
    // before the text does, 18446744073709551616 because it overflows, and 0 because polls count
    // from 1; 007 is read as 7.
    if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc{}
        || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

// What sweep-render does, with an example of each; the options of both kinds
// follow.
constexpr const char* usage = R"(Draws the programs' pictures and views of either map without a display, into PNG files.

Usage: sweep-render PROGRAM [-o FILE] [--key-at-poll N] [--stats] [--kernel NAME]
  or:  sweep-render --all DIR [--stats] [--kernel NAME]
  or:  sweep-render --preset PROGRAM [VIEW OPTIONS]
  or:  sweep-render --region logistic|quadratic --param A:B --start C:D --size WxH [VIEW OPTIONS]
  or:  sweep-render --view FILE [VIEW OPTIONS]
  or:  sweep-render --preset|--region|--view ... --orbit --at PARAM:START [--json]

A program's picture, exactly as on its screen:
  sweep-render logwide -o logwide.png
All six programs' pictures into a folder, with their figures:
  sweep-render --all pictures/ --stats
A program's picture as a view, saved as a view file:
  sweep-render --preset logfine16 --save-view logfine16.json -o logfine16.png
A region of either map at any size:
  sweep-render --region logistic --param 3.4:4 --start 0:1 --size 3840x2160 --iterations 16 -o view.png
A view file drawn again:
  sweep-render --view logfine16.json --threads 4 --stats -o again.png
One grid point's orbit in Real48 beside double:
  sweep-render --region logistic --param 3.4:4 --start 0:1 --size 640x480 --orbit --at 3.7:0.5
A preset drawn at another size and with more iterations:
  sweep-render --preset logwide --size 1280x960 --iterations 16 -o logwide-16.png

PROGRAM is one of )";

// Looks at the raw arguments before any parsing, so a request for help wins over whatever else is
// wrong on the line, and -h counts even where it stands as another option's value.
bool asks_for_help(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h")
            return true;
    return false;
}

// The command line of a program's picture (or of all six).
struct ProgramCommand {
    // The options added in the constructor write into the members below by reference, so the
    // object has to stay where it was built for as long as app is used.
    CLI::App app{"Draws a period diagram without a display and writes the final screen to a PNG file."};
    Request request;
    std::string output, all_dir, key_at_poll, kernel;
    CLI::Option* output_option = nullptr;
    CLI::Option* poll_option = nullptr;
    CLI::Option* all_option = nullptr;
    CLI::Option* kernel_option = nullptr;

    ProgramCommand()
    {
        app.add_option("program", request.program, "one of " + program_names())->type_name("PROGRAM");
        output_option = app.add_option("-o,--output", output,
                                       "the PNG file to write (default: PROGRAM.png), - for standard output; "
                                       "a link is followed, a device or FIFO written into")
                            ->type_name("FILE");
        poll_option = app.add_option("--key-at-poll", key_at_poll,
                                     "a key becomes waiting just before keyboard poll N (1 to "
                                         + std::to_string(UINT64_MAX) + ")")
                          ->type_name("N");
        app.add_flag("--stats", request.stats, "print the figures of the run as one JSON object");
        all_option = app.add_option("--all", all_dir,
                                    "render all six programs into DIR/PROGRAM.png (DIR is created if missing)")
                         ->type_name("DIR");
        kernel_option = app.add_option("--kernel", kernel, pd::kernel_choice::kernel_option_help())->type_name("NAME");
        app.set_help_flag("-h,--help", "show this help and exit");
        app.set_version_flag("--version", "sweep-render " PD_VERSION, "print the version and exit");
    }

    // Every mode with an example, and every option.
    std::string help() const
    {
        // usage stops in the middle of a sentence, after "PROGRAM is one of", and the names finish
        // it.
        return std::string(usage) + program_names() + ".\n\n"
            + pd::options::options_help("Options of a program's picture", pd::options::named_options(app)) + "\n"
            + pd::view_command_options().help;
    }

    Request parse(int argc, char** argv);
};

// Works in stages: unknown and misused options first, so that they get the tool's own messages,
// then CLI11's parse, then the rules between options. The steps after a fail count on it ending
// the process. A Request that comes back holds either a known program or a non-empty --all
// directory.
Request ProgramCommand::parse(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto names = pd::options::option_names(app);
    if (const auto unknown = pd::options::first_unknown_option(args, names)) {
        const auto view_names = pd::view_command_options().names;
        std::string program = "PROGRAM", map = "MAP";
        // The first argument that is a program's name fills in the advice: "logwide --param 3.4:4"
        // leads to --preset logwide, or to --region with the map logwide uses.
        for (const auto& arg : args)
            if (const pd::SweepVariant* variant = find_variant(arg)) {
                program = arg;
                map = variant->map_kind == pd::MapKind::logistic ? "logistic" : "quadratic";
                break;
            }
        if (std::any_of(view_names.begin(), view_names.end(), [&](const auto& o) { return o.name == *unknown; }))
            fail(*unknown + " belongs to views, not to a program's picture: use --preset " + program
                 + " for its picture as a view, or --region " + map + " --param A:B --start C:D " + *unknown
                 + " ... for a region of its map (see --help)");
        std::vector<pd::options::OptionName> all = names;
        all.insert(all.end(), view_names.begin(), view_names.end());
        fail(pd::options::unknown_option_line(*unknown, all));
    }
    if (const auto misused = pd::options::misused_option_line(args, app))
        fail(*misused);
    try {
        // Success and ExtrasError derive from ParseError, so their handlers have to stand before
        // its handler to be reached.
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --version
        std::exit(app.exit(e));
    } catch (const CLI::ExtrasError&) {
        fail("give one PROGRAM (" + program_names() + "), or --all DIR (see --help)");
    } catch (const CLI::ParseError& e) {
        fail(pd::options::parse_error_line(e));
    }

    // Tests the option's count and not its text: -o with an empty value has to reach the refusal
    // below, where a test for emptiness would quietly fall back to PROGRAM.png.
    if (output_option->count() > 0)
        request.output = output;
    if (all_option->count() > 0)
        request.all_dir = all_dir;
    if (kernel_option->count() > 0)
        request.kernel = kernel;
    if (poll_option->count() > 0) {
        request.key_at_poll = parse_poll_number(key_at_poll);
        if (!request.key_at_poll)
            fail("--key-at-poll takes a whole number from 1 to " + std::to_string(UINT64_MAX) + ", not '"
                 + pd::printable_excerpt(key_at_poll, pd::argument_excerpt) + "'");
    }

    // --all names its files itself, so a program or -o beside it is refused; --stats, --kernel and
    // --key-at-poll stay allowed and apply to each program's run.
    if (request.all_dir) {
        if (!request.program.empty() || request.output)
            fail("--all renders every program; give no PROGRAM or -o with it");
        if (request.all_dir->empty())
            fail("--all needs the name of a directory");
        return request;
    }
    if (request.program.empty())
        fail("name a program (" + program_names() + ") or give --all DIR");
    // render_one follows find_variant's result without a test and relies on this check.
    if (find_variant(request.program) == nullptr)
        fail("unknown program '" + pd::printable_excerpt(request.program, pd::argument_excerpt) + "' (one of "
             + program_names() + ")");
    if (request.output && request.output->empty())
        fail("-o needs a file name (or - for standard output)");
    // With "-o - --stats" both entries name standard output, where the picture's bytes and the
    // JSON would run together; without --stats its entry is empty.
    const pd::sweep_render::NamedOutput outputs[]
        = {{"-o", request.output},
           {"--stats", request.stats ? std::optional(std::string(standard_output_name)) : std::nullopt}};
    if (const auto clash = pd::sweep_render::clashing_outputs(outputs))
        fail(*clash);
    return request;
}

// Called before any drawing, so that a target that cannot be written is reported before time is
// spent on its picture. The error is rethrown as OutputFailure with the path in printable form,
// and main turns that into the tool's message.
void check_png_file(const fs::path& path)
{
    try {
        pd::check_output_file(path);
    } catch (const pd::OutputFileError& error) {
        throw pd::sweep_render::OutputFailure(
            "cannot write PNG file " + pd::printable_excerpt(path.string(), pd::path_excerpt) + ": " + error.what());
    }
}

void write_to_standard_output(std::string_view what, std::string_view text)
{
    pd::sweep_render::write_output(std::string(standard_output_name), text, what);
}

// Renders one program and writes its picture; returns the exit code of its
// run, which is also the tool's when it is not 0.
int render_one(const std::string& name, const std::string& output, const pd::HeadlessOptions& options,
               nlohmann::ordered_json* stats)
{
    const pd::SweepVariant& variant = *find_variant(name);
    const auto result = pd::run_headless(variant, options);
    const int code = result->platform.exit_code();
    // A run that ended in an error leaves no picture and no figures: its console line goes to
    // standard error, and its code is passed up through run to become the exit status.
    if (code != 0) {
        std::cerr << result->platform.console_line();
        return code;
    }
    if (output == standard_output_name)
        pd::sweep_render::write_output(output, pd::encode_png(result->platform.framebuffer()), "the PNG picture");
    else
        pd::write_png(output, result->platform.framebuffer());  // throws PngError
    if (stats != nullptr)
        *stats = pd::stats_json(name, variant, *result);
    return 0;
}

int render_all(const fs::path& dir, const pd::HeadlessOptions& options, bool with_stats)
{
    if (const pd::Checked<void> folder = pd::prepare_output_folder(dir); !folder.ok())
        fail(folder.error);
    // All targets are checked before the first program is drawn, so a refused last file stops the
    // run before the earlier pictures are written.
    for (const auto& nv : pd::variants::all)
        check_png_file(dir / (std::string(nv.name) + ".png"));

    // ordered_json keeps its keys in the order they are added, so the figures follow the table of
    // programs.
    nlohmann::ordered_json all = nlohmann::ordered_json::object();
    for (const auto& nv : pd::variants::all) {
        nlohmann::ordered_json one;
        const int code
            = render_one(nv.name, dir / (std::string(nv.name) + ".png"), options, with_stats ? &one : nullptr);
        // Stops at the first failing program. Pictures already written stay in the folder, and no
        // figures are printed, not even those of the programs that succeeded.
        if (code != 0)
            return code;
        if (with_stats)
            all[nv.name] = std::move(one);
    }
    if (with_stats)
        write_to_standard_output("the figures", pd::json_text(all) + '\n');
    return 0;
}

int render_program(const Request& request, const pd::HeadlessOptions& options)
{
    const std::string output = request.output.value_or(request.program + ".png");
    // Standard output is no path to check; a file that is really named - can still be given as
    // ./-.
    if (output != standard_output_name)
        check_png_file(output);
    nlohmann::ordered_json one;
    const int code = render_one(request.program, output, options, request.stats ? &one : nullptr);
    // After a failed run the figures were not filled in, so the code is tested before they go out.
    if (code == 0 && request.stats)
        write_to_standard_output("the figures", pd::json_text(one) + '\n');
    return code;
}

// Whether the line is a view's: it names one (--view, --region, --preset), or
// it names no program and gives an option that only views take
// (--param 3.4:4 ... with --region forgotten), which the views then explain.
bool is_view_line(int argc, char** argv, std::span<const pd::options::OptionName> program_options)
{
    if (pd::is_view_command(argc, argv))
        return true;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A program's name keeps the line with ProgramCommand, whose parse then explains a view option
    // beside it. Any argument counts, an option's value included.
    for (const auto& arg : args)
        if (find_variant(arg) != nullptr)
            return false;
    // Judged by the first option the program command does not know: "--param 3.4:4" goes to the
    // views, while an option known to neither kind goes back to ProgramCommand::parse to be
    // refused.
    const auto unknown = pd::options::first_unknown_option(args, program_options);
    if (!unknown)
        return false;
    const auto view_names = pd::view_command_options().names;
    return std::any_of(view_names.begin(), view_names.end(),
                       [&](const pd::options::OptionName& o) { return o.name == *unknown; });
}

// Takes one of three ways: help, a view, or a program's picture. The order matters, as help has to
// win on a view's line too, and a view's options would be refused by ProgramCommand::parse.
int run(int argc, char** argv)
{
    // Built even for help and views, since the help text and the list of program options are read
    // from its app.
    ProgramCommand command;
    if (asks_for_help(argc, argv)) {
        write_to_standard_output("the help", command.help());
        return 0;
    }
    const auto program_options = pd::options::option_names(command.app);
    if (is_view_line(argc, argv, program_options))
        return pd::run_view_command(argc, argv, program_options);
    const Request request = command.parse(argc, argv);
    std::string refused;
    // The kernel is settled before any drawing starts; when none comes back, refused holds the
    // reason for the message.
    const pd::lanes::Kernel* kernel = pd::kernel_choice::chosen_kernel(request.kernel, refused);
    if (kernel == nullptr)
        fail(refused);
    const pd::HeadlessOptions options{request.key_at_poll, kernel};
    return request.all_dir ? render_all(*request.all_dir, options, request.stats) : render_program(request, options);
}

}  // namespace

int main(int argc, char** argv)
{
    // Comes first because opening a file takes the lowest free descriptor: if the tool were
    // started with standard output closed, a picture file could otherwise become descriptor 1 and
    // receive the figures as well.
    pd::occupy_standard_descriptors();
    // Every bad request has ended the run already; what is left to fail is
    // writing the outputs.
    try {
        return run(argc, argv);
    } catch (const pd::sweep_render::OutputFailure& e) {
        fail(e.what());
    } catch (const pd::PngError& e) {
        fail(e.what());
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it has to be caught before it to get its own
        // wording.
        fail("out of memory");
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("an unexpected failure");
    }
}
