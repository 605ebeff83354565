/*
 * Shows an explorer session in an SDL window and feeds it the mouse and the keyboard. One loop
 * waits for an event or a timeout, passes what came to the session, lets it update, copies the
 * changed columns of its diagram into a texture and redraws if something is marked dirty. Workers
 * never draw: they push a registered event that wakes the loop. The window has to be open before
 * the session is made, because the session's wake function needs that event's number, and the
 * session has to exist before the first layout, which resizes it. Positions come in window units
 * and are converted to output pixels, then to diagram pixels, before the session sees them.
 */
#include "explorer/desktop/window.h"

#include "explorer/status_line.h"
#include "explorer/window_fit.h"
#include "platform/font.h"
#include "platform/sdl/video_start.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace pd::explorer {
namespace {

// Initialises SDL's video subsystem with the drivers that show a window, in
// SDL's own order (a driver named in SDL_VIDEODRIVER still wins); false,
// with SDL shut down again, when there is no such display. SDL's log goes
// nowhere. Call with standard error quiet (sdl::QuietStderr).
bool start_visible_video()
{
    // Set before the drivers are tried, so that their complaints are already discarded. The driver
    // choice has to come before SDL_Init, which picks the video driver.
    SDL_LogSetOutputFunction(sdl::discard_sdl_log, nullptr);
    if (!sdl::choose_visible_drivers({SDL_GetNumVideoDrivers, SDL_GetVideoDriver, SDL_SetHint})
        || SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();
        return false;
    }
    return true;
}

constexpr const char* title = "period-explorer";
// The smallest diagram the window can be shrunk to; open adds the room for axes and status through
// window_for.
constexpr int minimum_diagram_width = 160;
constexpr int minimum_diagram_height = 32;
constexpr int busy_wait_ms = 16;  // about one frame while something moves
// Only the longest wait with nothing to do: an event, a worker's included, ends it at once.
constexpr int idle_wait_ms = 500;

// A whole line with its own prefix and line end. run writes it by its length, since a string_view
// need not end in a zero.
constexpr std::string_view no_display_line
    = "period-explorer: no display to open a window on (is DISPLAY set to a running X server?)\n";

// The desktop's usable area (the whole first display where SDL cannot tell).
Size usable_desktop()
{
    // Each answer counts only if the call succeeds and gives a positive size. The last resort is
    // just the room a preset's picture needs at scale 1 with its surroundings, so the fit has
    // something sensible to work with.
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        return {usable.w, usable.h};
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
        return {mode.w, mode.h};
    return {preset_width + decoration_width, preset_height + decoration_height + status_height(1)};
}

// The named key an SDL key is bound as, or nothing.
std::optional<Key> named_key(SDL_Keycode sym)
{
    // Only keys that type no text of their own belong here. Letters and signs come as
    // SDL_TEXTINPUT; handling them here too would run their commands twice.
    switch (sym) {
    case SDLK_ESCAPE:
        return Key::escape;
    case SDLK_BACKSPACE:
        return Key::backspace;
    case SDLK_HOME:
        return Key::home;
    case SDLK_LEFT:
        return Key::left;
    case SDLK_RIGHT:
        return Key::right;
    case SDLK_UP:
        return Key::up;
    case SDLK_DOWN:
        return Key::down;
    case SDLK_F1:
        return Key::f1;
    default:
        return std::nullopt;
    }
}

// The command a gesture is bound to, or nothing.
std::optional<Command> gesture_command(Key gesture)
{
    // Asks the same table the help is made from, so a gesture does what the help says. The
    // character is 0, as for every input that is not typed text.
    if (const Binding* b = binding_for({gesture, 0}))
        return b->command;
    return std::nullopt;
}

// A panel of text as a texture with its alpha, or nothing.
SDL_Texture* panel_texture(SDL_Renderer* renderer, const TextPanel& panel)
{
    // The caller owns the texture and has to destroy it. An empty panel gives nullptr just as a
    // failed creation does, so callers have one case to test.
    if (panel.width <= 0 || panel.height <= 0)
        return nullptr;
    SDL_Texture* t
        = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, panel.width, panel.height);
    if (t == nullptr)
        return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // The pitch is in bytes, not pixels: a panel 200 wide has rows of 800.
    SDL_UpdateTexture(t, nullptr, panel.pixels.data(), panel.width * static_cast<int>(sizeof(std::uint32_t)));
    return t;
}

// Owns the session and the SDL objects, and is driven from run alone. The private methods count on
// open having succeeded, and those that touch the session on run having made it.
class ExplorerWindow {
public:
    explicit ExplorerWindow(const WindowOptions& options) : m_options(options) { }

    int run(const SessionStart& start);

private:
    bool open();
    void layout();
    void make_textures();
    void upload_damage();
    void handle(const SDL_Event& event, bool& quit);
    void press(Input input, bool& quit);
    void repaint_status();
    void draw_axes();
    SDL_Rect draw_panel(const std::vector<std::string>& lines, std::optional<std::size_t> highlighted,
                        std::optional<Pixel> avoid, int largest_scale = 0);
    void draw_help();
    void present();
    std::optional<Pixel> diagram_pixel(int window_x, int window_y) const;
    Pixel clamped_pixel(int window_x, int window_y) const;
    bool over_panel(int window_x, int window_y) const;
    bool busy() const;

    // A copy, so the window does not depend on how long the caller's options live.
    WindowOptions m_options;
    // Null until open has succeeded and again after the loop; run resets it explicitly so that it
    // ends before the window object does.
    std::unique_ptr<Session> m_session;
    // The event type SDL hands out in open. It is known only at run time, so handle compares it
    // before its switch.
    Uint32 m_done_event = 0;

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_diagram_texture = nullptr;
    SDL_Texture* m_status_texture = nullptr;

    // The renderer's size in pixels, which can differ from the window's size in window units on a
    // scaled display. Everything is drawn in these pixels.
    int m_output_width = 0;
    int m_output_height = 0;
    int m_status_scale = 1;
    WindowLayout m_layout;
    // Members rather than locals so that their storage is reused from one frame to the next.
    std::vector<Rgb32> m_left_pixels, m_strip_pixels;
    // The size m_diagram_texture was made for. Uploads compare it with the session's size, because
    // copying rows of another width would shear the picture.
    Size m_diagram{};
    // Its length also tells layout whether the status texture still fits; clearing it forces a new
    // one.
    std::vector<Rgb32> m_status_pixels;

    // Set by whatever changes the view and cleared only at the end of present, so a frame skipped
    // while the window is hidden is still owed.
    bool m_dirty = true;
    // Zero width means no panel, and then over_panel is false everywhere.
    SDL_Rect m_panel{0, 0, 0, 0};  // where the orbit panel was drawn, in output pixels
};

// Returns false at the first step that fails, without undoing earlier ones; run then ends the
// program's work with status 1.
bool ExplorerWindow::open()
{
    // The hints come before the things they affect: vsync is read when the renderer is made, the
    // scale quality when a texture is.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // presenting must never wait
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Lives until open returns, so run's line about a missing display is written after it has
    // gone.
    const sdl::QuietStderr quiet;
    if (!start_visible_video())
        return false;
    const Size usable = usable_desktop();
    const DiagramFit fit = fit_diagram(usable, m_options.diagram_size, m_options.whole_multiple);
    // Told on standard output, as the window opens smaller than was asked for.
    if (fit.shrunk) {
        std::printf("%s\n", shrunk_line(m_options.size_source, *m_options.diagram_size, usable, fit.diagram).c_str());
        std::fflush(stdout);
    }
    const Size diagram = fit.diagram;
    const Size window = window_for(diagram);
    // Created hidden and shown only once it has a renderer and a minimum size, so that no
    // unfinished window flashes up.
    m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window.width, window.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (m_window == nullptr)
        return false;
    // The accelerated renderer is preferred; the software one lets the window open where no such
    // driver works.
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
    if (m_renderer == nullptr)
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (m_renderer == nullptr)
        return false;
    const Size smallest = window_for({minimum_diagram_width, minimum_diagram_height});
    SDL_SetWindowMinimumSize(m_window, smallest.width, smallest.height);
    m_done_event = SDL_RegisterEvents(1);
    SDL_ShowWindow(m_window);
    // Needed for SDL_TEXTINPUT, from which the character keys are read.
    SDL_StartTextInput();
    return true;
}

// Fits the diagram and the status area to the window's pixels; the session
// renders anew when the diagram's size changed.
void ExplorerWindow::layout()
{
    // Asked anew each time instead of taken from the event, which reports window units.
    SDL_GetRendererOutputSize(m_renderer, &m_output_width, &m_output_height);
    m_layout = layout_of_window(m_output_width);
    m_status_scale = m_layout.scale;
    // At least 1 x 1, since SDL cannot make a texture without width or height. With an output 800
    // wide and a left margin of 60, the diagram gets 740 columns.
    const Size diagram{std::max(1, m_output_width - m_layout.left),
                       std::max(1, m_output_height - m_layout.strip - m_layout.status)};
    const int status_width = std::max(1, m_output_width);
    if (m_status_texture == nullptr
        || static_cast<int>(m_status_pixels.size()) != status_width * status_height(m_status_scale)) {
        if (m_status_texture != nullptr)
            SDL_DestroyTexture(m_status_texture);
        m_status_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                             status_width, status_height(m_status_scale));
        m_status_pixels.assign(
            static_cast<std::size_t>(status_width) * static_cast<std::size_t>(status_height(m_status_scale)), 0);
    }
    // The way out for a second event about the same resize: SDL can send both SIZE_CHANGED and
    // RESIZED, and the session should not start over for the latter. The null test lets the first
    // call through.
    if (diagram == m_diagram && m_diagram_texture != nullptr)
        return;
    m_diagram = diagram;
    if (m_diagram_texture != nullptr)
        SDL_DestroyTexture(m_diagram_texture);
    m_diagram_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          diagram.width, diagram.height);
    // After m_diagram and the texture have the new size, so that the upload below finds all three
    // in agreement.
    m_session->resize(diagram);
    upload_damage();
}

// Copies the columns of the session's diagram that changed into the texture.
void ExplorerWindow::upload_damage()
{
    const Columns damage = m_session->take_damage();
    if (m_diagram_texture == nullptr || damage.empty() || m_session->size() != m_diagram)
        return;
    // Both ends of the damage are inclusive, hence the + 1: columns 10 to 19 make an area 10 wide,
    // at the full height.
    const SDL_Rect area{damage.first, 0, damage.last - damage.first + 1, m_diagram.height};
    // The source starts at the first damaged column of the top row, while the pitch stays that of
    // the whole diagram, so each step down lands on the same column.
    SDL_UpdateTexture(m_diagram_texture, &area, m_session->diagram().data() + damage.first,
                      m_diagram.width * static_cast<int>(sizeof(Rgb32)));
}

// A drag counts as busy too, so the loop keeps its short wait while the picture or the box follows
// the pointer.
bool ExplorerWindow::busy() const { return m_session->busy() || m_session->drag().has_value(); }

std::optional<Pixel> ExplorerWindow::diagram_pixel(int window_x, int window_y) const
{
    int window_width = 1;
    int window_height = 1;
    SDL_GetWindowSize(m_window, &window_width, &window_height);
    // Scales before taking off the margin, which is in output pixels. With a window 800 wide, an
    // output of 1600 and a margin of 100, window x 300 becomes 600 and then diagram column 500. A
    // position in a margin or the status area gives nothing.
    const int x = window_x * m_output_width / std::max(1, window_width) - m_layout.left;
    const int y = window_y * m_output_height / std::max(1, window_height);
    if (x < 0 || y < 0 || x >= m_diagram.width || y >= m_diagram.height)
        return std::nullopt;
    return Pixel{x, y};
}

// The diagram's pixel nearest a window position: a drag that starts or
// goes on in the axis margins or the status area holds to the diagram.
Pixel ExplorerWindow::clamped_pixel(int window_x, int window_y) const
{
    int window_width = 1;
    int window_height = 1;
    SDL_GetWindowSize(m_window, &window_width, &window_height);
    const int x = window_x * m_output_width / std::max(1, window_width) - m_layout.left;
    const int y = window_y * m_output_height / std::max(1, window_height);
    // The same conversion as diagram_pixel, but held to the edge: on a diagram 640 wide, column
    // 700 becomes 639 and column -20 becomes 0.
    return {std::clamp(x, 0, std::max(0, m_diagram.width - 1)), std::clamp(y, 0, std::max(0, m_diagram.height - 1))};
}

bool ExplorerWindow::over_panel(int window_x, int window_y) const
{
    if (!m_session->orbit_panel() || m_panel.w <= 0)
        return false;
    int window_width = 1;
    int window_height = 1;
    SDL_GetWindowSize(m_window, &window_width, &window_height);
    // The left margin is not taken off here, because m_panel is in output pixels from the window's
    // corner, as draw_panel returned it.
    const int x = window_x * m_output_width / std::max(1, window_width);
    const int y = window_y * m_output_height / std::max(1, window_height);
    return x >= m_panel.x && x < m_panel.x + m_panel.w && y >= m_panel.y && y < m_panel.y + m_panel.h;
}

void ExplorerWindow::press(Input input, bool& quit)
{
    // quit is only ever set, never cleared, so a later key in the same batch cannot take it back.
    if (m_session->key(input) == KeyOutcome::quit)
        quit = true;
    m_dirty = true;
}

void ExplorerWindow::handle(const SDL_Event& event, bool& quit)
{
    // The event carries no result; it ends the wait, and the loop's update and upload after it do
    // the work.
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
        case SDL_WINDOWEVENT_LEAVE:
            // Without this the session would go on using the last pixel the pointer was over.
            m_session->point_at(std::nullopt);
            m_dirty = true;
            break;
        default:
            break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: {
        // Textures may be gone: make them anew and fill them again.
        if (m_diagram_texture != nullptr)
            SDL_DestroyTexture(m_diagram_texture);
        if (m_status_texture != nullptr)
            SDL_DestroyTexture(m_status_texture);
        m_diagram_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                              m_diagram.width, m_diagram.height);
        // Null and empty together make layout build the status texture again. The diagram's
        // texture is replaced here instead, because layout would leave it alone at an unchanged
        // size.
        m_status_texture = nullptr;
        m_status_pixels.clear();
        layout();
        // The new texture is blank, and the damage covers only columns changed lately, so the
        // whole diagram is copied.
        if (m_session->size() == m_diagram)
            SDL_UpdateTexture(m_diagram_texture, nullptr, m_session->diagram().data(),
                              m_diagram.width * static_cast<int>(sizeof(Rgb32)));
        m_dirty = true;
        break;
    }
    case SDL_KEYDOWN:
        if (const auto key = named_key(event.key.keysym.sym))
            press({*key, 0}, quit);
        break;
    case SDL_TEXTINPUT:
        // Only text of a single byte is a key here: "d" passes, while "é" takes two bytes in UTF-8
        // and is dropped, as is longer text from an input method.
        if (event.text.text[0] != '\0' && event.text.text[1] == '\0')
            press({Key::character, event.text.text[0]}, quit);
        break;
    case SDL_MOUSEMOTION: {
        const std::optional<Pixel> at = diagram_pixel(event.motion.x, event.motion.y);
        // The pointer may be nowhere on the diagram, but a drag needs an end, so the two get
        // different conversions of the same position.
        m_session->point_at(at);
        if (m_session->drag())
            m_session->drag_to(clamped_pixel(event.motion.x, event.motion.y));
        m_dirty = true;
        break;
    }
    case SDL_MOUSEBUTTONDOWN: {
        // Anywhere in the window: a drag from a margin starts at the
        // diagram's nearest pixel. A press on the orbit panel is the panel's.
        if (over_panel(event.button.x, event.button.y))
            break;
        const Pixel at = clamped_pixel(event.button.x, event.button.y);
        const bool control = (SDL_GetModState() & KMOD_CTRL) != 0;
        if (event.button.button == SDL_BUTTON_LEFT)
            m_session->press(Key::left_drag, at, control);
        else if (event.button.button == SDL_BUTTON_RIGHT)
            m_session->press(Key::right_drag, at, control);
        break;
    }
    case SDL_MOUSEBUTTONUP:
        // A release without a drag is normal, for example after a press on the orbit panel, which
        // started none.
        if (m_session->drag())
            m_session->release(clamped_pixel(event.button.x, event.button.y));
        m_dirty = true;
        break;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign, so it is turned back to make the same
        // movement zoom the same way.
        int y = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            y = -y;
        // Where the pointer was when the wheel turned, not where it is now.
        if (const auto at = diagram_pixel(event.wheel.mouseX, event.wheel.mouseY);
            at && gesture_command(Key::wheel) == Command::zoom_at_pointer)
            m_session->wheel(*at, y);
        break;
    }
    default:
        break;
    }
}

void ExplorerWindow::repaint_status()
{
    paint_status(m_status_pixels, std::max(1, m_output_width), m_status_scale, m_session->status());
    SDL_UpdateTexture(m_status_texture, nullptr, m_status_pixels.data(),
                      std::max(1, m_output_width) * static_cast<int>(sizeof(Rgb32)));
}

// The axes in their margins, from the session's ticks.
void ExplorerWindow::draw_axes()
{
    // The left margin runs down past the diagram to cover the corner, and the strip starts to the
    // right of it, so together they leave no gap and do not overlap.
    const Size left{m_layout.left, m_diagram.height + m_layout.strip};
    const Size strip{m_diagram.width, m_layout.strip};
    if (left.width <= 0 || strip.height <= 0)
        return;
    m_left_pixels.resize(static_cast<std::size_t>(left.width) * static_cast<std::size_t>(left.height));
    m_strip_pixels.resize(static_cast<std::size_t>(strip.width) * static_cast<std::size_t>(strip.height));
    paint_axes(m_left_pixels, left, m_strip_pixels, strip, m_layout.scale, m_session->param_ticks(m_layout.scale),
               m_session->start_ticks(m_layout.scale));
    const auto put = [&](const std::vector<Rgb32>& pixels, Size size, int x, int y) {
        std::vector<std::uint32_t> argb(pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i)
            argb[i] = 0xFF000000u | pixels[i];
        TextPanel panel{size.width, size.height, std::move(argb)};
        if (SDL_Texture* t = panel_texture(m_renderer, panel)) {
            const SDL_Rect at{x, y, size.width, size.height};
            SDL_RenderCopy(m_renderer, t, nullptr, &at);
            SDL_DestroyTexture(t);
        }
    };
    put(m_left_pixels, left, 0, 0);
    put(m_strip_pixels, strip, m_layout.left, m_diagram.height);
}

// A panel of lines over the diagram, at the status area's scale (or at
// largest_scale when that is given; smaller only where it would not fit
// the diagram), in the corner farthest from the pixel it must not cover
// (the top left without one); where it is.
SDL_Rect ExplorerWindow::draw_panel(const std::vector<std::string>& lines, std::optional<std::size_t> highlighted,
                                    std::optional<Pixel> avoid, int largest_scale)
{
    const int first_scale = largest_scale > 0 ? largest_scale : m_status_scale;
    TextPanel panel = text_panel(lines, first_scale, highlighted, m_diagram.width);
    // Tries one scale less each time until the panel fits or scale 1 is reached. A panel too large
    // even then is cropped below to its top left part, not squeezed.
    for (int scale = first_scale - 1; scale >= 1 && (panel.width > m_diagram.width || panel.height > m_diagram.height);
         --scale)
        panel = text_panel(lines, scale, highlighted, m_diagram.width);
    SDL_Texture* texture = panel_texture(m_renderer, panel);
    if (texture == nullptr)
        return {0, 0, 0, 0};
    const int w = std::min(panel.width, m_diagram.width);
    const int h = std::min(panel.height, m_diagram.height);
    bool right = false;
    bool bottom = false;
    if (avoid) {
        // For a diagram 640 wide and a pixel at x 100, the panel goes to the right edge, starting
        // at 640 - w plus the left margin; at x 500 it starts right at the margin.
        right = avoid->x < m_diagram.width / 2;
        bottom = avoid->y < m_diagram.height / 2;
    }
    const SDL_Rect at{m_layout.left + (right ? m_diagram.width - w : 0), bottom ? m_diagram.height - h : 0, w, h};
    const SDL_Rect part{0, 0, w, h};
    SDL_RenderCopy(m_renderer, texture, &part, &at);
    SDL_DestroyTexture(texture);
    return at;
}

// The help at the status area's scale, wrapped to the diagram's width;
// smaller where its lines would not fit the diagram's height.
void ExplorerWindow::draw_help()
{
    std::vector<std::string> lines;
    int scale = m_status_scale;
    for (; scale >= 1; --scale) {
        // Two columns are held back, and the height test below likewise counts two lines more than
        // the text. Were a glyph 8 wide, a diagram of 640 at scale 2 would hold 640 / 16 - 2 = 38
        // columns. A smaller scale gains twice: the lines are lower, and the wider columns make
        // fewer of them.
        const int columns = std::max(1, m_diagram.width / (glyph_width * scale) - 2);
        lines = m_session->help_lines(static_cast<std::size_t>(columns));
        if (scale == 1 || (static_cast<int>(lines.size()) + 2) * status_line_pitch * scale <= m_diagram.height)
            break;
    }
    // The scale is passed on because the lines were wrapped for it; the default would start again
    // from the status area's. At scale 1 what still does not fit is cropped by draw_panel.
    draw_panel(lines, std::nullopt, std::nullopt, scale);
}

// Draws the whole frame from back to front: axes, diagram, zoom box, orbit panel, help, status.
// Later parts cover earlier ones, so the help lies over the panel and the status area stays
// readable over everything.
void ExplorerWindow::present()
{
    if ((SDL_GetWindowFlags(m_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0)
        return;  // drawn again when it is shown
    repaint_status();
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    draw_axes();
    SDL_Rect diagram{m_layout.left, 0, m_diagram.width, m_diagram.height};
    const std::optional<Drag>& drag = m_session->drag();
    // The axes are already drawn, so without the clip the shifted picture would run over them.
    // Dragging from x 100 to x 130 moves it 30 to the right and leaves 30 black columns behind it.
    if (drag && drag->command == Command::pan_by_drag) {
        // The picture follows the pointer until the button is let go.
        SDL_RenderSetClipRect(m_renderer, &diagram);
        SDL_Rect shifted = diagram;
        shifted.x += drag->to.x - drag->from.x;
        shifted.y += drag->to.y - drag->from.y;
        SDL_RenderCopy(m_renderer, m_diagram_texture, nullptr, &shifted);
        SDL_RenderSetClipRect(m_renderer, nullptr);
    } else {
        SDL_RenderCopy(m_renderer, m_diagram_texture, nullptr, &diagram);
    }
    if (drag && drag->command == Command::zoom_to_rectangle) {
        // The box the zoom will show: the drag with the diagram's shape.
        const Pixel to = m_session->zoom_box_corner();
        // Both corner pixels belong to the box, hence the + 1: from x 10 to x 19 it is 10 wide.
        // min and abs let the drag go in any direction.
        const SDL_Rect box{m_layout.left + std::min(drag->from.x, to.x), std::min(drag->from.y, to.y),
                           std::abs(to.x - drag->from.x) + 1, std::abs(to.y - drag->from.y) + 1};
        SDL_SetRenderDrawColor(m_renderer, 255, 255, 255, 255);
        SDL_RenderDrawRect(m_renderer, &box);
    }
    if (m_session->orbit_panel()) {
        std::vector<std::string> lines;
        std::optional<std::size_t> highlighted;
        for (const TextLine& line : m_session->orbit_panel_lines()) {
            // Taken before the line is added, so it is that line's own index. Were several lines
            // highlighted, the last would count.
            if (line.highlighted)
                highlighted = lines.size();
            lines.push_back(line.text);
        }
        const PixelExplanation& e = *m_session->orbit_panel();
        // Kept for over_panel, so that a press on the panel as last drawn starts no drag.
        m_panel = draw_panel(lines, highlighted, Pixel{e.x, e.y});
    } else {
        m_panel = {0, 0, 0, 0};
    }
    if (m_session->help_shown())
        draw_help();
    const SDL_Rect status{0, m_diagram.height + m_layout.strip, std::max(1, m_output_width), m_layout.status};
    SDL_RenderCopy(m_renderer, m_status_texture, nullptr, &status);
    SDL_RenderPresent(m_renderer);
    m_dirty = false;
}

// Returns 1 when no window could be opened, and 0 once the user has quit.
int ExplorerWindow::run(const SessionStart& start)
{
    if (!open()) {
        std::fwrite(no_display_line.data(), 1, no_display_line.size(), stderr);
        return 1;
    }
    const Uint32 done_event = m_done_event;
    // Called from the workers, so it does nothing but push an event, which SDL allows from any
    // thread. It captures the number by value and does not touch the window object.
    m_session = start([done_event] {
        SDL_Event event{};
        event.type = done_event;
        SDL_PushEvent(&event);
    });
    layout();
    bool quit = false;
    while (!quit) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, busy() || m_dirty ? busy_wait_ms : idle_wait_ms) != 0) {
            handle(event, quit);
            // Empties the queue before drawing, so a burst of mouse movements costs one frame
            // instead of one each.
            while (!quit && SDL_PollEvent(&event) != 0)
                handle(event, quit);
        }
        // Runs after a timeout as well, so the session advances without any input. The upload
        // follows it and comes before present, so the frame shows the columns just finished.
        m_session->update();
        upload_damage();
        if (m_session->take_changed())
            m_dirty = true;
        if (m_dirty && !quit)
            present();
    }
    // The session (and its worker) goes before the window. SDL is left open:
    // the window goes with the process, and what SDL and the libraries it
    // loaded hold stays reachable for a leak check (SDL_Quit would unload
    // them first).
    m_session.reset();
    return 0;
}

}  // namespace

// Blocks until the window is closed. start is called at most once, and not at all if the window
// cannot be opened.
int run_explorer_window(const WindowOptions& options, const SessionStart& start)
{
    ExplorerWindow window(options);
    return window.run(start);
}

}  // namespace pd::explorer
