// The native explorer's side of the page's explorer tests, without a window.
// The view files it prints are as the explorer saves them, with "overflow":
// "mark" (it marks the orbits that leave the range of Real48):
//
//   web-native-explorer double-count VIEW.json
//       the view rendered exactly and swept wholly in double, as the
//       explorer's engine renders them: the number of pixels whose colours
//       differ
//   web-native-explorer preset-region NAME WxH
//       the view file (JSON) of a preset's region at that size, as the
//       explorer opens a preset
//   web-native-explorer move VIEW.json zoom-to X0 Y0 X1 Y1 | drag-zoom X0 Y0 X1 Y1 | wheel X Y STEPS |
//       pan-by DX DY | pan-left | pan-right | pan-up | pan-down |
//                                      iterations DELTA | divergence | preset INDEX
//       the view file (JSON) after that move from the view's region at its
//       size, as the explorer's navigator makes it
//   web-native-explorer session VIEW.json OUT.ppm STEP...
//       the session on the view's region at its size, after the steps, each
//       waited for (a key: one character; orbit X Y: the orbit panel of that
//       pixel): its composed diagram into OUT.ppm (binary PPM), and the
//       orbit panel's explanation (JSON, or null) on standard output
//   web-native-explorer walk (VIEW.json | PRESET WxH) STEP...
//       the session on the view's region at its size ("the link", as the
//       page opens a link) or on a preset's region, after the steps, each
//       waited for (wheel X Y STEPS | pan-by DX DY | preset INDEX | back |
//       forward | home): {"view": the view file, "where": the status's line
//       of the preset or link, size, depth, zoom and render, "forward":
//       whether the last forward found a view}
#include <algorithm>
#include <cstdio>
#include <exception>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <string_view>
#include <utility>
#include <iterator>
#include <optional>

#include "number_types/double_arithmetic.h"
#include "explorer/navigator.h"
#include "explorer/engine.h"
#include "explorer/session.h"
#include "explorer/region.h"
#include "views/view_renderer.h"
#include "views/view_file.h"

namespace {

int usage()
{
    std::fputs("usage: web-native-explorer double-count VIEW.json | preset-region NAME WxH |\n"
               "       move VIEW.json zoom-to X0 Y0 X1 Y1 | drag-zoom X0 Y0 X1 Y1 | wheel X Y STEPS |\n"
               "         pan-by DX DY | pan-left | pan-right | pan-up | pan-down |\n"
               "                      iterations DELTA | divergence | preset INDEX |\n"
               "       session VIEW.json OUT.ppm [KEY | orbit X Y]...\n"
               "       walk (VIEW.json | PRESET WxH) [wheel X Y STEPS | pan-by DX DY | preset INDEX |\n"
               "                                      back | forward | home]...\n",
               stderr);
    return 2;
}

// A view's file as the explorer writes it: it marks the orbits that leave
// the range of Real48, and says so.
nlohmann::ordered_json explorer_view_json(const pd::View& view)
{
    return pd::view_to_json(view, pd::reading_of(view), pd::ViewOverflow::mark);
}

int fail(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    return 2;
}

int double_count(const char* file)
{
    const pd::Checked<pd::View> view = pd::read_view_file(file);
    if (!view.ok())
        return fail(view.error);
    pd::Canvas exact(view.value->width, view.value->height);
    pd::Canvas peer(view.value->width, view.value->height);
    const pd::RenderOutcome a = pd::render_view(*view.value, exact);
    if (!a.ok())
        return fail(a.error);
    const pd::RenderOutcome b = pd::render_view<pd::DoubleArithmetic>(*view.value, pd::own_loop, peer);
    if (!b.ok())
        return fail(b.error);
    std::size_t differs = 0;
    for (std::size_t i = 0; i < exact.pixels().size(); ++i)
        differs += exact.pixels()[i] != peer.pixels()[i] ? 1 : 0;
    std::printf("%zu\n", differs);
    return 0;
}

int preset_region(std::string_view name, const char* size)
{
    const auto index = pd::explorer::preset_index(name);
    int width = 0;
    int height = 0;
    char end = 0;
    if (!index || std::sscanf(size, "%dx%d%c", &width, &height, &end) != 2)
        return usage();
    const auto view = pd::region_view(pd::explorer::presets()[*index].region, {width, height});
    if (!view.ok())
        return fail(view.error);
    std::printf("%s\n", explorer_view_json(*view.value).dump().c_str());
    return 0;
}

int move(const char* file, std::string_view kind, char** numbers, int count)
{
    const pd::Checked<pd::View> view = pd::read_view_file(file);
    if (!view.ok())
        return fail(view.error);
    int n[4]{};
    for (int i = 0; i < count && i < 4; ++i)
        n[i] = std::atoi(numbers[i]);
    const pd::Size size{view.value->width, view.value->height};
    pd::explorer::Navigator navigator(pd::variant_region(view.value->variant), std::nullopt, size);
    bool moved = false;
    if (kind == "zoom-to" && count == 4)
        moved = navigator.zoom_to({n[0], n[1]}, {n[2], n[3]});
    else if (kind == "drag-zoom" && count == 4)
        // A dragged rectangle zooms with the diagram's shape, as the session has it.
        moved = navigator.zoom_to({n[0], n[1]}, pd::explorer::zoom_corner({n[0], n[1]}, {n[2], n[3]}, size));
    else if (kind == "wheel" && count == 3)
        moved = n[2] > 0 ? navigator.zoom_in({n[0], n[1]}) : navigator.zoom_out({n[0], n[1]});
    else if (kind == "pan-by" && count == 2)
        moved = navigator.drag(n[0], n[1]);
    else if (kind == "iterations" && count == 1)
        moved = navigator.change_iterations(n[0]);
    else if (kind == "divergence" && count == 0)
        moved = navigator.toggle_divergence();
    else if (kind == "preset" && count == 1)
        moved = navigator.choose_preset(static_cast<std::size_t>(n[0]));
    else if (kind.starts_with("pan-") && kind != "pan-by" && count == 0) {
        using Direction = pd::explorer::Direction;
        static constexpr std::pair<std::string_view, Direction> directions[] = {{"pan-left", Direction::left},
                                                                                {"pan-right", Direction::right},
                                                                                {"pan-up", Direction::up},
                                                                                {"pan-down", Direction::down}};
        const auto* found = std::find_if(std::begin(directions), std::end(directions),
                                         [&](const auto& d) { return d.first == kind; });
        if (found == std::end(directions))
            return usage();
        moved = navigator.pan(found->second);
    } else
        return usage();
    if (!moved)
        return fail("no move: " + navigator.message());
    const auto next = pd::region_view(navigator.region(), size);
    if (!next.ok())
        return fail(next.error);
    std::printf("%s\n", explorer_view_json(*next.value).dump().c_str());
    return 0;
}

// Runs the session until it is no longer busy.
void settle(pd::explorer::Session& session)
{
    for (session.update(); session.busy(); session.update())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

int session_steps(const char* file, const char* out, char** steps, int count)
{
    const pd::Checked<pd::View> view = pd::read_view_file(file);
    if (!view.ok())
        return fail(view.error);
    const pd::Size size{view.value->width, view.value->height};
    pd::explorer::SessionServices services;
    services.pictures = pd::explorer::make_worker_service(0, [] {});
    pd::explorer::Session session(pd::explorer::Navigator(pd::variant_region(view.value->variant), std::nullopt, size),
                                  "the link", std::move(services));
    session.resize(size);
    settle(session);
    for (int i = 0; i < count; ++i) {
        const std::string_view step = steps[i];
        if (step == "orbit" && i + 2 < count) {
            session.open_orbit_panel({std::atoi(steps[i + 1]), std::atoi(steps[i + 2])});
            i += 2;
        } else if (step.size() == 1) {
            session.key(pd::explorer::Input{pd::explorer::Key::character, step[0]});
        } else {
            return usage();
        }
        settle(session);
    }
    std::ofstream ppm(out, std::ios::binary);
    ppm << "P6\n" << size.width << " " << size.height << "\n255\n";
    for (const std::uint32_t argb : session.diagram()) {
        const char rgb[3] = {static_cast<char>(argb >> 16), static_cast<char>(argb >> 8), static_cast<char>(argb)};
        ppm.write(rgb, 3);
    }
    if (!ppm)
        return fail(std::string("cannot write ") + out);
    std::printf("%s\n", session.orbit_panel_json().c_str());
    return 0;
}

// A step of a walk and how many numbers follow it.
struct WalkStep {
    std::string_view name;
    int numbers;
};
constexpr WalkStep walk_steps[]
    = {{"wheel", 3}, {"pan-by", 2}, {"preset", 1}, {"back", 0}, {"forward", 0}, {"home", 0}};

int walk(char** args, int count)
{
    if (count < 1)
        return usage();
    pd::Size size;
    std::optional<pd::explorer::Navigator> navigator;
    std::string home_name;
    int used = 1;
    if (const auto index = pd::explorer::preset_index(args[0])) {
        char end = 0;
        if (count < 2 || std::sscanf(args[1], "%dx%d%c", &size.width, &size.height, &end) != 2)
            return usage();
        navigator.emplace(pd::explorer::presets()[*index].region, *index, size);
        used = 2;
    } else {
        const pd::Checked<pd::View> view = pd::read_view_file(args[0]);
        if (!view.ok())
            return fail(view.error);
        size = {view.value->width, view.value->height};
        navigator.emplace(pd::variant_region(view.value->variant), std::nullopt, size);
        home_name = "the link";
    }
    pd::explorer::SessionServices services;
    services.pictures = pd::explorer::make_worker_service(0, [] {});
    pd::explorer::Session session(std::move(*navigator), home_name, std::move(services));
    session.resize(size);
    settle(session);
    bool forward = false;
    for (int i = used; i < count;) {
        const std::string_view name = args[i];
        const auto* step = std::find_if(std::begin(walk_steps), std::end(walk_steps),
                                        [&](const WalkStep& s) { return s.name == name; });
        if (step == std::end(walk_steps) || step->numbers > count - i - 1)
            return usage();
        int n[3]{};
        for (int k = 0; k < step->numbers; ++k)
            n[k] = std::atoi(args[i + 1 + k]);
        i += 1 + step->numbers;
        if (name == "wheel")
            session.wheel({n[0], n[1]}, n[2]);
        else if (name == "pan-by")
            session.pan_by(n[0], n[1]);
        else if (name == "preset")
            session.preset(static_cast<std::size_t>(n[0]));
        else if (name == "back")
            session.back();
        else if (name == "forward")
            forward = session.forward();
        else
            session.home();
        settle(session);
    }
    const auto view = pd::region_view(session.navigator().region(), session.size());
    if (!view.ok())
        return fail(view.error);
    nlohmann::ordered_json out;
    out["view"] = explorer_view_json(*view.value);
    out["where"] = session.status().lines[pd::explorer::where_line].text;
    out["forward"] = forward;
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

}  // namespace

// The command named first, with its arguments.
int run(int argc, char** argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "double-count" && argc == 3)
        return double_count(argv[2]);
    if (command == "preset-region" && argc == 4)
        return preset_region(argv[2], argv[3]);
    if (command == "session" && argc >= 4)
        return session_steps(argv[2], argv[3], argv + 4, argc - 4);
    if (command == "walk" && argc >= 3)
        return walk(argv + 2, argc - 2);
    if (command == "move" && argc >= 4)
        return move(argv[2], argv[3], argv + 4, argc - 4);
    return usage();
}

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "web-native-explorer: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "web-native-explorer: an unexpected failure\n");
    }
    return 2;
}
