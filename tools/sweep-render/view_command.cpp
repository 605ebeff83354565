/*
 * Turns a command line into one View, then prints an orbit of it, saves it, or renders it and
 * writes the picture, the extra outputs and the figures. ViewOptions has CLI11 fill its members
 * with texts, check_combinations refuses options that do not go together, and run() reads the
 * texts into values as it needs them. A refusal goes through fail, which does not return, so the
 * code after a check may use the value it checked. Output names are compared and checked before
 * the first file is written. With a `shape`, run() only describes the options.
 */
#include "tools/sweep-render/view_command.h"
#include "sweep/variants.h"

#include "platform/output_file.h"
#include "platform/png_encode.h"
#include "text/printable.h"
#include "command_line/kernel_choice.h"
#include "tools/sweep-render/json_text.h"
#include "tools/sweep-render/outputs.h"
#include "tools/sweep-render/view_outputs.h"
#include "figures/figure.h"
#include "real48/parse.h"
#include "sweep/format.h"
#include "views/orbit_output.h"
#include "views/orbit_table.h"
#include "views/pixel_explanation.h"
#include "views/region_text.h"
#include "views/view_renderer.h"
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

using sweep_render::fail;

// A command-line value as a message quotes it.
std::string shown(const std::string& value)
{
    // An empty value would leave a gap in the message, so it is shown as a pair of quotes.
    return value.empty() ? "''" : printable_excerpt(value, argument_excerpt);
}

// "A:B" into its two texts; either may start with a minus sign.
std::pair<std::string, std::string> split_range(const std::string& option, const std::string& text)
{
    // For -5:7.8 the result is "-5" and "7.8". They stay text here, because a region keeps its
    // bounds as they were typed and print_orbit has its own parser and messages for them. The
    // option's name comes without its dashes, which the message adds.
    const auto range = split_range_text(text);
    if (!range)
        fail("--" + option + " " + shown(text) + ": expected LOW:HIGH, like -5:7.8");
    return {std::string(range->first), std::string(range->second)};
}

// Width first, then height: 1920x1080 gives {1920, 1080}. Callers pass the pair on to resized_view
// or region_view, which can still refuse it with a message of their own.
std::pair<int, int> parse_size(const std::string& text)
{
    const auto size = read_size_text(text);
    if (!size)
        fail("--size " + shown(text) + ": expected WIDTHxHEIGHT, like 1920x1080");
    return *size;
}

std::optional<std::uint8_t> parse_divergence(const std::string& text)
{
    // An empty result means the divergence test is off. That is a valid answer and not a failure;
    // text that is neither off nor a colour ends the run below. So 0 and off stay apart: 0 is a
    // colour, off is none.
    if (text == "off")
        return std::nullopt;
    const auto colour = options::read_whole_number(text, 0, 15);
    if (!colour)
        fail("--divergence " + shown(text) + ": expected a colour 0..15 or off");
    return static_cast<std::uint8_t>(*colour);
}

// --iterations in decimal digits; a number outside 2..20 is the view's to
// refuse, in its words.
int parse_iterations(const std::string& text)
{
    const auto n = options::read_whole_number(text, 0, 1'000'000);
    if (!n)
        fail("--iterations " + shown(text) + ": expected a whole number from " + std::to_string(min_iterations) + " to "
             + std::to_string(max_iterations));
    return static_cast<int>(*n);
}

// --threads in decimal digits, 1..1024; more than this process may run at
// once are cut to that many, with a note, so that the figures say what ran.
int parse_threads(const std::string& text)
{
    const auto n = options::read_whole_number(text, 1, 1024);
    if (!n)
        fail("--threads " + shown(text) + ": expected a whole number from 1 to 1024");
    // With 8 available, --threads 64 prints the note and returns 8, while --threads 4 returns 4
    // silently. The result is at least 1, which leaves 0 free to mean that the option was not
    // given.
    const int available = tbb::info::default_concurrency();
    if (*n > available) {
        sweep_render::note("--threads " + text + ": this process can run " + std::to_string(available)
                           + " at once, so it renders on " + std::to_string(available));
        return available;
    }
    return static_cast<int>(*n);
}

// A bar on standard error while a render takes longer than half a second,
// when standard error is a terminal; gone again when the render ends.
class ProgressBar {
public:
    ProgressBar(const std::atomic<std::uint64_t>& done, std::uint64_t total) : m_done(done), m_total(total)
    {
        // The thread starts in the constructor's body, when the mutex, the condition variable and
        // the flag it uses already exist. A total of 0 starts none, since show() divides by it.
        // Without a thread the destructor has nothing to join.
        if (::isatty(STDERR_FILENO) == 1 && total > 0)
            m_thread = std::thread([this] { show(); });
    }
    ~ProgressBar()
    {
        {
            // The flag changes under the mutex, so show() cannot miss it between testing it and
            // going to sleep. The join must follow: destroying a std::thread that is still
            // joinable ends the program.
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
        // True means the render ended within the half second, so nothing was drawn and there is
        // nothing to erase.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return m_finished; }))
            return;
        constexpr int width = 40;
        // The lock is held while drawing and released inside wait_for, which is when the
        // destructor can set the flag. A finished render wakes the wait at once instead of after
        // the full 100 ms.
        while (!m_finished) {
            // The count is only shown, and no other data is read on the strength of it, so relaxed
            // order is enough. Capping it at the total keeps the blank part, width - filled, from
            // going negative.
            const auto done = std::min(m_done.load(std::memory_order_relaxed), m_total);
            // Multiplied before dividing, as whole numbers would lose the fraction: 300 of 1200
            // columns gives 300 * 40 / 1200 = 10 marks and 25%, where dividing first would give 0.
            const int filled = static_cast<int>(done * width / m_total);
            std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                         std::string(static_cast<std::size_t>(width - filled), ' ').c_str(),
                         static_cast<int>(done * 100 / m_total));
            std::fflush(stderr);
            m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_finished; });
        }
        // The bar takes 47 characters: two brackets, 40 cells, a space, three digits and the
        // percent sign. Width + 8 = 48 blanks cover it, and the last \r leaves the cursor at the
        // start for the next message.
        std::fprintf(stderr, "\r%*s\r", width + 8, "");
        std::fflush(stderr);
    }

    // Held by reference: the counter belongs to the caller and must outlive the bar, whose thread
    // reads it until the destructor has joined it.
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
    // The program's own name, argv[0], is dropped, so argc must be at least 1 here.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> glued;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool takes_range = std::find(options.begin(), options.end(), args[i]) != options.end();
        // {"--param", "-5:7.8", "--size", "640x480"} becomes {"--param=-5:7.8", "--size",
        // "640x480"}. A value without a leading minus stays an argument of its own, and an option
        // that comes last has no value to take.
        if (takes_range && i + 1 < args.size() && args[i + 1].starts_with('-')) {
            glued.push_back(args[i] + "=" + args[i + 1]);
            // The value has gone out with its option, so the loop steps over it.
            ++i;
        } else {
            glued.push_back(args[i]);
        }
    }
    return glued;
}

// The steady clock is used because it never runs backwards, even when the system's time is set
// during a render.
double milliseconds_since(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

// The orbit table of the grid point whose pixel holds the place PARAM:START.
int print_orbit(const View& view, const std::string& at, bool json, bool csv)
{
    const auto [param_text, start_text] = split_range("at", at);
    const ParsedReal48 param = parse_real48(param_text);
    if (!param.ok())
        fail("--at " + printable_excerpt(at, argument_excerpt) + ": param: " + param.error);
    const ParsedReal48 start = parse_real48(start_text);
    if (!start.ok())
        fail("--at " + printable_excerpt(at, argument_excerpt) + ": start: " + start.error);
    // explain_place needs the planned grid of this very view to find the pixel that holds the
    // place, so the plan comes first and its error is reported without --at, whose value is not to
    // blame.
    const auto grid = plan_view(view);
    if (!grid.ok())
        fail(grid.error);
    const Checked<PixelExplanation> found = explain_place(view, *grid.value, param.value, start.value);
    if (!found.ok())
        fail("--at " + printable_excerpt(at, argument_excerpt) + ": " + found.error);
    const PixelExplanation& explanation = *found.value;
    std::string text;
    // check_combinations has already refused --json together with --csv, so the order of these
    // branches decides nothing.
    if (json) {
        text = json_text(pixel_explanation_json(explanation)) + "\n";
    } else if (csv) {
        text = orbit_csv(*explanation.real48);
    } else {
        // The orbit table, then why double's own picture has its colour there.
        text = orbit_table_text(*explanation.real48) + "\n";
        for (const TextLine& line : pixel_explanation_lines(explanation))
            text += line.text + "\n";
    }
    sweep_render::write_output(std::string(sweep_render::standard_output_name), text, "the orbit");
    return 0;
}

// Runs the view command, or with `shape` only describes its options there.

// The options of views, in the order --help lists them. The texts they take
// are read and checked by run() itself, in the tool's own words.
struct ViewOptions {
    CLI::App app{"Draws a view: a preset, a region of either map, or a view file, at any size."};
    // CLI11 keeps references to these strings and to the flags below, and parsing writes straight
    // into them. They must therefore stay where they were when the constructor registered them.
    // All of them are plain text, so that a bad number is refused in this tool's words and not in
    // CLI11's.
    std::string view_file, region_map, preset, param, start, size, iterations, divergence, save_view, output, threads,
        at, overflow, kernel, figure, title, scale, data, compare;
    bool stats = false, orbit = false, json = false, csv = false;
    // Owned by `app` and valid as long as it lives. They are kept so that given() can ask whether
    // an option appeared at all.
    CLI::Option *view_option, *region_option, *preset_option, *param_option, *start_option, *size_option,
        *iterations_option, *divergence_option, *save_view_option, *output_option, *threads_option, *orbit_option,
        *at_option, *json_option, *overflow_option, *kernel_option, *figure_option, *title_option, *scale_option,
        *data_option, *compare_option, *csv_option;

    ViewOptions()
    {
        view_option = app.add_option("--view", view_file, "a view file (JSON) to draw, - for standard input")
                          ->type_name("FILE");
        region_option = app.add_option("--region", region_map, "logistic or quadratic: draw a region of that map")
                            ->type_name("MAP");
        preset_option = app.add_option("--preset", preset,
                                       "a program's picture as a view (at another --size: "
                                       "the program's region at that size)")
                            ->type_name("PROGRAM");
        param_option = app.add_option("--param", param, "the region's param range A:B")->type_name("A:B");
        start_option = app.add_option("--start", start, "the region's start range C:D")->type_name("C:D");
        size_option = app.add_option("--size", size,
                                     "the picture's WIDTHxHEIGHT, each 1..16384 (a region's and "
                                     "a region view's)")
                          ->type_name("WxH");
        iterations_option = app.add_option("--iterations", iterations,
                                           "map steps per orbit, 2..20 (default 8, or "
                                           "the view's)")
                                ->type_name("N");
        divergence_option = app.add_option("--divergence", divergence,
                                           "colour of the divergence marks 0..15, or off "
                                           "(default 14, or the view's)")
                                ->type_name("COLOUR");
        save_view_option = app.add_option("--save-view", save_view,
                                          "write the view as a view file, - for standard "
                                          "output")
                               ->type_name("FILE");
        output_option
            = app.add_option("-o,--output", output, "the PNG file to write, - for standard output")->type_name("FILE");
        threads_option = app.add_option("--threads", threads,
                                        "worker threads, 1..1024 (default: every core; at "
                                        "most as many as can run at once)")
                             ->type_name("N");
        app.add_flag("--stats", stats, "print the figures of the render as one JSON object");
        orbit_option = app.add_flag("--orbit", orbit,
                                    "print the orbit of one grid point in Real48 beside double, instead of a picture");
        at_option = app.add_option("--at", at, "with --orbit: the place PARAM:START whose pixel's grid point it is")
                        ->type_name("PARAM:START");
        json_option = app.add_flag("--json", json, "with --orbit: the table as one JSON object");
        csv_option = app.add_flag("--csv", csv, "with --orbit: the table as CSV, one line per k");
        // Figures and data (view_outputs.h).
        figure_option = app.add_option("--figure", figure,
                                       "also write the figure: the diagram with axes, title and "
                                       "legend, as FILE.svg or FILE.png")
                            ->type_name("FILE");
        title_option = app.add_option("--title", title,
                                      "the figure's title (default: the map, region and "
                                      "iterations)")
                           ->type_name("TEXT");
        scale_option = app.add_option("--scale", scale, "a PNG figure's scale, 1..8 (default 1)")->type_name("N");
        data_option = app.add_option("--data", data,
                                     "also write each pixel's k as a NumPy array FILE.npy (uint8, 0 "
                                     "no crossing, 254 diverged, 255 overflowed)")
                          ->type_name("FILE");
        compare_option = app.add_option("--compare", compare,
                                        "double: render as a program in double would too, and "
                                        "mark where it differs")
                             ->type_name("double");
        overflow_option = app.add_option("--overflow", overflow,
                                         "an orbit that leaves the range of Real48: stop there (the default, as the "
                                         "programs do, unless the view file says mark) or mark its pixel in colour "
                                         "16 and go on")
                              ->type_name("stop|mark");
        kernel_option = app.add_option("--kernel", kernel, kernel_choice::kernel_option_help())->type_name("NAME");
    }

    // An empty string in a member does not tell an absent option from one given an empty value,
    // such as -o "". The count does.
    bool given(const CLI::Option* option) const { return option->count() > 0; }
};

// Which options go together, checked after parsing.
void check_combinations(const ViewOptions& o)
{
    // Counts how many sources of a view were named: --view with --preset makes 2 and is refused,
    // none at all makes 0 and is refused further down. After this function exactly one of the
    // three is given.
    const int kinds = int{o.given(o.view_option)} + int{o.given(o.region_option)} + int{o.given(o.preset_option)};
    if (kinds > 1)
        fail("give one of --view FILE, --region MAP and --preset PROGRAM");
    // A preset or a view file brings its own region, so a range beside one of them is refused
    // rather than ignored.
    for (const auto* option : {o.param_option, o.start_option})
        if (o.given(option) && !o.given(o.region_option))
            fail(option->get_name()
                 + " is a region's: give it with --region logistic or --region quadratic "
                   "(see --help)");
    if (kinds == 0)
        fail("name the view to draw: --region MAP --param A:B --start C:D --size WxH, --preset PROGRAM or "
             "--view FILE (see --help)");
    if (o.given(o.region_option) && o.region_map != "logistic" && o.region_map != "quadratic")
        fail("--region " + shown(o.region_map) + ": expected logistic or quadratic");
    if (o.orbit && !o.given(o.at_option))
        fail("--orbit needs --at PARAM:START, the place whose grid point it prints");
    if (!o.orbit && o.given(o.at_option))
        fail("--at goes with --orbit (--orbit --at PARAM:START)");
    if (!o.orbit && o.json)
        fail("--json goes with --orbit; a picture's figures are --stats");
    if (!o.orbit && o.csv)
        fail("--csv goes with --orbit (--orbit --at PARAM:START --csv)");
    if (o.json && o.csv)
        fail("give one of --json and --csv");
    // Tests the file name and not given(), so an empty --figure counts as no figure here too.
    if ((o.given(o.title_option) || o.given(o.scale_option)) && o.figure.empty())
        fail("--title and --scale belong to --figure FILE");
    if (o.given(o.compare_option) && o.compare != "double")
        fail("--compare " + shown(o.compare) + ": expected double");
    if (o.given(o.overflow_option) && o.overflow != "stop" && o.overflow != "mark")
        fail("--overflow " + shown(o.overflow) + ": expected stop or mark");
}

// The view's iterations and divergence test as the command line sets them.
View with_orbit_options(View view, const ViewOptions& o)
{
    SweepVariant& v = view.variant;
    if (o.given(o.iterations_option))
        v.iterations = static_cast<std::int16_t>(parse_iterations(o.iterations));
    // Three fields move together. --divergence 14 sets the test on, colour 14 and
    // arithmetic_checks off; --divergence off sets the test off, colour 0 and arithmetic_checks
    // on. Without the option the view's own settings stay.
    if (o.given(o.divergence_option)) {
        const auto colour = parse_divergence(o.divergence);
        v.divergence_test = colour.has_value();
        v.divergence_colour = colour.value_or(0);
        // Checks of 16-bit pixel numbers and orbit indices, as the programs without the divergence test have them.
        v.arithmetic_checks = !v.divergence_test;
    }
    // Runs even when neither option was given, so a view from a file or a preset is checked at its
    // final size as well.
    if (const Checked<void> checked = validate_view(view); !checked.ok())
        fail(checked.error);
    return view;
}

// Runs the view command, or with `shape` only describes its options there.
int run(int argc, char** argv, std::span<const options::OptionName> program_options,
        ViewCommandOptions* shape = nullptr)
{
    ViewOptions o;
    // Must return before the arguments are touched: view_command_options calls with argc 0 and a
    // null argv. The constructor of ViewOptions has registered everything the description needs,
    // so nothing has to be parsed.
    if (shape != nullptr) {
        auto listed = options::named_options(o.app);  // --help is listed once, with the programs' options
        // Only the local list loses --help; the app keeps the option.
        std::erase_if(listed, [](const CLI::Option* option) { return option->check_lname("help"); });
        shape->help = options::options_help("Options of views", listed);
        shape->names = options::option_names(o.app);
        return 0;
    }

    // Comes before the search for unknown options, which would otherwise meet -5:7.8 as an
    // argument of its own.
    std::vector<std::string> args = glue_negative_values(argc, argv, {"--param", "--start", "--at"});
    const auto names = options::option_names(o.app);
    if (const auto unknown = options::first_unknown_option(args, names)) {
        // An option that exists, but for a program's picture, gets a message saying where it
        // belongs instead of being called unknown.
        for (const auto& program_option : program_options)
            if (program_option.name == *unknown)
                fail(*unknown + " belongs to a program's picture (sweep-render PROGRAM " + *unknown
                     + " ...), not to views; see --help");
        // Both sets of names go to the message for an unknown option, those of views first.
        std::vector<options::OptionName> all = names;
        all.insert(all.end(), program_options.begin(), program_options.end());
        fail(options::unknown_option_line(*unknown, all));
    }
    if (const auto misused = options::misused_option_line(args, o.app))
        fail(*misused);
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    try {
        o.app.parse(args);
    } catch (const CLI::ParseError& e) {
        fail(options::parse_error_line(e));
    }
    // From here on exactly one of --view, --region and --preset is given, --orbit and --at come as
    // a pair, and the words for --region, --compare and --overflow are known ones. The code below
    // relies on this and does not test it again.
    check_combinations(o);

    /*------------------------------------------------------------------------
    | The view.
    *------------------------------------------------------------------------*/
    View view;
    // Set only for --region, where the user typed the bounds. For the other sources it stays empty
    // and reading_of(view) takes its place.
    std::optional<ViewReading> reading;
    std::string name;
    ViewOverflow overflow = ViewOverflow::stop;
    if (!o.view_file.empty() || o.given(o.view_option)) {
        // The reader is handed the address of `overflow`, so a view file can replace the default
        // of stop. --overflow is looked at later and so has the last word.
        auto v = o.view_file == "-" ? read_view_input(STDIN_FILENO, "standard input", &overflow)
                                    : read_view_file(o.view_file, &overflow);
        if (!v.ok())
            fail(v.error);
        view = *v.value;
        name = o.view_file;
        if (o.given(o.size_option)) {
            const auto [w, h] = parse_size(o.size);
            auto resized = resized_view(view, w, h);
            if (!resized.ok())
                fail("--size " + shown(o.size) + ": " + resized.error);
            view = *resized.value;
        }
        // Laid on after any resizing, so that the options change the view that will be drawn and
        // validate_view sees its final size.
        view = with_orbit_options(view, o);
    } else if (o.given(o.preset_option)) {
        const auto v = find_preset(o.preset);
        if (!v)
            fail("unknown preset '" + shown(o.preset) + "' (one of " + std::string(variants::names()) + ")");
        view = *v;
        name = o.preset;
        if (o.given(o.size_option)) {
            // The program's region at another size (its own constants hold only at 640 x 480).
            const auto [w, h] = parse_size(o.size);
            // This makes a new view from the preset's region, so --iterations and --divergence
            // have to be applied after it, or the replacement would drop them.
            auto region = region_view(variant_region(view.variant), {w, h});
            if (!region.ok())
                fail("--size " + shown(o.size) + ": " + region.error);
            view = *region.value;
        }
        view = with_orbit_options(view, o);
    } else {
        // Tests for empty text, which covers an option left out as well as one given an empty
        // value.
        if (o.param.empty() || o.start.empty() || o.size.empty())
            fail("--region needs --param A:B, --start C:D and --size WxH");
        const auto [a, b] = split_range("param", o.param);
        const auto [c, d] = split_range("start", o.start);
        const auto [w, h] = parse_size(o.size);
        // A region has no earlier settings to fall back on, so the defaults are filled in here: 8
        // iterations and divergence colour 14. The latter goes through parse_divergence as text,
        // like a typed value. with_orbit_options is not needed on this path.
        RegionText r{o.region_map == "logistic" ? MapKind::logistic : MapKind::quadratic,
                     a,
                     b,
                     c,
                     d,
                     o.given(o.iterations_option) ? parse_iterations(o.iterations) : 8,
                     parse_divergence(o.given(o.divergence_option) ? o.divergence : "14")};
        auto v = region_view(r, {w, h});
        if (!v.ok())
            fail(v.error);
        view = *v.value;
        // Keeps the bounds as typed, so --param -5:7.8 is recorded as "-5" and "7.8" and not as a
        // number turned back into text.
        reading = ViewReading{{a, b}, {c, d}};
        name = o.region_map;
    }
    if (o.given(o.overflow_option))
        overflow = o.overflow == "mark" ? ViewOverflow::mark : ViewOverflow::stop;
    // 0 stands for no --threads at all. The same number goes to the render and to the PNG encoder.
    const int threads = o.given(o.threads_option) ? parse_threads(o.threads) : 0;
    // Leaves before any output option is looked at: an orbit goes to standard output and needs no
    // file, canvas or kernel.
    if (o.orbit)
        return print_orbit(view, o.at, o.json, o.csv);

    ViewOutputs extras;
    extras.figure = o.figure;
    extras.data = o.data;
    if (o.given(o.title_option))
        extras.title = o.title;
    if (o.given(o.scale_option)) {
        const auto n = options::read_whole_number(o.scale, 1, max_figure_scale);
        if (!n)
            fail("--scale " + shown(o.scale) + ": expected a whole number from 1 to "
                 + std::to_string(max_figure_scale));
        extras.scale = static_cast<int>(*n);
    }
    extras.compare_double = o.compare == "double";
    extras.preset = o.preset;
    extras.reading = reading.value_or(reading_of(view));

    // --view is an input but is listed too, so that no output can overwrite the view file being
    // drawn. A "-" there is left out, because it means standard input and cannot clash with
    // standard output. --stats has no file of its own and stands as "-". The second data file
    // exists only when --data and --compare are both given, under a name made from --data's.
    const sweep_render::NamedOutput outputs[] = {
        {"--view", o.view_file.empty() || o.view_file == "-" ? std::nullopt : std::optional(o.view_file)},
        {"-o", o.output.empty() ? std::nullopt : std::optional(o.output)},
        {"--save-view", o.save_view.empty() ? std::nullopt : std::optional(o.save_view)},
        {"--stats", o.stats ? std::optional(std::string(sweep_render::standard_output_name)) : std::nullopt},
        {"--figure", o.figure.empty() ? std::nullopt : std::optional(o.figure)},
        {"--data", o.data.empty() ? std::nullopt : std::optional(o.data)},
        {"--data's double picture",
         o.data.empty() || !extras.compare_double ? std::nullopt : std::optional(double_data_name(o.data))},
    };
    if (const auto clash = sweep_render::clashing_outputs(outputs))
        fail(*clash);
    if (o.given(o.output_option) && o.output.empty())
        fail("-o needs a file name (or - for standard output)");
    if (o.given(o.save_view_option) && o.save_view.empty())
        fail("--save-view needs a file name (or - for standard output)");
    // --stats does not count as an output: it describes a render and does not ask for one.
    if (o.output.empty() && o.save_view.empty() && !extras.wanted())
        fail("give -o FILE.png to draw the view" + std::string(o.view_file.empty() ? " or --save-view FILE.json" : ""));
    // Checked now, before the view file is written and the render starts, so that an unwritable
    // name costs no rendering time and leaves no half-done set of files.
    if (!o.output.empty())
        sweep_render::check_output(o.output);
    try {
        check_view_outputs(extras);
    } catch (const std::runtime_error& e) {
        fail(e.what());
    }
    if (!o.save_view.empty()) {
        sweep_render::check_output(o.save_view);
        // Stopping is what a file without the field means; marking is written.
        const auto recorded = overflow == ViewOverflow::mark ? std::optional(overflow) : std::nullopt;
        const std::string text = view_to_json(view, reading.value_or(reading_of(view)), recorded).dump(2) + "\n";
        sweep_render::write_output(o.save_view, text, "the view file");
    }
    // Saving the view alone needs no picture, so the run ends without planning a grid or choosing
    // a kernel.
    if (o.output.empty() && !extras.wanted())
        return 0;

    /*------------------------------------------------------------------------
    | The render and the picture.
    *------------------------------------------------------------------------*/
    const auto grid = plan_view(view);
    if (!grid.ok())
        fail(grid.error);
    const auto began = std::chrono::steady_clock::now();
    Canvas canvas(view.width, view.height);
    // Shared by the render, which gets its address through `control`, and the progress bar, which
    // reads it from another thread; hence atomic, and declared outside the block that holds the
    // bar.
    std::atomic<std::uint64_t> done{0};
    RenderControl control;
    control.threads = threads;
    control.columns_done = &done;
    std::string refused;
    // A null kernel means the choice was refused, and `refused` then holds the line to print.
    // Without --kernel an empty optional is passed, which keeps "not given" apart from an empty
    // name.
    control.kernel = kernel_choice::chosen_kernel(
        o.given(o.kernel_option) ? std::optional<std::string>(o.kernel) : std::nullopt, refused);
    if (control.kernel == nullptr)
        fail(refused);
    control.overflow = overflow == ViewOverflow::mark ? OverflowHandling::mark : OverflowHandling::stop;
    // With figures or data, the k behind each pixel first, and the picture from it.
    std::optional<Canvas> k_values;
    // The render then fills k_values and leaves `canvas` untouched. One render thus serves the
    // data, the figure and the picture alike.
    if (extras.wanted()) {
        k_values.emplace(view.width, view.height);
        control.values = PixelValues::k;
    }
    RenderOutcome outcome;
    {
        // The total is the number of params, one for each column of the grid, to match
        // columns_done. The block ends the bar before the outcome is looked at: its destructor
        // joins the thread and wipes the line, so an error message does not land on a half-drawn
        // bar.
        ProgressBar bar(done, grid.value->params.size());
        outcome = render_view(view, *grid.value, k_values ? *k_values : canvas, control);
    }
    const double render_ms = milliseconds_since(began);
    if (!outcome.ok())
        fail(outcome.error);
    ViewOutputsDone extras_done;
    if (k_values) {
        // Fills `canvas` from the k values, the step the render skipped. It must come before
        // write_view_outputs, which takes the canvas as well, and before the label, which lies on
        // top of the colours.
        colours_of_k(view, *k_values, canvas);
        if (view.label)
            draw_label(view, grid.value->params.back(), canvas);
        try {
            // Gets the same `control` as the render, and with it the same kernel, thread count and
            // handling of overflow.
            extras_done = write_view_outputs(extras, view, *k_values, canvas, control);
        } catch (const std::runtime_error& e) {
            fail(e.what());
        }
    }

    const auto encoding_began = std::chrono::steady_clock::now();
    PngEncoding encoding;
    encoding.threads = threads;
    // Without -o nothing is encoded and the vector stays empty, so --stats reports png_bytes as 0.
    const std::vector<std::uint8_t> png = o.output.empty() ? std::vector<std::uint8_t>{} : encode_png(canvas, encoding);
    if (!o.output.empty())
        sweep_render::write_output(o.output, png, "the PNG picture");
    // Taken after write_output, so the time covers writing the PNG as well as encoding it.
    const double png_ms = milliseconds_since(encoding_began);

    if (o.stats) {
        // One counter for each colour from 0 up to and including overflow_colour. The pixel itself
        // is the index and is not checked, so `canvas` must hold colours and never k values such
        // as 254 or 255.
        std::array<std::uint64_t, overflow_colour + 1> by_colour{};
        for (const std::uint8_t p : canvas.pixels())
            ++by_colour[p];
        // The ordered kind keeps the keys in the order they are set here, so moving an assignment
        // moves the field in the printed object.
        nlohmann::ordered_json j;
        j["view"] = name;
        j["width"] = view.width;
        j["height"] = view.height;
        j["columns"] = outcome.columns;
        j["rows"] = outcome.rows;
        j["threads"] = outcome.threads;
        j["kernel"] = outcome.kernel;
        nlohmann::ordered_json colours = nlohmann::ordered_json::object();
        // Colours without a pixel are left out. A 640 x 480 picture with 7200 pixels in colour 15
        // and the rest in 0 gives {"0": 300000, "15": 7200}, and the counts add up to width times
        // height.
        for (std::size_t c = 0; c < by_colour.size(); ++c)
            if (by_colour[c] != 0)
                colours[std::to_string(c)] = by_colour[c];
        j["pixels_by_colour"] = colours;
        // The field is present only when overflows are marked, so its absence differs from a count
        // of 0.
        if (control.overflow == OverflowHandling::mark)
            j["overflowed_orbits"] = outcome.overflowed_orbits;
        j["render_ms"] = render_ms;
        j["png_ms"] = png_ms;
        j["png_bytes"] = png.size();
        // Set only when write_view_outputs has a count to report; otherwise the field is left out.
        if (extras_done.differing)
            j["double_differs"] = *extras_done.differing;
        // A file name need not be UTF-8; JSON must be (json_text replaces such bytes).
        sweep_render::write_output(std::string(sweep_render::standard_output_name), json_text(j) + '\n', "the figures");
    }
    return 0;
}

}  // namespace

bool is_view_command(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Takes both forms, --view FILE and --view=FILE. The character after the name must be an
        // equals sign, so a longer option such as --viewer does not match; the size test comes
        // first to keep that index within the text.
        for (const std::string_view option : {"--view", "--region", "--preset"})
            if (a == option || (a.starts_with(option) && a.size() > option.size() && a[option.size()] == '='))
                return true;
    }
    return false;
}

ViewCommandOptions view_command_options()
{
    ViewCommandOptions shape;
    // Only `shape` matters in this call: run() fills it and returns before it reads the arguments,
    // so 0 and a null pointer will do.
    run(0, nullptr, {}, &shape);
    return shape;
}

int run_view_command(int argc, char** argv, std::span<const options::OptionName> program_options)
{
    // Leaves `shape` at its default of null, which is what makes run() carry the command out.
    return run(argc, argv, program_options);
}

}  // namespace pd
