#pragma once

#include "explorer/bindings.h"
#include "explorer/navigator.h"
#include "explorer/picture.h"
#include "explorer/status_line.h"
#include "views/orbit_table.h"
#include "views/pixel_explanation.h"
#include "views/view.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The explorer without a screen: what is shown and how it changes. A screen
// (the SDL window, the web page) turns its events into the calls below and
// paints what the session holds; it decides nothing itself. The session
// knows no window, thread, clock or file: pictures are computed by the
// PictureService it is given, saves go through the given function.
namespace pd::explorer {

// What the session needs from the system it runs on.
struct SessionServices {
    // Computes the pictures the session submits; owned by the session and
    // destroyed first, before any picture it may still be computing.
    std::unique_ptr<PictureService> pictures;
    // Saves a finished Real48 picture (with its view); returns the line for
    // the status area ("saved ...", or why not).
    std::function<std::string(const Picture&)> save;
    // Receives each line the explorer writes to its log (standard output
    // natively): the count of a finished comparison. May be empty.
    std::function<void(const std::string&)> log;
    // Computes the larger exports (S) apart from the pictures on screen;
    // finished ones are saved through `save`. Without it S says so.
    std::unique_ptr<PictureService> exports;
    // Writes the view of a region at a size as a view file alone (b);
    // returns the line for the status area. Without it b says so.
    std::function<std::string(const Region&, Size)> bookmark;
    // What the pictures are rendered on, one and more than one, as the
    // status line names them: "rendered in 38 ms on 15 threads".
    std::string renderer = "thread";
    std::string renderers = "threads";
};

// What a key did: nothing (it is not the explorer's; a screen may pass it
// on), what it means, or asked to quit (which is the screen's to carry out).
enum class KeyOutcome : std::uint8_t { ignored, done, quit };

// A button held over the diagram: where it went down and where the
// pointer is now.
struct Drag {
    Command command = Command::zoom_to_rectangle;  // or pan_by_drag
    Pixel from, to;
    bool control = false;  // Ctrl was held as the button went down
};

// The corner opposite `from` of the box a zoom drag from `from` to `to`
// stands for on a diagram of this size: the drag with the diagram's own
// shape, as wide or as high as the drag, whichever is the larger share.
Pixel zoom_corner(Pixel from, Pixel to, Size size);

// A drag shorter than this many pixels either way is a click.
inline constexpr int click_limit = 4;

// The export's size: the diagram's times this, within the views' limits.
inline constexpr int export_factor = 4;

// Differences fewer than one in this many pixels are also shown as strips
// along both axes of the diagram, so that they can be found.
inline constexpr std::uint64_t sparse_difference = 10000;
// The strips' width in pixels, along the bottom and the left edge.
inline constexpr int difference_strip = 4;

// A column range of the diagram, both ends included.
struct Columns {
    int first = 0;
    int last = -1;
    bool empty() const { return last < first; }
};

class Session {
public:
    // home_name names the start for the status line when it is no preset
    // (a view file's name). Nothing is rendered before the first resize().
    Session(Navigator navigator, std::string home_name, SessionServices services);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /*------------------------------------------------------------------------
    | What the user does. A move that changes the region starts its render
    | (cancelling the one in progress); a refused one says why in the status.
    *------------------------------------------------------------------------*/
    // The diagram's size in pixels; a new size renders anew.
    void resize(Size size);
    // A dragged rectangle, corners in any order.
    void zoom_to(Pixel from, Pixel to);
    // The wheel turned at a pixel: steps > 0 zooms in x2, steps < 0 out.
    void wheel(Pixel at, int steps);
    // A quarter of the view (the arrows), or the picture dragged by pixels.
    void pan(Direction direction);
    void pan_by(int dx, int dy);
    void back();
    bool forward();  // to the view back() left, while no move was made since; whether there was one
    void home();
    void preset(std::size_t index);
    void iterations(int delta);
    void toggle_divergence();
    // Turns the overlay of the pixels where type differs on, or off when it
    // is the one shown.
    void compare(NumberType type);
    // Saves the picture and its view now, or once its render is complete.
    void save();
    // The pointer over the diagram, for the cursor line; nothing when it left.
    void point_at(std::optional<Pixel> pixel);
    // Carries out a bound command that needs no pointer (not a gesture's);
    // false for quit, which is the screen's to carry out.
    bool perform(const Binding& binding);
    // A key as the user pressed it: it closes the help when that is shown,
    // Esc cancels a drag in progress, any other bound key is performed.
    KeyOutcome key(Input input);

    /*------------------------------------------------------------------------
    | The pointer's buttons. The screen reports them; the session decides
    | what they do: a left drag zooms to its rectangle, a right drag pans;
    | one shorter than click_limit pixels is a click (with Ctrl: the orbit
    | panel of that pixel).
    *------------------------------------------------------------------------*/
    void press(Key button, Pixel at, bool control);  // Key::left_drag or Key::right_drag
    void drag_to(Pixel at);
    void release(Pixel at);
    void cancel_drag();
    const std::optional<Drag>& drag() const { return m_drag; }
    // The corner opposite the drag's start of the box a zoom drag stands
    // for: the drag with the diagram's own shape (the larger share of
    // width or height decides), so that the zoomed picture is not stretched.
    Pixel zoom_box_corner() const;

    // The help over the diagram (what the picture means, then the keys),
    // until the next key; its lines wrapped into `columns` characters.
    void show_help();
    bool help_shown() const { return m_help; }
    std::vector<std::string> help_lines(std::size_t columns, bool (*shown)(Command) = nullptr) const
    {
        return help_panel_lines(columns, shown);
    }

    // The explanation of the pixel under the pointer (or `at`): its grid
    // point and orbits in Real48 and in double's own loop, both colours and
    // why they differ; again to close it. A move, Esc or a click closes it
    // too. The diagram marks its pixel with a crosshair.
    void toggle_orbit_panel();
    void open_orbit_panel(Pixel at);
    void close_orbit_panel();
    const std::optional<PixelExplanation>& orbit_panel() const { return m_orbit; }
    // The panel's lines, the one to stand out highlighted.
    std::vector<TextLine> orbit_panel_lines() const;
    // The panel's explanation as JSON (pixel_explanation_json), "null" while closed.
    std::string orbit_panel_json() const;

    // Centres the view on the next pixel, in sweep order, where the counted
    // comparison differs, and zooms in x8 around it; again, the one after
    // (from the view the walk started on), round to the first. Once the
    // zoomed view is compared, the orbit panel opens on its differing pixel
    // nearest the centre (its crosshair marks it).
    void next_difference();
    // The region at export_factor times the diagram's size, rendered apart
    // and saved as PNG and view file when complete.
    void export_large();
    // The view alone as a view file.
    void bookmark();

    /*------------------------------------------------------------------------
    | Progress. Call update() often (each frame): it takes the columns the
    | service finished and the pictures it completed.
    *------------------------------------------------------------------------*/
    void update();
    // A render or a comparison is in progress.
    bool busy() const;
    // Whether anything shown changed since the last call.
    bool take_changed();

    /*------------------------------------------------------------------------
    | What is shown.
    *------------------------------------------------------------------------*/
    Size size() const { return m_size; }
    // The diagram as every screen shows it, composed by the session:
    // row-major from the top, 0xFF000000 | 0xRRGGBB per pixel, black where
    // no column is ready yet; with a counted comparison the picture dimmed
    // and the highlight around each pixel where it differs.
    std::span<const std::uint32_t> diagram() const { return m_diagram; }
    // The columns of diagram() changed since the last call (the whole width
    // after a new size).
    Columns take_damage();
    // Per pixel, 1 where the counted comparison differs; empty without one.
    // The diagram shows a 3 x 3 mark around each, the rest dimmed.
    std::span<const std::uint8_t> overlay() const;
    // Orbits of the finished picture that left the range of Real48.
    std::uint64_t overflowed_orbits() const;
    // The lines of the status area.
    StatusContent status() const;
    // The axes' ticks, for labels at this scale of the built-in font.
    std::vector<Tick> param_ticks(int scale) const;
    std::vector<Tick> start_ticks(int scale) const;
    const Navigator& navigator() const { return m_nav; }

private:
    // A comparison picture against the Real48 one: which pixels differ, and how many.
    struct Comparison {
        NumberType type;
        std::shared_ptr<Picture> picture;
        std::vector<std::uint8_t> differs;  // per pixel, once counted
        std::vector<std::uint8_t> marked;   // differs, widened to 3 x 3
        std::uint64_t count = 0;
        bool counted = false;
        // Where differences are sparse: per column and per row, whether one
        // lies within a pixel (the strips along the axes); else empty.
        std::vector<std::uint8_t> columns_marked, rows_marked;
    };
    // The walk of `n`: the view it started on and its differing pixels.
    struct Walk {
        Region base;
        Size size;
        std::vector<std::uint8_t> differs;
        std::size_t next = 0;  // position in sweep order to search from
        Region shown;          // the region the last step zoomed to
    };

    void moved(bool changed);
    void start_render();
    void moved_picture(const std::vector<std::uint32_t>& before, const View& old);
    void finish_main();
    void finish_comparison();
    void repaint(int first, int last);
    void land_on_difference();
    bool main_complete() const;

    Navigator m_nav;
    std::string m_home_name;
    SessionServices m_services;

    Size m_size{};
    std::vector<std::uint32_t> m_diagram;
    Columns m_damage;
    bool m_changed = true;

    std::shared_ptr<Picture> m_main;
    std::vector<std::uint8_t> m_shown;  // per column: copied into m_diagram
    bool m_main_handled = false;
    std::string m_progress;
    std::optional<Comparison> m_comparison;
    int m_saves_pending = 0;  // save() while the render was running
    std::string m_notice;     // a message of the session's own (saves, comparisons)
    std::optional<Pixel> m_cursor;

    std::optional<Checked<View>> m_view;  // the region's view at the size, and its grid
    std::optional<ViewGrid> m_grid;
    std::vector<std::uint32_t> m_last_picture;  // the last complete diagram, for a render that fails
    std::optional<Drag> m_drag;
    bool m_help = false;
    std::optional<PixelExplanation> m_orbit;
    std::unique_ptr<PixelExplainer> m_explainer;  // of m_view, made for the first panel
    std::optional<Walk> m_walk;
    bool m_landing = false;  // n zoomed in: open the panel once the view is compared
    std::shared_ptr<Picture> m_export;
};

}  // namespace pd::explorer
