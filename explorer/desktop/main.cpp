// period-explorer: the period diagrams of the six programs as regions to
// zoom into, computed exactly, with the pixels where hardware floating
// point would draw them otherwise.

#include "explorer/bindings.h"
#include "sweep/variants.h"
#include "explorer/engine.h"
#include "explorer/files.h"
#include "explorer/region.h"
#include "explorer/desktop/window.h"
#include "platform/output_folder.h"
#include "text/printable.h"
#include "command_line/option_check.h"
#include "views/region_text.h"

#include <CLI/CLI.hpp>

#include <tbb/info.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace pd;
using namespace pd::explorer;

// Takes text such as "1920x1080" to Size{1920, 1080}. Nothing comes back for text that
// read_size_text refuses or for a side outside 1..max_diagram_side, so "0x480" fails as surely as
// "big" does, and the caller needs one message for both.
std::optional<Size> parse_size(const std::string& text)
{
    const auto size = pd::read_size_text(text);
    if (!size || size->first < 1 || size->second < 1 || size->first > max_diagram_side
        || size->second > max_diagram_side)
        return std::nullopt;
    return Size{size->first, size->second};
}

// Writes one line to standard error and returns 2, so that a caller can report and leave with a
// single `return fail(...)`. run and main hand that 2 on as the exit status.
int fail(const std::string& line)
{
    std::fputs(pd::message_line("period-explorer", line).c_str(), stderr);
    return 2;
}

// The session's log goes through here. The flush makes each line appear at once even where
// standard output is a pipe or a file, which the C library would otherwise buffer in blocks while
// the window stays open.
void print_line(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The start's region when it is neither a preset nor "-" nor a file: the
// line that says so, with the preset it most likely stands for.
std::string not_found_line(const std::string& start)
{
    // nearest_option is made for option names; here it gets the preset names in that form, so a
    // mistyped preset gets the same kind of suggestion as a mistyped option.
    std::vector<pd::options::OptionName> names;
    std::string listed;
    for (const Preset& p : presets()) {
        names.push_back({std::string(p.name), false});
        listed += (listed.empty() ? "" : ", ") + std::string(p.name);
    }
    // The argument is quoted as a printable excerpt, since it can hold control characters or be
    // very long.
    std::string line
        = pd::printable_excerpt(start, pd::path_excerpt) + ": no such file, and no preset (" + listed + ")";
    if (const auto near = pd::options::nearest_option(start, names))
        line += "; did you mean " + *near + "?";
    return line;
}

// Works in stages whose order matters: declare the options, answer --help, repair and check the
// raw arguments, let CLI11 parse, check each value, settle the region, and only then open the
// window. Every refusal thus comes before a window or a worker exists. Returns 2 for a bad
// request, otherwise what CLI11's exit or the window's run gives.
int run(int argc, char** argv)
{
    CLI::App app{"Zooms into the period diagrams of the six programs, computed exactly in Real48.", "period-explorer"};
    // Keeps this value when no START is given. Whether one was given is asked of
    // start_option->count(), because the text alone cannot tell a typed "logwide" from the
    // default.
    std::string start = "logwide";
    // Numbers and ranges are taken as text, so that the checks below can word their own messages
    // and quote what was typed.
    std::string size_text, threads_text, region_map, param, range_start, iterations_text, divergence_text;
    std::string save_dir = ".";
    auto* start_option = app.add_option("start", start,
                                        "a preset (" + std::string(pd::variants::names())
                                            + "), a view file (.json), or - for a view file on "
                                              "standard input (default: logwide)")
                             ->type_name("START");
    app.add_option("--size", size_text,
                   "the diagram's size in pixels (default: the largest that fits the desktop "
                   "beside the axes and above the status area; for a view file of a preset's "
                   "own picture, the largest whole multiple of 640x480 that fits)")
        ->type_name("WxH");
    auto* region_option = app.add_option("--region", region_map,
                                         "logistic or quadratic: start on a region of that "
                                         "map, as sweep-render draws it")
                              ->type_name("MAP");
    auto* param_option = app.add_option("--param", param, "with --region: its param range A:B")->type_name("A:B");
    auto* range_start_option
        = app.add_option("--start", range_start, "with --region: its start range C:D")->type_name("C:D");
    auto* iterations_option = app.add_option("--iterations", iterations_text,
                                             "with --region: map steps per orbit, "
                                             "2..20 (default 8)")
                                  ->type_name("N");
    auto* divergence_option = app.add_option("--divergence", divergence_text,
                                             "with --region: colour of the "
                                             "divergence marks 0..15, or off "
                                             "(default 14)")
                                  ->type_name("COLOUR");
    app.add_option("--save-dir", save_dir, "where s saves (default: the current folder)")->type_name("DIR");
    auto* threads_option = app.add_option("--threads", threads_text,
                                          "worker threads for rendering, 1..1024 "
                                          "(default: all cores; at most as many as can "
                                          "run at once)")
                               ->type_name("N");
    app.set_help_flag("-h,--help", "show this help and exit");
    app.set_version_flag("--version", "period-explorer " PD_VERSION, "print the version and exit");
    std::vector<std::string> args(argv + 1, argv + argc);
    // Answered before any check or parse, so --help works beside arguments that would be refused.
    // The flag is still registered with CLI11 above, which keeps it among the app's options.
    if (std::find(args.begin(), args.end(), "--help") != args.end()
        || std::find(args.begin(), args.end(), "-h") != args.end()) {
        std::string help
            = std::string("Zooms into the period diagrams of the six programs, computed exactly in Real48.\n\n")
            + "Usage: period-explorer [START] [--size WxH] [--save-dir DIR] [--threads N]\n"
            + "  or:  period-explorer --region logistic|quadratic --param A:B --start C:D [--iterations N]\n"
            + "                       [--divergence COLOUR|off] [--size WxH] [--save-dir DIR] [--threads N]\n\n"
            + "START is a preset (" + std::string(pd::variants::names()) + "), a view\n"
            + "file (.json) or - for a view file on standard input; logwide when none is given.\n\n" + "Examples:\n"
            + "  period-explorer logfine16 --size 1920x1080\n"
            + "  period-explorer --region quadratic --param=-2:0.25 --start=-2:2 --iterations 16\n\n"
            + pd::options::options_help("Options", pd::options::named_options(app)) + "\nKeys and mouse:\n"
            + key_help();
        if (!help.ends_with('\n'))
            help += '\n';
        std::fputs(help.c_str(), stdout);
        return 0;
    }
    // --param -5:7.8 would read as an option; glued to its option it is a value.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if ((args[i] == "--param" || args[i] == "--start") && args[i + 1].starts_with('-') && args[i + 1] != "-") {
            // {"--param", "-5:7.8"} becomes {"--param=-5:7.8"}. The second element is erased, and
            // the loop reads args.size() anew each time, so the shorter vector is not overrun. A
            // lone "-" is left as it is.
            args[i] += "=" + args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    // These checks need the glued arguments: before the loop above, "-5:7.8" would stand alone and
    // look like an unknown option.
    const auto known = pd::options::option_names(app);
    if (const auto unknown = pd::options::first_unknown_option(args, known))
        return fail(pd::options::unknown_option_line(*unknown, known));
    if (const auto misused = pd::options::misused_option_line(args, app))
        return fail(*misused);
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    try {
        // CLI::Success derives from CLI::ParseError, so its handler has to come first; the other
        // way round, --version would be reported as an error.
        app.parse(args);
    } catch (const CLI::Success& e) {  // --version
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return fail(pd::options::parse_error_line(e));
    }

    WindowOptions options;
    std::string home_name;
    if (!size_text.empty()) {
        // Stays empty without --size, which leaves the choice to a view file's own size or,
        // failing that, to the window's fit to the desktop.
        options.diagram_size = parse_size(size_text);
        if (!options.diagram_size)
            return fail("--size wants WxH with each side 1.." + std::to_string(max_diagram_side) + ", not '"
                        + pd::printable_excerpt(size_text, pd::argument_excerpt) + "'");
    }
    // 0 stands for "no --threads given" and is passed to both worker services as it is; a typed 0
    // is refused below, so the two cannot be confused.
    int threads = 0;
    if (threads_option->count() > 0) {
        const auto n = pd::options::read_whole_number(threads_text, 1, 1024);
        if (!n)
            return fail("--threads '" + pd::printable_excerpt(threads_text, pd::argument_excerpt)
                        + "': expected a whole number from 1 to 1024");
        threads = static_cast<int>(*n);
        // Too many threads is not an error: with 8 available, --threads 64 prints a note and goes
        // on with 8.
        if (const int available = tbb::info::default_concurrency(); threads > available) {
            std::fputs(pd::message_line("period-explorer",
                                        "--threads " + threads_text + ": this process can run "
                                            + std::to_string(available)
                                            + " at once, so it "
                                              "renders on "
                                            + std::to_string(available))
                           .c_str(),
                       stderr);
            threads = available;
        }
    }
    // Done before the region is read and the window opened, so an unusable folder shows up now and
    // not at the first save.
    if (const pd::Checked<void> folder = pd::prepare_output_folder(save_dir); !folder.ok())
        return fail("--save-dir: " + folder.error);

    Region region;
    std::optional<std::size_t> preset;
    const bool by_region = region_option->count() > 0;
    // These four describe a region of their own and would have no effect on a preset or a view
    // file, so they are refused there instead of being ignored.
    for (const CLI::Option* o : {param_option, range_start_option, iterations_option, divergence_option})
        if (o->count() > 0 && !by_region)
            return fail(o->get_name() + " goes with --region logistic|quadratic (see --help)");
    if (by_region) {
        if (start_option->count() > 0)
            return fail("--region starts on its own region; give no START with it");
        if (region_map != "logistic" && region_map != "quadratic")
            return fail("--region '" + pd::printable_excerpt(region_map, pd::argument_excerpt)
                        + "': expected logistic or quadratic");
        const auto p = pd::split_range_text(param);
        const auto s = pd::split_range_text(range_start);
        // Tested before p and s, so that a missing option gets the line naming both options, and
        // only text that was given but cannot be split gets the LOW:HIGH line.
        if (param.empty() || range_start.empty())
            return fail("--region needs --param A:B and --start C:D");
        if (!p)
            return fail("--param '" + pd::printable_excerpt(param, pd::argument_excerpt)
                        + "': expected LOW:HIGH, like -5:7.8");
        if (!s)
            return fail("--start '" + pd::printable_excerpt(range_start, pd::argument_excerpt)
                        + "': expected LOW:HIGH, like -1:2");
        // The ends stay text, as typed: "-5:7.8" gives "-5" and "7.8", and region_view does the
        // reading. The 8 and the 14 are the defaults that the help names for --iterations and
        // --divergence; the options below overwrite them.
        pd::RegionText text{region_map == "logistic" ? pd::MapKind::logistic : pd::MapKind::quadratic,
                            std::string(p->first),
                            std::string(p->second),
                            std::string(s->first),
                            std::string(s->second),
                            8,
                            14};
        if (iterations_option->count() > 0) {
            const auto n = pd::options::read_whole_number(iterations_text, 0, 1'000'000);
            if (!n)
                return fail("--iterations '" + pd::printable_excerpt(iterations_text, pd::argument_excerpt)
                            + "': expected a whole number from 2 to 20");
            text.iterations = static_cast<int>(*n);
        }
        // "off" has to be looked for first, since the number reader below takes only 0..15. An
        // empty divergence_colour means no marks.
        if (divergence_option->count() > 0 && divergence_text == "off") {
            text.divergence_colour = std::nullopt;
        } else if (divergence_option->count() > 0) {
            const auto c = pd::options::read_whole_number(divergence_text, 0, 15);
            if (!c)
                return fail("--divergence '" + pd::printable_excerpt(divergence_text, pd::argument_excerpt)
                            + "': expected a colour 0..15 or off");
            text.divergence_colour = static_cast<std::uint8_t>(*c);
        }
        // Only the region is kept from this view. The size passed is the one asked for or 640x480,
        // and the window may still settle on another.
        const auto view = pd::region_view(text, options.diagram_size.value_or(Size{640, 480}));
        if (!view.ok())
            return fail(view.error);
        region = *pd::region_of(*view.value);
        home_name = "the " + region_map + " region";
    } else if (const auto index = preset_index(start)) {
        preset = index;
        region = presets()[*index].region;
        home_name = start;
    } else {
        std::error_code error;  // a name the system refuses (too long, say) is no file
        // "-" skips the test because standard input has no path. The error_code overload returns
        // false where the other would throw, so a name the system refuses ends in the same line as
        // a missing file.
        if (start != "-" && !std::filesystem::exists(start, error))
            return fail(not_found_line(start));
        std::string problem;
        const auto view = read_view_region(start, &problem);
        if (!view)
            return fail(problem);
        region = view->region;
        home_name = start == "-"
            ? std::string("standard input")
            : pd::printable_excerpt(std::filesystem::path(start).filename().string(), pd::path_excerpt);
        if (!view->exact)
            home_name += " (its region)";
        // A --size on the command line wins over the size in the view file. size_source names the
        // origin for the line printed when the desktop is too small for it, such as "a.json's
        // size".
        if (!options.diagram_size && view->exact) {
            options.diagram_size = view->size;
            options.size_source = home_name + "'s size";
        }
        // A preset's own picture is exact only at a whole scale.
        options.whole_multiple = !view->exact;
    }

    // A provisional size: the real one is known only once the window is open, and the window's
    // layout then resizes the session. It is enough to refuse a region with a resolution problem
    // before anything is shown.
    const Size first_size = options.diagram_size.value_or(Size{640, 480});
    if (const auto problem = resolution_problem(region, first_size))
        return fail(pd::printable_excerpt(start, pd::path_excerpt) + ": " + *problem);

    // Runs only once the window is open, so without a display no worker service is made. Capturing
    // by reference works because run_explorer_window returns before the locals of run go out of
    // scope.
    return run_explorer_window(options, [&](std::function<void()> wake) {
        SessionServices services;
        // Copied here and moved in the next line; moving it first would leave the second service
        // with an emptied function. Exports have a service of their own, apart from the one that
        // draws the pictures.
        services.pictures = make_worker_service(threads, wake);
        services.exports = make_worker_service(threads, std::move(wake));
        services.save = saver_into(save_dir);
        services.bookmark = bookmarker_into(save_dir);
        services.log = print_line;
        return std::make_unique<Session>(Navigator(region, preset, first_size), home_name, std::move(services));
    });
}

}  // namespace

// std::bad_alloc derives from std::exception, so it is caught first to get its own wording.
// Whatever escapes run ends in status 2, like a bad request.
int main(int argc, char** argv)
{
    // Bad requests and unreadable files end the run with their own lines;
    // what may still escape is running out of memory or a failing library.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    } catch (...) {
        return fail("an unexpected failure");
    }
}
