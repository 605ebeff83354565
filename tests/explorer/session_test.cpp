// The explorer's session without a screen: renders started, shown column by
// column, cancelled and finished; comparisons and their overlay; saves that
// wait for their picture; the key bindings and their help.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "explorer/session.h"

#include <nlohmann/json.hpp>

namespace pd::explorer {
namespace {

constexpr Size small{4, 3};

// Pictures as the page's workers would hand them in: the test decides when
// each column is done. Submitting cancels the pictures not yet finished.
struct Pictures {
    std::vector<std::shared_ptr<Picture>> submitted;
    int cancel_alls = 0;

    // Null while nothing is submitted. The newest picture may be a comparison or an export;
    // Fixture::main() looks for the Real48 one.
    std::shared_ptr<Picture> last() const { return submitted.empty() ? nullptr : submitted.back(); }
};

class FakeService final : public PictureService {
public:
    explicit FakeService(Pictures& pictures) : m_pictures(pictures) { }
    void submit(std::shared_ptr<Picture> picture) override
    {
        cancel_unfinished();
        m_pictures.submitted.push_back(std::move(picture));
    }
    void cancel_all() override
    {
        ++m_pictures.cancel_alls;
        cancel_unfinished();
    }

private:
    void cancel_unfinished()
    {
        // Finished pictures are passed over, so cancelled() on a picture tells that it was still
        // being rendered when it was replaced.
        for (const auto& p : m_pictures.submitted)
            if (!p->finished())
                p->cancel();
    }
    // A reference, so the Pictures must outlive the service and with it the session.
    Pictures& m_pictures;
};

// Colour of a test picture's pixel.
using Paint = std::function<std::uint8_t(int x, int y)>;

// Neighbours differ by 1 across and by 2 down, so a misplaced column or row shows up. On the 4x3
// view the values run from 0 to 3 + 2 * 2 = 7.
std::uint8_t stripes(int x, int y) { return static_cast<std::uint8_t>((x + 2 * y) % 16); }

void draw_column(Picture& p, int x, const Paint& paint)
{
    for (int y = 0; y < p.size().height; ++y)
        p.canvas().put_pixel(x, y, paint(x, y));
    // Marked after the whole column is painted, because from here on the session may copy it to
    // the diagram.
    p.mark_ready(x);
}

// Paints the whole picture even when an error is given, so a failed render in these tests is
// failed by its error text and not by absent pixels. The 2600 microseconds appear as "3 ms" in the
// status line, and the 2 as "2 threads".
void draw_all(Picture& p, const Paint& paint, std::string error = {})
{
    for (int x = 0; x < p.size().width; ++x)
        draw_column(p, x, paint);
    p.finish(std::move(error), std::chrono::microseconds(2600), 2);
}

// What the diagram holds for a palette colour: its RGB with the top byte set to 0xFF.
std::uint32_t shown(std::uint8_t colour) { return 0xFF000000u | rgb_of(colour); }

struct Fixture {
    Pictures pictures;
    // Kept apart from the pictures on screen, so that submitting an export cancels no screen
    // render and the other way round.
    Pictures exports;
    std::vector<std::string> logged;
    // Plain pointers, compared by address; the pictures stay alive through the shared pointers in
    // the two Pictures.
    std::vector<const Picture*> saved;
    std::vector<std::pair<Region, Size>> bookmarks;
    // Declared last and so destroyed first, while the pictures and vectors its services refer to
    // still exist.
    std::unique_ptr<Session> session;

    explicit Fixture(std::string_view preset = "logwide", Size size = small,
                     const std::function<void(SessionServices&)>& adjust = {})
    {
        SessionServices services;
        services.pictures = std::make_unique<FakeService>(pictures);
        services.exports = std::make_unique<FakeService>(exports);
        services.save = [this](const Picture& p) {
            saved.push_back(&p);
            return std::string("saved it");
        };
        services.bookmark = [this](const Region& r, Size s) {
            bookmarks.emplace_back(r, s);
            return std::string("bookmarked it");
        };
        services.log = [this](const std::string& line) { logged.push_back(line); };
        if (adjust)
            adjust(services);
        const std::size_t index = *preset_index(preset);
        session = std::make_unique<Session>(Navigator(presets()[index].region, index, size), "", std::move(services));
        session->resize(size);
    }
    // The latest Real48 picture submitted.
    Picture& main()  // NOLINT(bugprone-exception-escape): a member of the fixture, not the program's main
    {
        for (auto p = pictures.submitted.rbegin(); p != pictures.submitted.rend(); ++p)
            if ((*p)->type() == NumberType::real48)
                return **p;
        throw std::logic_error("no picture");
    }
    std::string line(std::size_t i) const { return session->status().lines[i].text; }
};

TEST(Session, ShowsEachColumnAsItIsReadyAndTheTimeOnceFinished)
{
    Fixture f;
    ASSERT_EQ(f.pictures.submitted.size(), 1u);
    EXPECT_EQ(f.main().type(), NumberType::real48);
    EXPECT_TRUE(same_region(f.main().region(), presets()[0].region));
    EXPECT_EQ(f.main().size(), small);
    EXPECT_TRUE(f.session->busy());
    // Columns are inclusive at both ends, so 0 to 3 is the full width of 4: a new view has to be
    // painted whole.
    const Columns whole = f.session->take_damage();
    EXPECT_EQ(whole.first, 0);
    EXPECT_EQ(whole.last, 3);
    EXPECT_NE(f.line(where_line).find("rendering"), std::string::npos) << f.line(3);

    // Column 2 goes first to show that columns may become ready in any order.
    draw_column(f.main(), 2, stripes);
    f.session->update();
    const Columns one = f.session->take_damage();
    EXPECT_EQ(one.first, 2);
    EXPECT_EQ(one.last, 2);
    // Taking the damage clears it, so a second call without an update in between finds nothing to
    // repaint.
    EXPECT_TRUE(f.session->take_damage().empty());
    // The diagram is stored row by row. Columns not yet ready stay opaque black.
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            EXPECT_EQ(f.session->diagram()[static_cast<std::size_t>(y * small.width + x)],
                      x == 2 ? shown(stripes(x, y)) : 0xFF000000u)
                << x << ", " << y;
    EXPECT_EQ(f.line(where_line), "logwide  4x3  depth 0  zoom x1.00E+00  rendering 25%");

    draw_all(f.main(), stripes);
    f.session->update();
    EXPECT_FALSE(f.session->busy());
    EXPECT_EQ(f.line(where_line), "logwide  4x3  depth 0  zoom x1.00E+00  rendered in 3 ms on 2 threads");
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            EXPECT_EQ(f.session->diagram()[static_cast<std::size_t>(y * small.width + x)], shown(stripes(x, y)));
}

TEST(Session, AMoveCancelsTheRenderInProgressAndRendersTheNewRegion)
{
    Fixture f;
    const std::shared_ptr<Picture> first = f.pictures.last();
    f.session->zoom_to({0, 0}, {2, 2});
    ASSERT_EQ(f.pictures.submitted.size(), 2u);
    // Still unfinished when the zoom submits its successor, so the service cancels it.
    EXPECT_TRUE(first->cancelled());
    EXPECT_TRUE(same_region(f.main().region(), f.session->navigator().region()));
    EXPECT_EQ(f.session->navigator().depth(), 1u);

    // A refused move renders nothing and says why.
    f.session->iterations(+13);
    // The preset has 8 iterations, and 8 + 13 = 21 is one over the limit, so the move is refused
    // without a new picture.
    EXPECT_EQ(f.pictures.submitted.size(), 2u);
    EXPECT_EQ(f.line(message_line), "iterations stay within 2..20");

    // A bound key moves as the call does; quit is the screen's.
    EXPECT_TRUE(f.session->perform(*binding_for({Key::character, '+'})));
    EXPECT_EQ(f.main().region().iterations, 9);
    EXPECT_TRUE(f.session->perform(*binding_for({Key::backspace, 0})));
    EXPECT_EQ(f.main().region().iterations, 8);
    // False tells the caller to quit; the session itself submits nothing for it.
    EXPECT_FALSE(f.session->perform(*binding_for({Key::escape, 0})));
    // The four are the first view, the zoom, the added iteration and the step back.
    EXPECT_EQ(f.pictures.submitted.size(), 4u);

    // The same size again is no new render; another size is.
    f.session->resize(small);
    EXPECT_EQ(f.pictures.submitted.size(), 4u);
    f.session->resize({5, 3});
    EXPECT_EQ(f.pictures.submitted.size(), 5u);
    EXPECT_EQ(f.session->diagram().size(), 15u);
}

TEST(Session, ASaveWaitsForItsPictureAndLapsesWhenTheViewChanges)
{
    Fixture f;
    f.session->save();
    // The save is remembered, not refused: the picture is handed over by the update() that finds
    // it finished.
    EXPECT_EQ(f.line(message_line), "saving when the render is complete");
    EXPECT_TRUE(f.saved.empty());
    draw_all(f.main(), stripes);
    f.session->update();
    ASSERT_EQ(f.saved.size(), 1u);
    EXPECT_EQ(f.saved[0], &f.main());
    EXPECT_EQ(f.line(message_line), "saved it");

    f.session->pan(Direction::up);
    f.session->save();
    // The second pan replaces the view whose save was pending, so that save is dropped with a
    // message.
    f.session->pan(Direction::up);
    EXPECT_EQ(f.line(message_line), "not saved: the view changed before its render was complete");
    draw_all(f.main(), stripes);
    f.session->update();
    // The save must not pass on to the new view's picture, although that one does complete.
    EXPECT_EQ(f.saved.size(), 1u);
}

TEST(Session, AFailedRenderLeavesNothingToSaveOrCompare)
{
    Fixture f;
    // Asked for before the picture is done, so it waits; the failure below must drop it instead of
    // starting a second render.
    f.session->compare(NumberType::binary64);
    draw_all(f.main(), stripes, "the orbit overflows");
    f.session->update();
    EXPECT_EQ(f.line(where_line), "logwide  4x3  depth 0  zoom x1.00E+00  render failed");
    EXPECT_EQ(f.line(message_line), "the orbit overflows");
    EXPECT_EQ(f.pictures.submitted.size(), 1u) << "no comparison without a picture";
    f.session->save();
    // No earlier picture exists to fall back on here, unlike after a failure that follows a good
    // render.
    EXPECT_EQ(f.line(message_line), "nothing to save: no picture");
    EXPECT_TRUE(f.saved.empty());
}

TEST(Session, AComparisonMarksAndCountsExactlyThePixelsThatDiffer)
{
    Fixture f;
    // Asked for while the picture renders: it starts once the picture is done.
    f.session->compare(NumberType::binary64);
    EXPECT_EQ(f.pictures.submitted.size(), 1u);
    EXPECT_EQ(f.line(comparison_line), "double: rendering for comparison");
    draw_all(f.main(), stripes);
    f.session->update();
    ASSERT_EQ(f.pictures.submitted.size(), 2u);
    Picture& peer = *f.pictures.last();
    EXPECT_EQ(peer.type(), NumberType::binary64);
    EXPECT_TRUE(same_region(peer.region(), f.main().region()));
    const auto different = [](int x, int y) { return (x == 1 && y == 0) || (x == 3 && y == 2); };
    draw_all(peer, [&](int x, int y) { return static_cast<std::uint8_t>(stripes(x, y) ^ (different(x, y) ? 1 : 0)); });
    (void)f.session->take_damage();
    f.session->update();
    ASSERT_EQ(f.logged.size(), 1u);
    EXPECT_EQ(f.logged[0], "double differs in 2 of 12 pixels");
    EXPECT_EQ(f.line(comparison_line), "double differs in 2 of 12 pixels (highlighted)");
    const Columns repainted = f.session->take_damage();
    EXPECT_EQ(repainted.first, 0);
    EXPECT_EQ(repainted.last, 3);
    ASSERT_EQ(f.session->overlay().size(), 12u);
    // Each differing pixel stands out with the eight around it; the rest
    // is dimmed to half.
    const auto near_one = [&](int x, int y) {
        for (int v = y - 1; v <= y + 1; ++v)
            for (int u = x - 1; u <= x + 1; ++u)
                if (different(u, v))
                    return true;
        return false;
    };
    int dimmed = 0;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            const auto i
                = static_cast<std::size_t>(y) * static_cast<std::size_t>(small.width) + static_cast<std::size_t>(x);
            EXPECT_EQ(f.session->overlay()[i], different(x, y) ? 1 : 0) << x << ", " << y;
            const std::uint32_t half = 0xFF000000u | ((rgb_of(stripes(x, y)) >> 1) & 0x7F7F7Fu);
            EXPECT_EQ(f.session->diagram()[i], near_one(x, y) ? 0xFF000000u | highlight_colour : half)
                << x << ", " << y;
            dimmed += near_one(x, y) ? 0 : 1;
        }
    EXPECT_EQ(dimmed, 3);  // of 4 x 3, (3, 0), (0, 2) and (1, 2) are two away from both

    // The same key again: the overlay goes, the picture is whole again.
    f.session->compare(NumberType::binary64);
    EXPECT_TRUE(f.session->overlay().empty());
    EXPECT_EQ(f.line(comparison_line), "");
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            EXPECT_EQ(f.session->diagram()[static_cast<std::size_t>(y * small.width + x)], shown(stripes(x, y)));

    // The other type replaces a running comparison.
    f.session->compare(NumberType::binary64);
    const std::shared_ptr<Picture> running = f.pictures.last();
    f.session->compare(NumberType::mpfr53);
    EXPECT_TRUE(running->cancelled());
    EXPECT_EQ(f.pictures.last()->type(), NumberType::mpfr53);
    draw_all(*f.pictures.last(), stripes, "this build has no MPFR");
    f.session->update();
    EXPECT_EQ(f.line(message_line), "MPFR 53: this build has no MPFR");
}

TEST(Session, ThePointerShowsItsParamAndStart)
{
    Fixture f;
    EXPECT_EQ(f.line(cursor_line), "cursor  (move the pointer over the diagram)");
    // The bottom-left pixel: the region's low bounds, the grid point's own
    // values, and what its pixel shows (x_3 is about a million: beyond 1000).
    f.session->point_at(Pixel{0, 2});
    EXPECT_EQ(f.line(cursor_line), "cursor  param -5.0000000000E+00  start -1.0000000000E+00    diverged");
    f.session->point_at(std::nullopt);
    EXPECT_EQ(f.line(cursor_line), "cursor  (move the pointer over the diagram)");
}

// A rubber band cancelled with Esc zooms nowhere and quits nothing; one
// under 4 pixels either way is a click; the right button pans from 4 pixels.
TEST(Session, EscCancelsADragAndTinyDragsAreClicks)
{
    Fixture f("logwide", {64, 48});
    const Region home = f.session->navigator().region();
    f.session->press(Key::left_drag, {10, 10}, false);
    f.session->drag_to({40, 30});
    ASSERT_TRUE(f.session->drag().has_value());
    EXPECT_EQ(f.session->drag()->to.x, 40);
    EXPECT_EQ(f.session->key({Key::escape, 0}), KeyOutcome::done) << "Esc during a drag is no quit";
    EXPECT_FALSE(f.session->drag().has_value());
    f.session->release({40, 30});
    EXPECT_TRUE(same_region(f.session->navigator().region(), home));
    EXPECT_EQ(f.pictures.submitted.size(), 1u);
    EXPECT_EQ(f.session->key({Key::escape, 0}), KeyOutcome::quit) << "without a drag Esc quits";

    // A zoom drag stands for the box with the diagram's shape (64 x 48: 4 : 3)
    // whose larger share is the drag's: at least 4 pixels either way zooms,
    // 40 x 3 as much as 40 x 30.
    const struct {
        Key button;
        Pixel from, to;
        bool moves;
        Pixel corner;  // of the box zoomed to
    } drags[] = {
        {Key::left_drag, {10, 10}, {13, 13}, false, {}},  // 3 either way: a click
        {Key::left_drag, {10, 10}, {7, 7}, false, {}},
        {Key::left_drag, {10, 10}, {14, 14}, true, {15, 14}},  // 4 high: 5 1/3 wide
        {Key::left_drag, {10, 10}, {50, 13}, true, {50, 40}},  // 40 wide, 3 high: 40 x 30
        {Key::left_drag, {10, 10}, {13, 40}, true, {50, 40}},  // 30 high, 3 wide: 40 x 30
        {Key::left_drag, {50, 40}, {10, 38}, true, {10, 10}},  // to the top left
        {Key::right_drag, {10, 10}, {12, 13}, false, {}},
        {Key::right_drag, {10, 10}, {10, 14}, true, {}},  // straight down: a pan
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(std::to_string(d.to.x) + ", " + std::to_string(d.to.y));
        const std::size_t depth = f.session->navigator().depth();
        f.session->press(d.button, d.from, false);
        f.session->drag_to(d.to);
        if (d.button == Key::left_drag) {
            EXPECT_EQ(f.session->zoom_box_corner().x, d.moves ? d.corner.x : f.session->zoom_box_corner().x);
            EXPECT_EQ(f.session->zoom_box_corner().y, d.moves ? d.corner.y : f.session->zoom_box_corner().y);
        }
        f.session->release(d.to);
        EXPECT_EQ(f.session->navigator().depth(), depth + (d.moves ? 1 : 0));
        if (d.moves && d.button == Key::left_drag) {
            EXPECT_TRUE(same_region(f.session->navigator().region(), *zoomed_to(home, {64, 48}, d.from, d.corner)));
            f.session->back();
        }
    }

    // A click with Ctrl opens the orbit panel of the clicked pixel.
    EXPECT_FALSE(f.session->orbit_panel().has_value());
    f.session->press(Key::left_drag, {5, 47}, true);
    f.session->release({6, 46});
    ASSERT_TRUE(f.session->orbit_panel().has_value());
    ASSERT_TRUE(f.session->orbit_panel()->real48.has_value());
    EXPECT_EQ(f.session->orbit_panel()->real48->point, (GridPoint{5, 0}));
    // Esc closes it and quits nothing; so does a click outside it.
    EXPECT_EQ(f.session->key({Key::escape, 0}), KeyOutcome::done);
    EXPECT_FALSE(f.session->orbit_panel().has_value());
    f.session->press(Key::left_drag, {5, 47}, true);
    f.session->release({5, 47});
    ASSERT_TRUE(f.session->orbit_panel().has_value());
    f.session->press(Key::left_drag, {30, 20}, false);
    f.session->release({31, 20});
    EXPECT_FALSE(f.session->orbit_panel().has_value());
}

TEST(Session, HelpShowsTheBindingsUntilTheNextKey)
{
    for (const Input opener : {Input{Key::character, 'h'}, Input{Key::character, '?'}, Input{Key::f1, 0}}) {
        Fixture f;
        EXPECT_FALSE(f.session->help_shown());
        EXPECT_EQ(f.session->key(opener), KeyOutcome::done);
        EXPECT_TRUE(f.session->help_shown());
        // Wide enough for every paragraph, it is the picture's meaning
        // and then the keys' lines as --help gives them.
        const std::vector<std::string> lines = f.session->help_lines(10000);
        ASSERT_EQ(lines.size(), picture_help().size() + key_help_lines().size());
        EXPECT_TRUE(std::equal(picture_help().begin(), picture_help().end(), lines.begin()));
        const std::vector<std::string> keys = key_help_lines();
        EXPECT_TRUE(std::equal(keys.begin(), keys.end(), lines.begin() + picture_help().size()));
        // The next key only closes it: '+' changes nothing, q quits nothing.
        EXPECT_EQ(f.session->key({Key::character, 'q'}), KeyOutcome::done);
        EXPECT_FALSE(f.session->help_shown());
        EXPECT_EQ(f.pictures.submitted.size(), 1u);
        EXPECT_EQ(f.session->key({Key::character, 'q'}), KeyOutcome::quit);
        // A key the explorer has no binding for means nothing to it (a
        // screen passes it on); one it has means something, help or not.
        EXPECT_EQ(f.session->key({Key::character, 'z'}), KeyOutcome::ignored);
        EXPECT_EQ(f.session->key({Key::character, '+'}), KeyOutcome::done);
    }
    // Every line of the help is a binding's.
    std::size_t lines = 0;
    for (const Binding& b : bindings())
        lines += b.keys.empty() ? 0 : 1;
    EXPECT_EQ(key_help_lines().size(), lines);
    EXPECT_EQ(key_help_lines().front(), "left drag      zoom to the box, in the diagram's shape (under 4 px: a click)");
}

// The help says what the picture means, not only the keys.
TEST(Session, HelpExplainsThePictureAndWrapsIntoThePanel)
{
    std::string text;
    for (const std::string_view p : picture_help())
        text += std::string(p) + "\n";
    for (const std::string_view meaning : {"first index", "row below", "no change", "Diverged", "Overflowed", "depth",
                                           "legend", "dimmed", "ringed", "strips", "crosshair", "cause"})
        EXPECT_NE(text.find(meaning), std::string::npos) << meaning;

    const auto words = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& line : lines) {
            std::size_t at = 0;
            while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
                const std::size_t end = std::min(line.find(' ', at), line.size());
                out.push_back(line.substr(at, end - at));
                at = end;
            }
        }
        return out;
    };
    const std::vector<std::string> wide = help_panel_lines(10000);
    for (const std::size_t columns : {std::size_t{80}, std::size_t{40}, std::size_t{12}}) {
        SCOPED_TRACE(columns);
        const std::vector<std::string> lines = help_panel_lines(columns);
        EXPECT_GT(lines.size(), wide.size());
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), columns) << line;
        // Nothing lost or reordered: the same words, only broken into lines.
        EXPECT_EQ(words(lines), words(wide));
    }
    // Beside its keys, a binding's text goes on under its own column.
    const std::vector<std::string> lines = help_panel_lines(40);
    const auto drag = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.starts_with("left drag      zoom"); });
    ASSERT_NE(drag, lines.end());
    ASSERT_NE(drag + 1, lines.end());
    EXPECT_TRUE((drag + 1)->starts_with(std::string(15, ' '))) << *(drag + 1);
    EXPECT_NE((drag + 1)->at(15), ' ');
}

// A move starts the new picture from the old one, moved and scaled to the
// new region, instead of black; each new column then replaces its part.
TEST(Session, TheNewPictureStartsFromTheOldOneMovedWhereTheViewMoved)
{
    constexpr Size size{64, 48};
    // Every pixel its own: no colour repeats along a row or a column.
    const auto paint = [](int x, int y) { return static_cast<std::uint8_t>(1 + (x + 5 * y) % 15); };
    struct Case {
        Direction direction;
        int dx, dy;  // where the old picture moved, in pixels
    };
    for (const Case c : {Case{Direction::left, 16, 0}, Case{Direction::right, -16, 0}, Case{Direction::up, 0, 12},
                         Case{Direction::down, 0, -12}}) {
        SCOPED_TRACE(testing::Message() << "moved " << c.dx << ", " << c.dy);
        Fixture f("logwide", size);
        draw_all(f.main(), paint);
        f.session->update();
        f.session->pan(c.direction);
        ASSERT_EQ(f.pictures.submitted.size(), 2u);
        const Columns damage = f.session->take_damage();
        EXPECT_EQ(damage.first, 0);
        EXPECT_EQ(damage.last, size.width - 1);
        const auto pixel = [&](int x, int y) {
            return f.session->diagram()[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width)
                                        + static_cast<std::size_t>(x)];
        };
        int mismatches = 0;
        std::uint64_t black = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const int u = x - c.dx;
                const int v = y - c.dy;
                const bool inside = u >= 0 && u < size.width && v >= 0 && v < size.height;
                const std::uint32_t expected = inside ? shown(paint(u, v)) : 0xFF000000u;
                mismatches += pixel(x, y) != expected ? 1 : 0;
                black += pixel(x, y) == 0xFF000000u ? 1 : 0;
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(black, c.dx != 0 ? 16u * 48u : 12u * 64u) << "only what the old view did not reach is black";
        // The new columns replace the old picture as they come.
        draw_column(f.main(), 5, [](int, int) { return std::uint8_t{0}; });
        f.session->update();
        for (int y = 0; y < size.height; ++y)
            EXPECT_EQ(pixel(5, y), 0xFF000000u);
        EXPECT_EQ(pixel(40, 20), shown(paint(40 - c.dx, 20 - c.dy)));
    }

    // A zoom in x2 around a pixel: the old picture scaled up there.
    Fixture f("logwide", size);
    draw_all(f.main(), paint);
    f.session->update();
    f.session->wheel({32, 24}, 1);
    ASSERT_EQ(f.pictures.submitted.size(), 2u);
    for (const std::uint32_t p : f.session->diagram())
        EXPECT_NE(p, 0xFF000000u) << "the old view reaches every pixel of the zoomed one";
    EXPECT_EQ(f.session->diagram()[static_cast<std::size_t>(24 * size.width + 32)], shown(paint(32, 24)));
    EXPECT_EQ(f.session->diagram()[static_cast<std::size_t>(0 * size.width + 0)], shown(paint(16, 12)));
    // Every pixel is the old one at half the distance from the pointer (a
    // half pixel rounds either way).
    int off = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            bool found = false;
            for (const int u : {16 + x / 2, 16 + (x + 1) / 2})
                for (const int v : {12 + y / 2, 12 + (y + 1) / 2})
                    found = found
                        || f.session->diagram()[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width)
                                                + static_cast<std::size_t>(x)]
                            == shown(paint(u, v));
            off += found ? 0 : 1;
        }
    EXPECT_EQ(off, 0);
}

// Back and Forward over several steps, through a preset: each view is
// drawn again with its depth and its home's name, and Home goes to the
// view's own home.
TEST(Session, BackAndForwardShowEachViewWithItsDepthAndName)
{
    Fixture f("logwide", {64, 48});
    struct Seen {
        Region region;
        std::string where;  // the where line's name and depth
    };
    std::vector<Seen> seen;
    const auto where = [&] {
        const std::string line = f.line(where_line);
        return line.substr(0, line.find("  zoom"));
    };
    const auto record = [&] { seen.push_back({f.session->navigator().region(), where()}); };
    record();
    f.session->wheel({20, 20}, 1);
    record();
    f.session->pan(Direction::up);
    record();
    f.session->preset(*preset_index("quadzoom"));
    record();
    f.session->wheel({10, 30}, 1);
    record();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[2].where, "logwide  64x48  depth 2");
    EXPECT_EQ(seen[3].where, "quadzoom  64x48  depth 3");
    EXPECT_EQ(seen[4].where, "quadzoom  64x48  depth 4");

    const auto expect_at = [&](std::size_t i) {
        SCOPED_TRACE(testing::Message() << "view " << i);
        EXPECT_EQ(where(), seen[i].where);
        EXPECT_TRUE(same_region(f.main().region(), seen[i].region)) << "the picture drawn is the view's";
    };
    for (const auto& [forward, then] : std::vector<std::pair<bool, std::size_t>>{
             {false, 3}, {true, 4}, {false, 3}, {false, 2}, {false, 1}, {true, 2}, {true, 3}, {false, 2}}) {
        if (forward)
            f.session->forward();
        else
            f.session->back();
        expect_at(then);
    }
    // Home from logwide's panned view: logwide's region, one move deeper.
    f.session->home();
    EXPECT_EQ(where(), "logwide  64x48  depth 3");
    EXPECT_TRUE(same_region(f.main().region(), seen[0].region));
    f.session->forward();
    EXPECT_EQ(f.line(message_line), "forward: this is the last view");
    f.session->back();
    f.session->back();
    f.session->back();
    expect_at(0);
}

// The finished render's line names what it ran on as the screen calls it,
// one or more of them; natively, threads.
TEST(Session, TheTimeNamesWhatTheRenderRanOn)
{
    struct Case {
        const char* renderer;  // nullptr: as natively
        const char* renderers;
        int count;
        const char* says;
    };
    const Case cases[] = {
        {nullptr, nullptr, 1, "rendered in 3 ms on 1 thread"},
        {nullptr, nullptr, 15, "rendered in 3 ms on 15 threads"},
        {"worker", "workers", 1, "rendered in 3 ms on 1 worker"},
        {"worker", "workers", 4, "rendered in 3 ms on 4 workers"},
    };
    for (const Case& c : cases) {
        Fixture f("logwide", small, [&](SessionServices& services) {
            // Null leaves the session's default names in place, which the expected lines show to
            // be thread and threads.
            if (c.renderer) {
                services.renderer = c.renderer;
                services.renderers = c.renderers;
            }
        });
        // Painted here and not with draw_all(), which would finish the picture with its fixed
        // count of 2.
        for (int x = 0; x < small.width; ++x)
            draw_column(f.main(), x, stripes);
        f.main().finish({}, std::chrono::microseconds(2600), c.count);
        f.session->update();
        EXPECT_EQ(f.line(where_line), std::string("logwide  4x3  depth 0  zoom x1.00E+00  ") + c.says);
    }
}

// The count from one overflowed orbit on, in the singular for one.
TEST(Session, EveryCountOfOverflowedOrbitsIsShown)
{
    const struct {
        std::uint64_t count;
        const char* says;
    } cases[] = {
        {0, "rendered in 3 ms on 2 threads"},
        {1, "rendered in 3 ms on 2 threads, 1 orbit overflowed (marked)"},
        {2, "rendered in 3 ms on 2 threads, 2 orbits overflowed (marked)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Fixture f;
        draw_all(f.main(), stripes);
        f.main().finish({}, std::chrono::microseconds(2600), 2, c.count);
        f.session->update();
        EXPECT_EQ(f.line(where_line), std::string("logwide  4x3  depth 0  zoom x1.00E+00  ") + c.says);
        EXPECT_EQ(f.session->overflowed_orbits(), c.count);
    }
}

TEST(Session, OverflowedOrbitsAreCountedAndAFailedRenderKeepsTheLastPicture)
{
    Fixture f;
    draw_all(f.main(), stripes);
    f.main().finish({}, std::chrono::microseconds(2600), 2, 1234);
    f.session->update();
    EXPECT_EQ(f.line(where_line),
              "logwide  4x3  depth 0  zoom x1.00E+00  rendered in 3 ms on 2 threads, 1,234 orbits overflowed (marked)");
    EXPECT_EQ(f.session->overflowed_orbits(), 1234u);

    // The next render fails: the picture before stays.
    f.session->pan(Direction::left);
    draw_all(
        f.main(), [](int, int) { return std::uint8_t{0}; }, "the canvas is 1x1, the view 4x3");
    f.session->update();
    EXPECT_EQ(f.line(where_line), "logwide  4x3  depth 1  zoom x1.00E+00  render failed (the last picture stays)");
    EXPECT_EQ(f.line(message_line), "the canvas is 1x1, the view 4x3");
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            EXPECT_EQ(f.session->diagram()[static_cast<std::size_t>(y * small.width + x)], shown(stripes(x, y)));
}

// n walks the pixels where the comparison differs, in sweep order (columns
// from the left, each from the bottom up), each time centred and x8 closer
// than the view the walk started on.
TEST(Session, NextDifferenceVisitsTheDifferingPixelsInSweepOrder)
{
    const Size size{64, 48};
    Fixture f("logwide", size);
    f.session->key({Key::character, 'n'});
    EXPECT_EQ(f.line(message_line), "n: no differing pixels to go to (d or m counts them)");

    const Region base = f.session->navigator().region();
    f.session->compare(NumberType::binary64);
    draw_all(f.main(), stripes);
    f.session->update();
    const std::vector<Pixel> differing{{20, 5}, {3, 40}, {20, 30}, {50, 47}};  // in sweep order: 2nd, 3rd, 1st, 4th
    const auto differs = [&](int x, int y) {
        return std::any_of(differing.begin(), differing.end(), [&](Pixel p) { return p.x == x && p.y == y; });
    };
    draw_all(*f.pictures.last(),
             [&](int x, int y) { return static_cast<std::uint8_t>(stripes(x, y) ^ differs(x, y)); });
    f.session->update();
    ASSERT_EQ(f.session->overlay().size(), 64u * 48u);

    const Pixel expected_order[] = {{3, 40}, {20, 30}, {20, 5}, {50, 47}, {3, 40}};
    for (const Pixel p : expected_order) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        f.session->key({Key::character, 'n'});
        const Region expected = *zoomed_to(base, size, {p.x - 4, p.y - 3}, {p.x + 4, p.y + 3});
        EXPECT_TRUE(same_region(f.session->navigator().region(), expected));
        EXPECT_TRUE(same_region(f.main().region(), expected));
        EXPECT_EQ(f.session->navigator().depth(), 1u) << "each step zooms from the view the walk started on";
        // The zoomed view renders and compares anew; the walk goes on.
        draw_all(f.main(), stripes);
        f.session->update();
    }
    EXPECT_NE(f.line(message_line).find("round to the first again"), std::string::npos) << f.line(message_line);
}

// After n zoomed in, the zoomed view's comparison puts the panel (and its
// crosshair) on its differing pixel nearest the centre; a zoomed view
// without one says what to do.
TEST(Session, NextDifferenceOpensThePanelOnTheNearestDifference)
{
    const Size size{64, 48};
    Fixture f("logwide", size);
    f.session->compare(NumberType::binary64);
    draw_all(f.main(), stripes);
    f.session->update();
    const auto at = [](const std::vector<Pixel>& pixels) {
        return [pixels](int x, int y) {
            const bool hit = std::any_of(pixels.begin(), pixels.end(), [&](Pixel p) { return p.x == x && p.y == y; });
            return static_cast<std::uint8_t>(stripes(x, y) ^ (hit ? 1 : 0));
        };
    };
    draw_all(*f.pictures.last(), at({{20, 5}}));
    f.session->update();
    for (const bool any : {true, false}) {
        SCOPED_TRACE(any);
        f.logged.clear();
        f.session->key({Key::character, 'n'});
        EXPECT_FALSE(f.session->orbit_panel().has_value());
        draw_all(f.main(), stripes);
        f.session->update();
        draw_all(*f.pictures.last(), any ? at({{2, 2}, {35, 20}, {60, 40}}) : at({}));
        f.session->update();
        if (!any) {
            EXPECT_FALSE(f.session->orbit_panel().has_value());
            EXPECT_EQ(f.line(message_line),
                      "n: no pixel differs in the zoomed view; n goes on to the next, Backspace goes back");
            continue;
        }
        ASSERT_TRUE(f.session->orbit_panel().has_value());
        EXPECT_EQ(f.session->orbit_panel()->x, 35);
        EXPECT_EQ(f.session->orbit_panel()->y, 20);
        ASSERT_EQ(f.logged.size(), 2u);
        EXPECT_TRUE(f.logged[1].starts_with("n: differing pixel 35, 20, cause ")) << f.logged[1];
        EXPECT_EQ(f.line(message_line), f.logged[1]);
        // The crosshair: arms from 3 to 10 pixels off, in the mark's colour.
        const auto pixel = [&](int x, int y) {
            return f.session->diagram()[static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)];
        };
        for (const Pixel arm : {Pixel{38, 20}, Pixel{45, 20}, Pixel{25, 20}, Pixel{35, 17}, Pixel{35, 30}})
            EXPECT_EQ(pixel(arm.x, arm.y), 0xFF000000u | highlight_colour) << arm.x << ", " << arm.y;
        EXPECT_NE(pixel(35, 9), 0xFF000000u | highlight_colour);
        // Esc closes the panel, and its crosshair goes.
        EXPECT_EQ(f.session->key({Key::escape, 0}), KeyOutcome::done);
        EXPECT_NE(pixel(45, 20), 0xFF000000u | highlight_colour);
        f.session->back();
        draw_all(f.main(), stripes);
        f.session->update();
        draw_all(*f.pictures.last(), at({{20, 5}}));
        f.session->update();
    }
}

// The mark is none of the seventeen colours a picture has, nor their dimmed
// forms; sparse differences also mark the strips along the axes, the
// legend dims with the picture, and a count of 0 highlights nothing.
TEST(Session, MarksStandApartFromEveryColourAndSparseOnesShowOnTheAxes)
{
    for (int colour = 0; colour <= overflow_colour; ++colour) {
        EXPECT_NE(highlight_colour, rgb_of(colour)) << colour;
        EXPECT_NE(highlight_colour, dimmed_rgb(rgb_of(colour))) << colour;
    }
    const Size size{200, 150};  // 30,000 pixels: 2 differences are sparse
    for (const int differences : {0, 2}) {
        SCOPED_TRACE(differences);
        Fixture f("logwide", size);
        f.session->compare(NumberType::binary64);
        draw_all(f.main(), stripes);
        f.session->update();
        const std::vector<Pixel> differing{{100, 60}, {150, 20}};
        draw_all(*f.pictures.last(), [&](int x, int y) {
            const bool hit = std::any_of(differing.begin(), differing.begin() + differences,
                                         [&](Pixel p) { return p.x == x && p.y == y; });
            return static_cast<std::uint8_t>(stripes(x, y) ^ (hit ? 1 : 0));
        });
        f.session->update();
        const StatusContent status = f.session->status();
        if (differences == 0) {
            EXPECT_EQ(f.line(comparison_line), "double differs in 0 of 30,000 pixels");
            EXPECT_FALSE(status.legend.dimmed);
            continue;
        }
        EXPECT_EQ(f.line(comparison_line), "double differs in 2 of 30,000 pixels (highlighted)");
        EXPECT_TRUE(status.legend.dimmed);
        EXPECT_EQ(legend_rgb(status.legend, status.legend.entries[0]),
                  dimmed_rgb(rgb_of(status.legend.entries[0].colour)));
        // The overlay counts as many as the status says.
        const auto overlay = f.session->overlay();
        EXPECT_EQ(std::count(overlay.begin(), overlay.end(), 1), 2);
        const auto marked = [&](int x, int y) {
            return f.session->diagram()[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width)
                                        + static_cast<std::size_t>(x)]
                == (0xFF000000u | highlight_colour);
        };
        // Bottom strip under columns 99..101 and 149..151, left strip beside
        // rows 59..61 and 19..21; elsewhere on the strips the dimmed picture.
        for (int x = 0; x < size.width; ++x)
            EXPECT_EQ(marked(x, size.height - 1), (x >= 99 && x <= 101) || (x >= 149 && x <= 151)) << x;
        for (int y = 0; y < size.height; ++y)
            EXPECT_EQ(marked(0, y), (y >= 59 && y <= 61) || (y >= 19 && y <= 21)) << y;
        EXPECT_TRUE(marked(100, 60));
        EXPECT_FALSE(marked(100, 100));
    }
}

TEST(Session, TheOrbitPanelShowsThePointersGridPoint)
{
    Fixture f("logwide", {64, 48});
    f.session->key({Key::character, 'o'});
    EXPECT_FALSE(f.session->orbit_panel().has_value());
    EXPECT_EQ(f.line(message_line), "point at a pixel of the diagram for its orbit");
    f.session->point_at(Pixel{30, 23});
    f.session->key({Key::character, 'o'});
    ASSERT_TRUE(f.session->orbit_panel().has_value());
    const Checked<View> view = region_view(f.session->navigator().region(), {64, 48});
    const auto grid = plan_view(*view.value);
    const OrbitTable expected
        = orbit_table(*view.value, *grid.value, *grid_point_at_pixel(*view.value, *grid.value, 30, 23));
    ASSERT_TRUE(f.session->orbit_panel()->real48.has_value());
    EXPECT_EQ(f.session->orbit_panel()->real48->param.words(), expected.param.words());
    EXPECT_EQ(f.session->orbit_panel()->real48->start.words(), expected.start.words());
    EXPECT_EQ(f.session->orbit_panel()->x, 30);
    EXPECT_EQ(f.session->orbit_panel()->y, 23);
    EXPECT_EQ(nlohmann::json::parse(f.session->orbit_panel_json())["x"], 30);
    const auto lines = f.session->orbit_panel_lines();
    std::vector<TextLine> want = pixel_explanation_lines(*f.session->orbit_panel());
    ASSERT_EQ(lines.size(), want.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, want[i].text);
        // The line of the step where the sides part, and only that, stands out.
        EXPECT_EQ(lines[i].highlighted,
                  lines[i].text.find("<- sides part") != std::string::npos || lines[i].text.starts_with("cause "))
            << lines[i].text;
    }
    // o again closes it; so does a move.
    f.session->key({Key::character, 'o'});
    EXPECT_FALSE(f.session->orbit_panel().has_value());
    f.session->key({Key::character, 'o'});
    f.session->pan(Direction::up);
    EXPECT_FALSE(f.session->orbit_panel().has_value());
}

TEST(Session, ExportsFourTimesLargerInTheBackgroundAndBookmarks)
{
    Fixture f;
    f.session->key({Key::character, 'S'});
    EXPECT_EQ(f.line(message_line), "S: the export starts once the render is complete");
    EXPECT_TRUE(f.exports.submitted.empty());
    draw_all(f.main(), stripes);
    f.session->update();
    f.session->key({Key::character, 'S'});
    ASSERT_EQ(f.exports.submitted.size(), 1u);
    Picture& big = *f.exports.last();
    EXPECT_EQ(big.size(), (Size{16, 12}));
    EXPECT_TRUE(same_region(big.region(), f.main().region()));
    EXPECT_EQ(f.pictures.submitted.size(), 1u) << "the picture on screen is left alone";
    f.session->update();
    EXPECT_EQ(f.line(message_line), "exporting 16x12: 0%");
    for (int x = 0; x < 4; ++x)
        draw_column(big, x, stripes);
    f.session->update();
    EXPECT_EQ(f.line(message_line), "exporting 16x12: 25%");
    EXPECT_TRUE(f.session->busy());
    draw_all(big, stripes);
    f.session->update();
    ASSERT_EQ(f.saved.size(), 1u);
    EXPECT_EQ(f.saved[0], &big);
    EXPECT_EQ(f.line(message_line), "saved it");
    EXPECT_FALSE(f.session->busy());

    f.session->key({Key::character, 'b'});
    ASSERT_EQ(f.bookmarks.size(), 1u);
    EXPECT_TRUE(same_region(f.bookmarks[0].first, f.session->navigator().region()));
    EXPECT_EQ(f.bookmarks[0].second, small);
    EXPECT_EQ(f.line(message_line), "bookmarked it");
}

// A renderer may set its hook after the picture was cancelled, and must still hear of it. The hook
// runs again on every later cancel(), so it has to bear repeated calls.
TEST(Picture, CancellingReachesTheRenderersHookWhenEverItIsSet)
{
    for (const bool cancel_first : {false, true}) {
        Picture p(presets()[0].region, small, NumberType::real48);
        int calls = 0;
        if (cancel_first)
            p.cancel();
        p.on_cancel([&] { ++calls; });
        // Setting the hook on a cancelled picture calls it at once; otherwise the cancellation
        // would be missed.
        EXPECT_EQ(calls, cancel_first ? 1 : 0);
        p.cancel();
        EXPECT_EQ(calls, cancel_first ? 2 : 1);
        // An empty hook removes the earlier one, and neither setting it nor cancelling afterwards
        // may call anything.
        p.on_cancel({});
        p.cancel();
        EXPECT_EQ(calls, cancel_first ? 2 : 1);
        EXPECT_TRUE(p.cancelled());
        // Cancelling does not finish a picture; that takes a call to finish().
        EXPECT_FALSE(p.finished());
    }
}

TEST(Bindings, EachKeyCarriesItsCommand)
{
    const struct {
        Input input;
        std::optional<Command> command;
        int argument;
    } cases[] = {
        {{Key::character, 'q'}, Command::quit, 0},
        {{Key::character, 'Q'}, Command::quit, 0},
        {{Key::escape, 0}, Command::quit, 0},
        {{Key::character, 's'}, Command::save, 0},
        {{Key::character, 'S'}, Command::export_large, 0},
        {{Key::character, 'd'}, Command::compare_double, 0},
        {{Key::character, 'M'}, Command::compare_mpfr, 0},
        {{Key::character, 'I'}, Command::toggle_divergence, 0},
        {{Key::character, '='}, Command::more_iterations, 0},
        {{Key::character, '_'}, Command::fewer_iterations, 0},
        {{Key::character, '1'}, Command::preset, 0},
        {{Key::character, '6'}, Command::preset, 5},
        {{Key::up, 0}, Command::pan_up, 0},
        {{Key::left, 0}, Command::pan_left, 0},
        {{Key::backspace, 0}, Command::back, 0},
        {{Key::home, 0}, Command::home, 0},
        {{Key::left_drag, 0}, Command::zoom_to_rectangle, 0},
        {{Key::right_drag, 0}, Command::pan_by_drag, 0},
        {{Key::wheel, 0}, Command::zoom_at_pointer, 0},
        {{Key::character, '7'}, std::nullopt, 0},
        {{Key::character, 'x'}, std::nullopt, 0},
        {{Key::character, 0}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const Binding* b = binding_for(c.input);
        ASSERT_EQ(b != nullptr, c.command.has_value())
            << static_cast<int>(c.input.key) << " '" << c.input.character << "'";
        if (b == nullptr)
            continue;
        EXPECT_EQ(b->command, *c.command) << "'" << c.input.character << "'";
        EXPECT_EQ(b->argument, c.argument) << "'" << c.input.character << "'";
    }
}

// Messages name a command by its first key in the table; a gesture is no key.
TEST(Bindings, MessagesNameTheKeysTheTableBinds)
{
    const struct {
        Command command;
        std::string_view name;
    } cases[] = {
        {Command::next_difference, "n"},
        {Command::export_large, "S"},
        {Command::bookmark, "b"},
        {Command::compare_mpfr, "m"},
        {Command::back, "Backspace"},
        {Command::quit, "q"},
        {Command::help, "h"},
        {Command::pan_up, "Up"},
        {Command::zoom_to_rectangle, ""},
        {Command::pan_by_drag, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_name(c.command), c.name) << static_cast<int>(c.command);
    Fixture f;
    f.session->key({Key::character, 'n'});
    EXPECT_EQ(f.line(message_line), "n: no differing pixels to go to (d or m counts them)");
}

TEST(Bindings, TheHelpListsEveryLineOnce)
{
    EXPECT_EQ(key_help(),
              "  left drag      zoom to the box, in the diagram's shape (under 4 px: a click)\n"
              "  wheel          zoom x2 in or out around the pointer\n"
              "  arrows         pan by a quarter of the view (or drag with the right button)\n"
              "  Backspace      back to the view before\n"
              "  Home           to the view's home (the preset chosen last)\n"
              "  1 .. 6         logwide, logzoom, quadwide, quadzoom, logfine8, logfine16\n"
              "  + / -          one iteration more or less (2..20)\n"
              "  i              divergence test on or off\n"
              "  d              mark the pixels where double differs, and count them\n"
              "  m              the same for MPFR at 53 bits\n"
              "  n              zoom x8 on the next differing pixel and explain it (as o)\n"
              "  o, Ctrl+click  why the pointer's pixel has its colour in Real48 and double\n"
              "  s              save the picture (PNG) and its view (JSON)\n"
              "  S              save the region at 4 x the size, rendered in the background\n"
              "  b              save the view alone (JSON), as a bookmark\n"
              "  h, ?, F1       this help, until the next key\n"
              "  q, Esc         quit (Esc first cancels a drag or closes the panel)\n");
    // No input is bound twice.
    const auto all = bindings();
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all[i].input == all[j].input) << i << " and " << j;
}

}  // namespace
}  // namespace pd::explorer
