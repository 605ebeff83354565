// period-explorer: the period diagrams of the six programs as regions to
// zoom into, computed exactly, with the pixels where hardware floating
// point would draw them otherwise.

#include "explorer/bindings.h"
#include "explorer/engine.h"
#include "explorer/files.h"
#include "explorer/region.h"
#include "explorer/desktop/window.h"
#include "platform/output_folder.h"
#include "text/printable.h"
#include "command_line/option_check.h"
#include "views/region_text.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <system_error>

namespace {

using namespace pd;
using namespace pd::explorer;

std::optional<Size> parse_size(const std::string& text)
{
    const auto size = pd::read_size_text(text);
    if (!size || size->first < 1 || size->second < 1 || size->first > max_diagram_side || size->second > max_diagram_side)
        return std::nullopt;
    return Size {size->first, size->second};
}

int fail(const std::string& line)
{
    std::fputs(pd::message_line("period-explorer", line).c_str(), stderr);
    return 2;
}

void print_line(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app {"Zooms into the period diagrams of the six programs, computed exactly in Real48.",
                  "period-explorer"};
    std::string start = "logwide";
    std::string size_text;
    std::string save_dir = ".";
    int threads = 0;
    app.add_option("start", start, "a preset (logwide, logzoom, quadwide, quadzoom, logfine8, logfine16) "
                                   "or a view file (.json)");
    app.add_option("--size", size_text, "the diagram's size in pixels, WxH (default: the largest whole multiple "
                                        "of 640x480 that fits the desktop)");
    app.add_option("--save-dir", save_dir, "where s saves (default: the current folder)");
    app.add_option("--threads", threads, "worker threads for rendering (default: all cores)")->check(CLI::Range(1, 1024));
    app.set_version_flag("--version", "period-explorer " PD_VERSION);
    app.footer(std::string("Keys and mouse:\n") + key_help());
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto known = pd::options::option_names(app);
    if (const auto unknown = pd::options::first_unknown_option(args, known))
        return fail(pd::options::unknown_option_line(*unknown, known));
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }

    WindowOptions options;
    std::string home_name;
    if (!size_text.empty()) {
        options.diagram_size = parse_size(size_text);
        if (!options.diagram_size)
            return fail("--size wants WxH with each side 1.." + std::to_string(max_diagram_side) + ", not '" +
                        pd::printable_excerpt(size_text, pd::argument_excerpt) + "'");
    }
    if (const pd::Checked<void> folder = pd::prepare_output_folder(save_dir); !folder.ok())
        return fail("--save-dir: " + folder.error);
    std::error_code error;  // a name the system refuses (too long, say) is no file

    Region region;
    std::optional<std::size_t> preset;
    if (const auto index = preset_index(start)) {
        preset = index;
        region = presets()[*index].region;
        home_name = start;
    } else if (!std::filesystem::exists(start, error)) {
        std::string names;
        for (const Preset& p : presets())
            names += (names.empty() ? "" : ", ") + std::string(p.name);
        return fail(pd::printable_excerpt(start, pd::path_excerpt) + " is neither a preset (" + names + ") nor a view file");
    } else {
        std::string problem;
        const auto view = read_view_region(start, &problem);
        if (!view)
            return fail(problem);
        region = view->region;
        home_name = pd::printable_excerpt(std::filesystem::path(start).filename().string(), pd::path_excerpt);
        if (!view->exact)
            home_name += " (its region)";
        if (!options.diagram_size && view->exact) {
            options.diagram_size = view->size;
            options.size_source = home_name + "'s size";
        }
        // A preset's own picture is exact only at a whole scale.
        options.whole_multiple = !view->exact;
    }

    const Size first_size = options.diagram_size.value_or(Size {640, 480});
    if (const auto problem = resolution_problem(region, first_size))
        return fail(pd::printable_excerpt(start, pd::path_excerpt) + ": " + *problem);

    return run_explorer_window(options, [&](std::function<void()> wake) {
        SessionServices services;
        services.pictures = make_worker_service(threads, wake);
        services.exports = make_worker_service(threads, std::move(wake));
        services.save = saver_into(save_dir);
        services.bookmark = bookmarker_into(save_dir);
        services.log = print_line;
        return std::make_unique<Session>(Navigator(region, preset, first_size), home_name, std::move(services));
    });
}
