/*
 * Runs the interactive diagram window on SDL: one loop takes events, collects render progress and
 * redraws when something changed. Input goes to the Navigator; when it reports a change,
 * start_render drops the old picture and submits a new one, and take_progress copies its columns
 * to the texture as they become ready. A comparison picture is submitted only after the main one
 * has finished without error, then counted and highlighted over it. The worker's wake merely
 * pushes an event, so window state stays with the loop's thread. The service must exist before the
 * first layout, which starts the first render.
 */
#include "explorer/explorer_window.h"

#include "explorer/status_line.h"
#include "explorer/sdl_video.h"
#include "platform/sdl/video_start.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace pd::explorer {
namespace {

constexpr const char* title = "period-explorer";
constexpr int preset_width = 640;
constexpr int preset_height = 480;
constexpr int decoration_width = 16;   // room on the desktop for borders
constexpr int decoration_height = 64;  // and a title bar
constexpr int minimum_diagram_width = 160;
constexpr int minimum_diagram_height = 32;
// take_progress polls for ready columns, so this is also how often a running render shows its
// progress.
constexpr int busy_wait_ms = 16;   // about one frame while something moves
constexpr int idle_wait_ms = 500;

constexpr std::string_view no_display_line =
    "period-explorer: no display to open a window on (is DISPLAY set to a running X server?)\n";

// The size a new window's diagram gets: the largest whole multiple of the
// programs' 640 x 480 screen that fits the desktop with the status area.
Size default_diagram_size()
{
    SDL_Rect usable {};
    int scale = 1;
    // The scale stays 1 when the bounds cannot be read or the desktop is small. With a usable
    // width of 1920, scale 2 needs 1280 of the 1904 left after borders and fits; scale 3 needs
    // 1920 and does not. The height must fit as well.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (preset_width * (scale + 1) <= usable.w - decoration_width &&
               preset_height * (scale + 1) + status_height(status_scale(preset_width * (scale + 1))) <=
                   usable.h - decoration_height)
            ++scale;
    }
    return {preset_width * scale, preset_height * scale};
}

// A comparison picture against the Real48 one: which pixels differ, and how many.
struct Comparison {
    // Three states: rendering is null while the comparison waits for the main picture, set while
    // the peer is computed, and counted is true once it is dealt with. A failed peer is counted
    // too, with differs left empty.
    NumberType type;
    std::shared_ptr<Rendering> rendering;
    std::vector<std::uint8_t> differs;  // per pixel, once counted
    std::uint64_t count = 0;
    bool counted = false;
};

// The SDL handles are raw pointers: textures are destroyed and made anew on a resize or device
// reset, while the window and renderer last until the process ends.
class ExplorerWindow {
public:
    ExplorerWindow(Navigator navigator, const WindowOptions& options, Engine engine)
        : m_nav(std::move(navigator)), m_options(options), m_engine(std::move(engine))
    {
    }
    ~ExplorerWindow();

    int run();

private:
    bool open();
    void layout();
    void start_render();
    void take_progress();
    void finish_main();
    void finish_comparison();
    void toggle_comparison(NumberType type);
    void save();
    void handle(const SDL_Event& event, bool& quit);
    void handle_text(char c, bool& quit);
    void moved(bool changed);
    void repaint_status();
    void repaint_diagram_columns(int first, int last);
    void present();
    std::optional<Pixel> diagram_pixel(int window_x, int window_y) const;
    bool busy() const;

    Navigator m_nav;
    WindowOptions m_options;
    Engine m_engine;
    std::unique_ptr<RenderService> m_service;
    // The event type SDL hands out for the worker's wake, known only at run time.
    Uint32 m_done_event = 0;

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_diagram_texture = nullptr;
    SDL_Texture* m_status_texture = nullptr;

    int m_output_width = 0;
    int m_output_height = 0;
    int m_status_scale = 1;
    Size m_diagram {};
    // Row by row, m_diagram.width pixels each, alpha in the top byte; diagram uploads read from
    // here.
    std::vector<Rgb32> m_diagram_pixels;
    std::vector<Rgb32> m_status_pixels;

    std::shared_ptr<Rendering> m_main;
    std::vector<std::uint8_t> m_shown;  // per column: copied to the texture
    // Set once finish_main has taken the picture, successful or failed; a successful one is from
    // then on painted straight from m_main.
    bool m_main_handled = false;
    std::string m_progress;
    std::optional<Comparison> m_comparison;
    int m_saves_pending = 0;  // s pressed while the render was running
    std::string m_notice;  // a message of the window's own (saves, comparisons)

    std::optional<Pixel> m_cursor;
    std::optional<Pixel> m_zoom_from;  // left button held: the rectangle's first corner
    std::optional<Pixel> m_pan_from;   // right button held: where the drag began
    // The last position inside the diagram during a drag; leaving the diagram does not change it.
    Pixel m_drag_to {};
    bool m_dirty = true;
};

ExplorerWindow::~ExplorerWindow()
{
    // The worker stops before the pictures go. SDL is left open: the window
    // goes with the process, and what SDL and the libraries it loaded hold
    // stays reachable for a leak check (SDL_Quit would unload them first).
    m_service.reset();
}

bool ExplorerWindow::open()
{
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // presenting must never wait
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    const sdl::QuietStderr quiet;
    if (!start_visible_video())
        return false;
    const Size diagram = m_options.diagram_size.value_or(default_diagram_size());
    // Created hidden and shown only once a renderer exists, so a failure leaves no empty window on
    // the screen.
    m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, diagram.width,
                                diagram.height + status_height(status_scale(diagram.width)),
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (m_window == nullptr)
        return false;
    // Where no accelerated renderer can be had, software drawing is tried before giving up.
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
    if (m_renderer == nullptr)
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (m_renderer == nullptr)
        return false;
    SDL_SetWindowMinimumSize(m_window, minimum_diagram_width, minimum_diagram_height + status_height(1));
    m_done_event = SDL_RegisterEvents(1);
    SDL_ShowWindow(m_window);
    // The letters, digits and signs come in as SDL_TEXTINPUT, which SDL sends only while text
    // input is on.
    SDL_StartTextInput();
    return true;
}

// Fits the diagram and the status area to the window's pixels; a new
// diagram size means a new render.
void ExplorerWindow::layout()
{
    SDL_GetRendererOutputSize(m_renderer, &m_output_width, &m_output_height);
    m_status_scale = status_scale(m_output_width);
    // At least 1 each way: a window no taller than the status area would otherwise ask for a
    // texture of zero or negative height.
    const Size diagram {std::max(1, m_output_width), std::max(1, m_output_height - status_height(m_status_scale))};
    const int status_width = std::max(1, m_output_width);
    // The device reset handler empties both the pointer and the pixels, so that this test makes
    // the texture again.
    if (m_status_texture == nullptr || static_cast<int>(m_status_pixels.size()) !=
                                           status_width * status_height(m_status_scale)) {
        if (m_status_texture != nullptr)
            SDL_DestroyTexture(m_status_texture);
        m_status_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                             status_width, status_height(m_status_scale));
        m_status_pixels.assign(static_cast<std::size_t>(status_width) *
                                   static_cast<std::size_t>(status_height(m_status_scale)),
                               0);
    }
    // SDL can send two size events for one resize; the second finds the size unchanged and leaves
    // the running render alone.
    if (diagram == m_diagram && m_diagram_texture != nullptr)
        return;
    m_diagram = diagram;
    if (m_diagram_texture != nullptr)
        SDL_DestroyTexture(m_diagram_texture);
    m_diagram_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          diagram.width, diagram.height);
    // The navigator must have the new size first, since start_render asks it for the region and
    // for any problem.
    m_nav.resize(diagram);
    start_render();
}

// Called when the view or the diagram's size has changed. Whatever was derived from the old
// picture is reset here, so that no column, count or waiting save carries over to the new one.
void ExplorerWindow::start_render()
{
    m_service->cancel_all();
    // Keeps the chosen type but drops the picture and its count; finish_main submits a new
    // comparison once the new main picture is complete.
    if (m_comparison)
        m_comparison = Comparison {m_comparison->type, nullptr, {}, 0, false};
    // Opaque black, which shows until the columns arrive.
    m_diagram_pixels.assign(static_cast<std::size_t>(m_diagram.width) * static_cast<std::size_t>(m_diagram.height),
                            0xFF000000u);
    m_shown.assign(static_cast<std::size_t>(m_diagram.width), 0);
    m_main_handled = false;
    // A save asked for during the old render can no longer be met; the user is told instead of
    // getting a file of a different view.
    if (m_saves_pending > 0) {
        m_saves_pending = 0;
        m_notice = "not saved: the view changed before its render was complete";
    }
    // With a problem there is no picture at all: m_main is null, and save, busy and the repaint
    // each test for that.
    if (m_nav.problem()) {
        m_main.reset();
        m_progress = "nothing to render";
    } else {
        m_main = std::make_shared<Rendering>(m_nav.region(), m_diagram, NumberType::real48);
        m_service->submit(m_main);
        m_progress = "rendering";
    }
    if (m_diagram_texture != nullptr)
        SDL_UpdateTexture(m_diagram_texture, nullptr, m_diagram_pixels.data(),
                          m_diagram.width * static_cast<int>(sizeof(Rgb32)));
    m_dirty = true;
}

// Decides how long run() waits for an event. A comparison not yet submitted needs no case of its
// own: it waits for the main picture, which counts by itself while it runs.
bool ExplorerWindow::busy() const
{
    const bool main_running = m_main && !m_main_handled;
    const bool comparison_running = m_comparison && m_comparison->rendering && !m_comparison->counted;
    return main_running || comparison_running || m_zoom_from || m_pan_from;
}

// Copies the columns that became ready, and takes finished pictures.
void ExplorerWindow::take_progress()
{
    if (m_main && !m_main_handled) {
        // Read before the columns: once the render is seen finished, every
        // column it marked ready is seen ready below. (Read after them, a
        // column finished in between would never be copied.)
        const bool finished = m_main->finished();
        int first = m_diagram.width;
        int last = -1;
        int ready = 0;
        for (int x = 0; x < m_diagram.width; ++x) {
            // Copied in an earlier pass; it still counts towards the percentage.
            if (m_shown[static_cast<std::size_t>(x)] != 0) {
                ++ready;
                continue;
            }
            if (!m_main->ready(x))
                continue;
            m_shown[static_cast<std::size_t>(x)] = 1;
            ++ready;
            for (int y = 0; y < m_diagram.height; ++y)
                m_diagram_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_diagram.width) +
                                 static_cast<std::size_t>(x)] = 0xFF000000u | rgb_of(m_main->at(x, y));
            first = std::min(first, x);
            last = std::max(last, x);
        }
        // One upload spans the first to the last new column; columns between them that are not
        // ready go up as they stand.
        if (last >= first)
            repaint_diagram_columns(first, last);
        // The percentage is a whole number: 160 of 640 columns gives 25. layout() keeps the width
        // at 1 or more, so the division holds.
        if (finished)
            finish_main();
        else
            m_progress = "rendering " + std::to_string(100 * ready / m_diagram.width) + "%";
        m_dirty = true;
    }
    // The counted flag keeps a finished comparison from being taken a second time.
    if (m_comparison && m_comparison->rendering && !m_comparison->counted && m_comparison->rendering->finished())
        finish_comparison();
}

void ExplorerWindow::finish_main()
{
    // Must come first: the repaint below draws from m_main only when this is set, and save() would
    // otherwise queue itself again, so that the loop at the end would not run out.
    m_main_handled = true;
    // A failed picture also discards the waiting saves and starts no comparison.
    if (!m_main->error().empty()) {
        m_progress = "render failed";
        m_notice = m_main->error();
        m_saves_pending = 0;
        return;
    }
    repaint_diagram_columns(0, m_diagram.width - 1);  // every pixel, final
    // Adding 500 before the division rounds to the nearest millisecond: 1499 gives 1, 1500 gives
    // 2.
    const auto ms = (m_main->elapsed().count() + 500) / 1000;
    m_progress = "rendered in " + std::to_string(ms) + " ms on " + std::to_string(m_main->threads()) +
                 (m_main->threads() == 1 ? " thread" : " threads");
    // Starts a comparison that was chosen earlier and has been waiting. It takes the main
    // picture's region and size, so that the two can be compared index by index.
    if (m_comparison && !m_comparison->rendering) {
        m_comparison->rendering = std::make_shared<Rendering>(m_main->region(), m_main->size(), m_comparison->type);
        m_service->submit(m_comparison->rendering);
    }
    // Each waiting press of s gets its own save, as it would have had after the render.
    for (; m_saves_pending > 0; --m_saves_pending)
        save();
}

void ExplorerWindow::finish_comparison()
{
    Comparison& c = *m_comparison;
    // Set on failure too, so that take_progress does not come back to this picture and busy() lets
    // the loop go idle.
    c.counted = true;
    const Rendering& peer = *c.rendering;
    if (!peer.error().empty()) {
        m_notice = std::string(name_of(c.type)) + ": " + peer.error();
        m_dirty = true;
        return;
    }
    // m_main is complete here: a peer is submitted only after the main picture has succeeded, and
    // start_render drops the peer whenever it replaces m_main.
    const auto mine = m_main->pixels();
    const auto theirs = peer.pixels();
    c.differs.assign(mine.size(), 0);
    c.count = 0;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        if (mine[i] != theirs[i]) {
            c.differs[i] = 1;
            ++c.count;
        }
    }
    const std::string line = std::string(name_of(c.type)) + " differs in " + with_thousands(c.count) + " of " +
                             with_thousands(mine.size()) + " pixels";
    std::printf("%s\n", line.c_str());
    // Flushed so that a pipe or file gets the line now, not when the buffer fills.
    std::fflush(stdout);
    repaint_diagram_columns(0, m_diagram.width - 1);
}

// The same type again turns the comparison off; the other type takes its place.
void ExplorerWindow::toggle_comparison(NumberType type)
{
    if (m_comparison && m_comparison->type == type) {
        if (m_comparison->rendering && !m_comparison->counted)
            m_comparison->rendering->cancel();
        m_comparison.reset();
        // With m_comparison gone, this repaint draws the plain picture over the highlights.
        repaint_diagram_columns(0, m_diagram.width - 1);
        return;
    }
    if (m_comparison && m_comparison->rendering)
        m_comparison->rendering->cancel();
    m_comparison = Comparison {type, nullptr, {}, 0, false};
    // The new comparison is not counted yet, so this wipes the highlights of the one before.
    repaint_diagram_columns(0, m_diagram.width - 1);
    // While the main picture is still running, rendering stays null and finish_main submits the
    // comparison later.
    if (m_main && m_main_handled && m_main->error().empty()) {
        m_comparison->rendering = std::make_shared<Rendering>(m_main->region(), m_main->size(), type);
        m_service->submit(m_comparison->rendering);
    }
}

// Saves at once, or counts the request for finish_main while the picture is still being computed.
// Saved paths go to standard output and file problems to standard error; the status line gets a
// notice either way.
void ExplorerWindow::save()
{
    // m_main is null when the view cannot be drawn, and handled with an error when its render
    // failed.
    if (!m_main || (m_main_handled && !m_main->error().empty())) {
        m_notice = "nothing to save: no picture";
        return;
    }
    if (!m_main_handled) {
        ++m_saves_pending;
        m_notice = "saving when the render is complete";
        return;
    }
    std::string problem;
    const std::optional<SaveNames> names = claim_save_names(m_options.save_dir, &problem);
    if (!names) {
        m_notice = problem;
        std::fprintf(stderr, "period-explorer: %s\n", problem.c_str());
        return;
    }
    if (const auto failure = m_engine.save(*m_main, *names)) {
        // Removes both claimed paths so that half a pair is not left behind. The error_code form
        // does not throw, and the first failure remains the one reported.
        std::error_code ignored;
        std::filesystem::remove(names->png, ignored);
        std::filesystem::remove(names->json, ignored);
        m_notice = *failure;
        std::fprintf(stderr, "period-explorer: %s\n", failure->c_str());
        return;
    }
    std::printf("%s\n%s\n", names->png.c_str(), names->json.c_str());
    std::fflush(stdout);
    m_notice = "saved " + names->png.filename().string() + " and " + names->json.filename().string();
}

std::optional<Pixel> ExplorerWindow::diagram_pixel(int window_x, int window_y) const
{
    int window_width = 1;
    int window_height = 1;
    SDL_GetWindowSize(m_window, &window_width, &window_height);
    // SDL's window coordinates can differ from output pixels: in a window 800 wide with 1600
    // pixels of output, 100 becomes 200.
    const int x = window_x * m_output_width / std::max(1, window_width);
    const int y = window_y * m_output_height / std::max(1, window_height);
    // A position over the status area is refused here too, since that area lies below the diagram.
    if (x < 0 || y < 0 || x >= m_diagram.width || y >= m_diagram.height)
        return std::nullopt;
    return Pixel {x, y};
}

// Navigation by key, button or wheel ends here, whether or not the view changed. The notice is
// cleared before start_render, which may set one of its own about a dropped save.
void ExplorerWindow::moved(bool changed)
{
    m_notice.clear();
    if (changed)
        start_render();
    m_dirty = true;
}

void ExplorerWindow::handle_text(char c, bool& quit)
{
    switch (c) {
    case 'q':
    case 'Q':
        quit = true;
        break;
    case 's':
    case 'S':
        save();
        m_dirty = true;
        break;
    case 'd':
    case 'D':
        toggle_comparison(NumberType::binary64);
        m_dirty = true;
        break;
    case 'm':
    case 'M':
        toggle_comparison(NumberType::mpfr53);
        m_dirty = true;
        break;
    case 'i':
    case 'I':
        moved(m_nav.toggle_divergence());
        break;
    case '+':
    case '=':
        moved(m_nav.change_iterations(+1));
        break;
    case '-':
    case '_':
        moved(m_nav.change_iterations(-1));
        break;
    default:
        // The distance from '1' is the preset's index: '3' gives 2.
        if (c >= '1' && c <= '6')
            moved(m_nav.choose_preset(static_cast<std::size_t>(c - '1')));
        break;
    }
}

void ExplorerWindow::handle(const SDL_Event& event, bool& quit)
{
    // Tested outside the switch because a run-time value cannot be a case label. Nothing is
    // fetched here: run() calls take_progress after the events, and that picks up the finished
    // picture.
    if (event.type == m_done_event) {
        m_dirty = true;
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        quit = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            quit = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            layout();
            m_dirty = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            m_dirty = true;
            break;
        // With no pointer over the window, the status line is given no cursor position.
        case SDL_WINDOWEVENT_LEAVE:
            m_cursor.reset();
            m_dirty = true;
            break;
        default:
            break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // Textures may be gone: make them anew and fill them again.
        if (m_diagram_texture != nullptr)
            SDL_DestroyTexture(m_diagram_texture);
        if (m_status_texture != nullptr)
            SDL_DestroyTexture(m_status_texture);
        // For an unchanged size layout() returns before making a diagram texture, so that one is
        // made here, while the emptied status texture makes layout() replace it. The repaint then
        // fills the diagram from the pixels in memory, without a new render.
        m_diagram_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                              m_diagram.width, m_diagram.height);
        m_status_texture = nullptr;
        m_status_pixels.clear();
        layout();
        repaint_diagram_columns(0, m_diagram.width - 1);
        m_dirty = true;
        break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_ESCAPE:
            quit = true;
            break;
        case SDLK_BACKSPACE:
            moved(m_nav.back());
            break;
        case SDLK_HOME:
            moved(m_nav.home());
            break;
        case SDLK_LEFT:
            moved(m_nav.pan(Direction::left));
            break;
        case SDLK_RIGHT:
            moved(m_nav.pan(Direction::right));
            break;
        case SDLK_UP:
            moved(m_nav.pan(Direction::up));
            break;
        case SDLK_DOWN:
            moved(m_nav.pan(Direction::down));
            break;
        default:
            break;
        }
        break;
    case SDL_TEXTINPUT:
        // Takes text of exactly one byte: a character outside ASCII has at least two bytes in
        // UTF-8 and is ignored, as is a longer text.
        if (event.text.text[0] != '\0' && event.text.text[1] == '\0')
            handle_text(event.text.text[0], quit);
        break;
    case SDL_MOUSEMOTION:
        m_cursor = diagram_pixel(event.motion.x, event.motion.y);
        // Outside the diagram the drag keeps its last inside position, so a zoom rectangle cannot
        // reach over the edge.
        if (m_cursor && (m_zoom_from || m_pan_from))
            m_drag_to = *m_cursor;
        m_dirty = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        // A drag can begin only on the diagram; a press over the status area does nothing.
        if (const auto at = diagram_pixel(event.button.x, event.button.y)) {
            m_drag_to = *at;
            if (event.button.button == SDL_BUTTON_LEFT)
                m_zoom_from = *at;
            else if (event.button.button == SDL_BUTTON_RIGHT)
                m_pan_from = *at;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (const auto at = diagram_pixel(event.button.x, event.button.y))
            m_drag_to = *at;
        if (event.button.button == SDL_BUTTON_LEFT && m_zoom_from) {
            // Copied out first, because the reset empties the optional; the reset in turn ends the
            // drag before the view changes.
            const Pixel from = *m_zoom_from;
            m_zoom_from.reset();
            // Letting go on the very pixel where the button went down is a click and zooms
            // nothing.
            if (from.x != m_drag_to.x || from.y != m_drag_to.y)
                moved(m_nav.zoom_to(from, m_drag_to));
        } else if (event.button.button == SDL_BUTTON_RIGHT && m_pan_from) {
            const Pixel from = *m_pan_from;
            m_pan_from.reset();
            // Release minus press: a drag from column 100 to column 130 hands over +30.
            moved(m_nav.drag(m_drag_to.x - from.x, m_drag_to.y - from.y));
        }
        m_dirty = true;
        break;
    case SDL_MOUSEWHEEL: {
        // SDL reports a turn away from the user as positive, and a flipped direction with the sign
        // reversed, which is undone here. A purely sideways turn leaves y at 0 and changes
        // nothing.
        int y = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            y = -y;
        // Where the pointer was when the wheel turned, not where it is now.
        if (const auto at = diagram_pixel(event.wheel.mouseX, event.wheel.mouseY)) {
            if (y > 0)
                moved(m_nav.zoom_in(*at));
            else if (y < 0)
                moved(m_nav.zoom_out(*at));
        }
        break;
    }
    default:
        break;
    }
}

// While the picture is incomplete this uploads the pixels as they stand; afterwards it first draws
// them anew from m_main, which is how highlights come and go.
void ExplorerWindow::repaint_diagram_columns(int first, int last)
{
    if (m_diagram_texture == nullptr || last < first)
        return;
    // Highlights need a counted comparison with as many pixels as the diagram, which keeps the
    // index into differs in range. A failed comparison has an empty differs and draws none.
    const bool overlay = m_comparison && m_comparison->counted && !m_comparison->differs.empty() &&
                         m_main_handled && m_comparison->differs.size() == m_diagram_pixels.size();
    if (m_main_handled && m_main && m_main->error().empty()) {
        // Every pixel is final: draw the picture, with the overlay over it.
        for (int y = 0; y < m_diagram.height; ++y) {
            for (int x = first; x <= last; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_diagram.width) +
                                      static_cast<std::size_t>(x);
                m_diagram_pixels[i] = 0xFF000000u | (overlay && m_comparison->differs[i] != 0
                                                         ? highlight_colour
                                                         : rgb_of(m_main->at(x, y)));
            }
        }
    }
    const SDL_Rect area {first, 0, last - first + 1, m_diagram.height};
    // The source starts at column first of the top row and advances by whole diagram rows: for
    // columns 10 to 19, each row gives 10 pixels and the rest is skipped.
    SDL_UpdateTexture(m_diagram_texture, &area, m_diagram_pixels.data() + first,
                      m_diagram.width * static_cast<int>(sizeof(Rgb32)));
}

void ExplorerWindow::repaint_status()
{
    StatusFacts facts;
    facts.region = m_nav.region();
    facts.size = m_diagram;
    // Without a current preset, the name comes from the options.
    facts.home_name = m_nav.preset() ? presets()[*m_nav.preset()].name : std::string_view(m_options.home_name);
    facts.depth = m_nav.depth();
    facts.cursor = m_cursor;
    facts.progress = m_progress;
    facts.magnification = magnification(m_nav.home_region(), m_nav.region());
    if (m_comparison) {
        const Comparison& c = *m_comparison;
        const std::string name(name_of(c.type));
        if (c.counted && c.rendering->error().empty())
            facts.comparison = name + " differs in " + with_thousands(c.count) + " of " +
                               with_thousands(c.differs.size()) + " pixels (highlighted)";
        else if (m_main_handled && m_main && !m_main->error().empty())
            facts.comparison = name + ": nothing to compare with";
        else
            facts.comparison = name + ": rendering for comparison";
    }
    // There is room for one message: the navigator's goes before the window's own, and a view that
    // cannot be drawn is reported only when both are empty.
    facts.message = !m_nav.message().empty() ? m_nav.message() : m_notice;
    if (const auto problem = m_nav.problem(); problem && facts.message.empty())
        facts.message = "cannot draw: " + *problem;
    paint_status(m_status_pixels, std::max(1, m_output_width), m_status_scale, status_content(facts));
    SDL_UpdateTexture(m_status_texture, nullptr, m_status_pixels.data(),
                      std::max(1, m_output_width) * static_cast<int>(sizeof(Rgb32)));
}

void ExplorerWindow::present()
{
    // Returns before m_dirty is cleared, which keeps the redraw pending.
    if ((SDL_GetWindowFlags(m_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0)
        return;  // drawn again when it is shown
    repaint_status();
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    SDL_Rect diagram {0, 0, m_diagram.width, m_diagram.height};
    if (m_pan_from) {
        // The picture follows the pointer until the button is let go.
        SDL_RenderSetClipRect(m_renderer, &diagram);
        // The clip keeps the moved picture off the status area. Dragging from column 100 to 130
        // shifts it 30 pixels to the right.
        SDL_Rect shifted = diagram;
        shifted.x += m_drag_to.x - m_pan_from->x;
        shifted.y += m_drag_to.y - m_pan_from->y;
        SDL_RenderCopy(m_renderer, m_diagram_texture, nullptr, &shifted);
        SDL_RenderSetClipRect(m_renderer, nullptr);
    } else {
        SDL_RenderCopy(m_renderer, m_diagram_texture, nullptr, &diagram);
    }
    if (m_zoom_from) {
        // Both corner pixels belong to the box, hence the + 1: columns 10 to 14 make it 5 wide.
        // min and abs let the drag go in any direction.
        const SDL_Rect box {std::min(m_zoom_from->x, m_drag_to.x), std::min(m_zoom_from->y, m_drag_to.y),
                            std::abs(m_drag_to.x - m_zoom_from->x) + 1, std::abs(m_drag_to.y - m_zoom_from->y) + 1};
        SDL_SetRenderDrawColor(m_renderer, 255, 255, 255, 255);
        SDL_RenderDrawRect(m_renderer, &box);
    }
    const SDL_Rect status {0, m_diagram.height, std::max(1, m_output_width), status_height(m_status_scale)};
    SDL_RenderCopy(m_renderer, m_status_texture, nullptr, &status);
    SDL_RenderPresent(m_renderer);
    m_dirty = false;
}

int ExplorerWindow::run()
{
    if (!open()) {
        std::fwrite(no_display_line.data(), 1, no_display_line.size(), stderr);
        return 1;
    }
    // A copy, so that the callback does not touch the window object from the worker's thread.
    // SDL_PushEvent may be called from any thread.
    const Uint32 done_event = m_done_event;
    m_service = std::make_unique<RenderService>(m_engine.render, [done_event] {
        SDL_Event event {};
        event.type = done_event;
        SDL_PushEvent(&event);
    });
    // Needs m_service: the first layout finds no texture yet, so it goes on to start_render.
    layout();
    bool quit = false;
    while (!quit) {
        SDL_Event event;
        // Waits for one event and then takes all that are queued, so a burst of pointer motion
        // costs one redraw. The short wait also applies while a redraw is pending.
        if (SDL_WaitEventTimeout(&event, busy() || m_dirty ? busy_wait_ms : idle_wait_ms) != 0) {
            handle(event, quit);
            while (!quit && SDL_PollEvent(&event) != 0)
                handle(event, quit);
        }
        // Comes after the events, which may have replaced m_main, and before present(), so that
        // new columns are in this frame.
        take_progress();
        if (m_dirty && !quit)
            present();
    }
    return 0;
}

}  // namespace

// Blocks until the user quits and then returns 0, or returns 1 if no window could be opened. The
// window object ends with this call, which stops the worker.
int run_explorer_window(Navigator navigator, const WindowOptions& options, Engine engine)
{
    ExplorerWindow window(std::move(navigator), options, std::move(engine));
    return window.run();
}

std::string_view key_help()
{
    return "  left drag      zoom to the rectangle\n"
           "  wheel          zoom x2 in or out around the pointer\n"
           "  arrows         pan by a quarter of the view (or drag with the right button)\n"
           "  Backspace      back to the view before\n"
           "  Home           back to the first view (the preset)\n"
           "  1 .. 6         logwide, logzoom, quadwide, quadzoom, logfine8, logfine16\n"
           "  + / -          one iteration more or less (2..20)\n"
           "  i              divergence test on or off\n"
           "  d              mark the pixels where double differs, and count them\n"
           "  m              the same for MPFR at 53 bits\n"
           "  s              save the picture (PNG) and its view (JSON)\n"
           "  q, Esc         quit\n";
}

}  // namespace pd::explorer
