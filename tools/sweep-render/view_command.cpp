#include "tools/sweep-render/view_command.h"

#include "platform/output_file.h"
#include "platform/png_encode.h"
#include "text/printable.h"
#include "tools/kernel-choice/kernel_choice.h"
#include "tools/sweep-render/json_text.h"
#include "real48/parse.h"
#include "sweep/format.h"
#include "views/orbit_table.h"
#include "views/region_text.h"
#include "views/render.h"
#include "views/view_file.h"

#include <CLI/CLI.hpp>
#include <tbb/info.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pd {

namespace {

constexpr int failure_code = 2;

struct Failure {
    std::string line;
};

[[noreturn]] void fail(std::string line) { throw Failure {std::move(line)}; }

// A command-line value as a message quotes it.
std::string shown(const std::string& value) { return printable_excerpt(value, argument_excerpt); }

// "A:B" into its two texts; either may start with a minus sign.
std::pair<std::string, std::string> split_range(const std::string& option, const std::string& text)
{
    const auto range = split_range_text(text);
    if (!range)
        fail("--" + option + " " + shown(text) + ": expected LOW:HIGH, like -5:7.8");
    return {std::string(range->first), std::string(range->second)};
}

std::pair<int, int> parse_size(const std::string& text)
{
    const auto size = read_size_text(text);
    if (!size)
        fail("--size " + shown(text) + ": expected WIDTHxHEIGHT, like 1920x1080");
    return *size;
}

std::optional<std::uint8_t> parse_divergence(const std::string& text)
{
    if (text == "off")
        return std::nullopt;
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos || std::stoi(text) > 15)
        fail("--divergence " + shown(text) + ": expected a colour 0..15 or off");
    return static_cast<std::uint8_t>(std::stoi(text));
}

void write_file(const std::string& path, std::span<const std::uint8_t> bytes)
{
    try {
        write_output_file(path, bytes);
    } catch (const OutputFileError& e) {
        fail("cannot write " + printable_excerpt(path, path_excerpt) + ": " + e.what());
    }
}

void check_file(const std::string& path)
{
    try {
        check_output_file(path);
    } catch (const OutputFileError& e) {
        fail("cannot write " + printable_excerpt(path, path_excerpt) + ": " + e.what());
    }
}

// A bar on standard error while a render takes longer than half a second,
// when standard error is a terminal; gone again when the render ends.
class ProgressBar {
public:
    ProgressBar(const std::atomic<std::uint64_t>& done, std::uint64_t total) : m_done(done), m_total(total)
    {
        if (::isatty(STDERR_FILENO) == 1 && total > 0)
            m_thread = std::thread([this] { show(); });
    }
    ~ProgressBar()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void show()
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return m_finished; }))
            return;
        constexpr int width = 40;
        while (!m_finished) {
            const auto done = std::min(m_done.load(std::memory_order_relaxed), m_total);
            const int filled = static_cast<int>(done * width / m_total);
            std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                         std::string(static_cast<std::size_t>(width - filled), ' ').c_str(),
                         static_cast<int>(done * 100 / m_total));
            std::fflush(stderr);
            m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_finished; });
        }
        std::fprintf(stderr, "\r%*s\r", width + 8, "");
        std::fflush(stderr);
    }

    const std::atomic<std::uint64_t>& m_done;
    const std::uint64_t m_total;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    std::thread m_thread;
};

// --param -5:7.8 would read as an unknown option -5:7.8; glued to its
// option it is a value.
std::vector<std::string> glue_negative_values(int argc, char** argv, std::initializer_list<std::string_view> options)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> glued;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool takes_range = std::find(options.begin(), options.end(), args[i]) != options.end();
        if (takes_range && i + 1 < args.size() && args[i + 1].starts_with('-')) {
            glued.push_back(args[i] + "=" + args[i + 1]);
            ++i;
        } else {
            glued.push_back(args[i]);
        }
    }
    return glued;
}

double milliseconds_since(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

// The orbit table of the grid point whose pixel holds the place PARAM:START.
int print_orbit(const View& view, const std::string& at, bool json)
{
    const auto [param_text, start_text] = split_range("at", at);
    const ParsedReal48 param = parse_real48(param_text);
    if (!param.ok())
        fail("--at " + printable_excerpt(at, argument_excerpt) + ": param: " + param.error);
    const ParsedReal48 start = parse_real48(start_text);
    if (!start.ok())
        fail("--at " + printable_excerpt(at, argument_excerpt) + ": start: " + start.error);
    const auto grid = plan_view(view);
    if (!grid.ok())
        fail(grid.error);
    const auto place = pixel_of_place(view, param.value, start.value);
    const auto point = place ? grid_point_at_pixel(view, *grid.value, place->x, place->y) : std::nullopt;
    if (!point)
        fail("--at " + printable_excerpt(at, argument_excerpt) + ": no grid point of the view is drawn there");
    const OrbitTable table = orbit_table(view, *grid.value, *point);
    std::string text;
    if (json) {
        nlohmann::ordered_json j;
        j["param"] = to_words_string(table.param);
        j["start"] = to_words_string(table.start);
        nlohmann::ordered_json entries = nlohmann::ordered_json::array();
        for (const OrbitEntry& e : table.orbit) {
            nlohmann::ordered_json entry;
            entry["k"] = e.k;
            if (e.real48) {
                entry["real48"] = to_words_string(*e.real48);
                entry["real48_text"] = std::string(format_real48(*e.real48, 17).view());
            } else {
                entry["real48"] = nullptr;
                entry["real48_text"] = "overflowed";
            }
            entry["double"] = double_text(e.binary64);
            entries.push_back(entry);
        }
        j["orbit"] = entries;
        j["first_disagreement"] = table.first_disagreement ? nlohmann::ordered_json(*table.first_disagreement) : nullptr;
        text = json_text(j) + "\n";
    } else {
        text = orbit_table_text(table);
    }
    try {
        write_all(STDOUT_FILENO, text);
    } catch (const OutputFileError& e) {
        fail(std::string("cannot write the orbit to standard output: ") + e.what());
    }
    return 0;
}

// Runs the view command, or with `shape` only describes its options there.
int run(int argc, char** argv, std::span<const options::OptionName> program_options,
        ViewCommandOptions* shape = nullptr)
{
    CLI::App app {"Draws a view: a preset, a region of either map, or a view file, at any size."};
    std::string view_file, region_map, preset, param, start, size, divergence = "14", save_view, output;
    int iterations = 8;
    int threads = 0;
    bool stats = false;
    auto* view_option = app.add_option("--view", view_file, "a view file (JSON) to draw, - for standard input");
    auto* region_option = app.add_option("--region", region_map, "logistic or quadratic: draw a region of that map")
                              ->check(CLI::IsMember({"logistic", "quadratic"}));
    auto* preset_option = app.add_option("--preset", preset, "a program's picture as a view");
    auto* param_option = app.add_option("--param", param, "the region's param range A:B");
    auto* start_option = app.add_option("--start", start, "the region's start range C:D");
    auto* size_option = app.add_option("--size", size, "the picture's WIDTHxHEIGHT, each 1..16384");
    auto* iterations_option = app.add_option("--iterations", iterations, "map steps per orbit, 2..20 (default 8)");
    auto* divergence_option =
        app.add_option("--divergence", divergence, "colour of the divergence marks 0..15, or off (default 14)");
    app.add_option("--save-view", save_view, "write the view as a view file");
    app.add_option("-o,--output", output, "the PNG file to write");
    app.add_option("--threads", threads, "worker threads (default: every core)")->check(CLI::Range(1, 1024));
    app.add_flag("--stats", stats, "print the figures of the render as one JSON object");
    bool orbit = false;
    bool json = false;
    std::string at;
    auto* orbit_option = app.add_flag("--orbit", orbit,
                                      "print the orbit of one grid point in Real48 beside double, instead of a picture");
    auto* at_option = app.add_option("--at", at, "with --orbit: the place PARAM:START whose pixel's grid point it is");
    auto* json_option = app.add_flag("--json", json, "with --orbit: the table as one JSON object");
    orbit_option->needs(at_option);
    at_option->needs(orbit_option);
    json_option->needs(orbit_option);
    std::string overflow = "stop";
    app.add_option("--overflow", overflow,
                   "an orbit that leaves the range of Real48: stop there (the default, as the programs do) or mark "
                   "its pixel in colour 16 and go on")
        ->check(CLI::IsMember({"stop", "mark"}));
    std::string kernel;
    auto* kernel_option = app.add_option("--kernel", kernel,
                                         "the SIMD lanes to compute orbits in: avx512, avx2_fma, avx2, scalar_fma or scalar (default: "
                                         "$PD_KERNEL, else the fastest this CPU has)");
    view_option->excludes(region_option, preset_option);
    region_option->excludes(preset_option);
    for (auto* o : {param_option, start_option, iterations_option, divergence_option})
        o->needs(region_option);
    size_option->excludes(preset_option);

    if (shape != nullptr) {
        CLI::Formatter formatter;
        auto listed = options::named_options(app);  // --help is listed once, with the programs' options
        std::erase_if(listed, [](const CLI::Option* o) { return o->check_lname("help"); });
        shape->help = formatter.make_group("Options of views", false, listed);
        shape->names = options::option_names(app);
        return 0;
    }

    std::vector<std::string> args = glue_negative_values(argc, argv, {"--param", "--start", "--at"});
    const auto names = options::option_names(app);
    if (const auto unknown = options::first_unknown_option(args, names)) {
        for (const auto& program_option : program_options)
            if (program_option.name == *unknown)
                fail(*unknown + " belongs to a program's picture (sweep-render PROGRAM " + *unknown
                     + " ...), not to views; see --help");
        std::vector<options::OptionName> all = names;
        all.insert(all.end(), program_options.begin(), program_options.end());
        fail(options::unknown_option_line(*unknown, all));
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        fail(e.what());
    }

    /*------------------------------------------------------------------------
    | The view.
    *------------------------------------------------------------------------*/
    View view;
    std::optional<ViewReading> reading;
    std::string name;
    if (!view_file.empty()) {
        auto v = view_file == "-" ? read_view_input(STDIN_FILENO, "standard input") : read_view_file(view_file);
        if (!v.ok())
            fail(v.error);
        view = *v.value;
        name = view_file;
        if (!size.empty()) {
            const auto [w, h] = parse_size(size);
            auto resized = resized_view(view, w, h);
            if (!resized.ok())
                fail("--size " + shown(size) + ": " + resized.error);
            view = *resized.value;
        }
    } else if (!preset.empty()) {
        const auto v = find_preset(preset);
        if (!v)
            fail("unknown preset '" + shown(preset) + "' (one of logwide, logzoom, quadwide, quadzoom, logfine8, logfine16)");
        view = *v;
        name = preset;
    } else {
        if (param.empty() || start.empty() || size.empty())
            fail("--region needs --param A:B, --start C:D and --size WxH");
        const auto [a, b] = split_range("param", param);
        const auto [c, d] = split_range("start", start);
        const auto [w, h] = parse_size(size);
        RegionText r {region_map == "logistic" ? MapKind::logistic : MapKind::quadratic, a, b, c, d, iterations,
                      parse_divergence(divergence)};
        auto v = region_view(r, {w, h});
        if (!v.ok())
            fail(v.error);
        view = *v.value;
        reading = ViewReading {{a, b}, {c, d}};
        name = region_map;
    }
    if (orbit)
        return print_orbit(view, at, json);
    if (!output.empty())
        check_file(output);
    if (!save_view.empty()) {
        check_file(save_view);
        const std::string text = view_to_json(view, reading.value_or(reading_of(view))).dump(2) + "\n";
        write_file(save_view, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    if (output.empty()) {
        if (save_view.empty())
            fail("give -o FILE.png to draw the view" + std::string(view_file.empty() ? " or --save-view FILE.json" : ""));
        return 0;
    }

    /*------------------------------------------------------------------------
    | The render and the picture.
    *------------------------------------------------------------------------*/
    const auto grid = plan_view(view);
    if (!grid.ok())
        fail(grid.error);
    const auto began = std::chrono::steady_clock::now();
    Canvas canvas(view.width, view.height);
    std::atomic<std::uint64_t> done {0};
    RenderControl control;
    control.threads = threads;
    control.columns_done = &done;
    std::string refused;
    control.kernel = kernel_choice::chosen_kernel(
        kernel_option->count() > 0 ? std::optional<std::string>(kernel) : std::nullopt, refused);
    if (control.kernel == nullptr)
        fail(refused);
    control.overflow = overflow == "mark" ? OverflowHandling::mark : OverflowHandling::stop;
    RenderOutcome outcome;
    {
        ProgressBar bar(done, grid.value->params.size());
        outcome = render_view(view, *grid.value, canvas, control);
    }
    const double render_ms = milliseconds_since(began);
    if (!outcome.ok())
        fail(outcome.error);

    const auto encoding_began = std::chrono::steady_clock::now();
    PngEncoding encoding;
    encoding.threads = threads;
    const std::vector<std::uint8_t> png = encode_png(canvas, encoding);
    write_file(output, png);
    const double png_ms = milliseconds_since(encoding_began);

    if (stats) {
        std::array<std::uint64_t, overflow_colour + 1> by_colour {};
        for (const std::uint8_t p : canvas.pixels())
            ++by_colour[p];
        nlohmann::ordered_json j;
        j["view"] = name;
        j["width"] = view.width;
        j["height"] = view.height;
        j["columns"] = outcome.columns;
        j["rows"] = outcome.rows;
        j["threads"] = outcome.threads;
        j["kernel"] = outcome.kernel;
        nlohmann::ordered_json colours = nlohmann::ordered_json::object();
        for (std::size_t c = 0; c < by_colour.size(); ++c)
            if (by_colour[c] != 0)
                colours[std::to_string(c)] = by_colour[c];
        j["pixels_by_colour"] = colours;
        if (control.overflow == OverflowHandling::mark)
            j["overflowed_orbits"] = outcome.overflowed_orbits;
        j["render_ms"] = render_ms;
        j["png_ms"] = png_ms;
        j["png_bytes"] = png.size();
        try {
            // A file name need not be UTF-8; JSON must be (json_text replaces such bytes).
            write_all(STDOUT_FILENO, json_text(j) + '\n');
        } catch (const OutputFileError& e) {
            fail(std::string("cannot write the figures to standard output: ") + e.what());
        }
    }
    return 0;
}

}  // namespace

bool is_view_command(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        for (const std::string_view option : {"--view", "--region", "--preset"})
            if (a == option || (a.starts_with(option) && a.size() > option.size() && a[option.size()] == '='))
                return true;
    }
    return false;
}

ViewCommandOptions view_command_options()
{
    ViewCommandOptions shape;
    run(0, nullptr, {}, &shape);
    return shape;
}

int run_view_command(int argc, char** argv, std::span<const options::OptionName> program_options)
{
    try {
        return run(argc, argv, program_options);
    } catch (const Failure& f) {
        std::cerr << message_line("sweep-render", f.line);
        return failure_code;
    } catch (const std::exception& e) {
        std::cerr << message_line("sweep-render", e.what());
        return failure_code;
    }
}

}  // namespace pd
