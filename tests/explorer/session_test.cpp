// The explorer's session without a screen: renders started, shown column by
// column, cancelled and finished; comparisons and their overlay; saves that
// wait for their picture; the key bindings and their help.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "explorer/session.h"

namespace pd::explorer {
namespace {

constexpr Size small {4, 3};

// Pictures as the page's workers would hand them in: the test decides when
// each column is done. Submitting cancels the pictures not yet finished.
struct Pictures {
    std::vector<std::shared_ptr<Picture>> submitted;
    int cancel_alls = 0;

    std::shared_ptr<Picture> last() const { return submitted.empty() ? nullptr : submitted.back(); }
};

class FakeService final : public PictureService {
public:
    explicit FakeService(Pictures& pictures) : m_pictures(pictures) {}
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
        for (const auto& p : m_pictures.submitted)
            if (!p->finished())
                p->cancel();
    }
    Pictures& m_pictures;
};

// Colour of a test picture's pixel.
using Paint = std::function<std::uint8_t(int x, int y)>;

std::uint8_t stripes(int x, int y) { return static_cast<std::uint8_t>((x + 2 * y) % 16); }

void draw_column(Picture& p, int x, const Paint& paint)
{
    for (int y = 0; y < p.size().height; ++y)
        p.canvas().put_pixel(x, y, paint(x, y));
    p.mark_ready(x);
}

void draw_all(Picture& p, const Paint& paint, std::string error = {})
{
    for (int x = 0; x < p.size().width; ++x)
        draw_column(p, x, paint);
    p.finish(std::move(error), std::chrono::microseconds(2600), 2);
}

std::uint32_t shown(std::uint8_t colour) { return 0xFF000000u | rgb_of(colour); }

struct Fixture {
    Pictures pictures;
    std::vector<std::string> logged;
    std::vector<const Picture*> saved;
    std::unique_ptr<Session> session;

    explicit Fixture(std::string_view preset = "logwide")
    {
        SessionServices services;
        services.pictures = std::make_unique<FakeService>(pictures);
        services.save = [this](const Picture& p) {
            saved.push_back(&p);
            return std::string("saved it");
        };
        services.log = [this](const std::string& line) { logged.push_back(line); };
        const std::size_t index = *preset_index(preset);
        session = std::make_unique<Session>(Navigator(presets()[index].region, index, small), "", std::move(services));
        session->resize(small);
    }
    // The latest Real48 picture submitted.
    Picture& main()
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
    const Columns whole = f.session->take_damage();
    EXPECT_EQ(whole.first, 0);
    EXPECT_EQ(whole.last, 3);
    EXPECT_NE(f.line(3).find("rendering"), std::string::npos) << f.line(3);

    draw_column(f.main(), 2, stripes);
    f.session->update();
    const Columns one = f.session->take_damage();
    EXPECT_EQ(one.first, 2);
    EXPECT_EQ(one.last, 2);
    EXPECT_TRUE(f.session->take_damage().empty());
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            EXPECT_EQ(f.session->diagram()[static_cast<std::size_t>(y * small.width + x)],
                      x == 2 ? shown(stripes(x, y)) : 0xFF000000u)
                << x << ", " << y;
    EXPECT_EQ(f.line(3), "logwide  4x3  depth 0  zoom x1.00E+00  rendering 25%");

    draw_all(f.main(), stripes);
    f.session->update();
    EXPECT_FALSE(f.session->busy());
    EXPECT_EQ(f.line(3), "logwide  4x3  depth 0  zoom x1.00E+00  rendered in 3 ms on 2 threads");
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
    EXPECT_TRUE(first->cancelled());
    EXPECT_TRUE(same_region(f.main().region(), f.session->navigator().region()));
    EXPECT_EQ(f.session->navigator().depth(), 1u);

    // A refused move renders nothing and says why.
    f.session->iterations(+13);
    EXPECT_EQ(f.pictures.submitted.size(), 2u);
    EXPECT_EQ(f.line(4), "iterations stay within 2..20");

    // A bound key moves as the call does; quit is the screen's.
    EXPECT_TRUE(f.session->perform(*binding_for({Key::character, '+'})));
    EXPECT_EQ(f.main().region().iterations, 9);
    EXPECT_TRUE(f.session->perform(*binding_for({Key::backspace, 0})));
    EXPECT_EQ(f.main().region().iterations, 8);
    EXPECT_FALSE(f.session->perform(*binding_for({Key::escape, 0})));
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
    EXPECT_EQ(f.line(4), "saving when the render is complete");
    EXPECT_TRUE(f.saved.empty());
    draw_all(f.main(), stripes);
    f.session->update();
    ASSERT_EQ(f.saved.size(), 1u);
    EXPECT_EQ(f.saved[0], &f.main());
    EXPECT_EQ(f.line(4), "saved it");

    f.session->pan(Direction::up);
    f.session->save();
    f.session->pan(Direction::up);
    EXPECT_EQ(f.line(4), "not saved: the view changed before its render was complete");
    draw_all(f.main(), stripes);
    f.session->update();
    EXPECT_EQ(f.saved.size(), 1u);
}

TEST(Session, AFailedRenderLeavesNothingToSaveOrCompare)
{
    Fixture f;
    f.session->compare(NumberType::binary64);
    draw_all(f.main(), stripes, "the orbit overflows");
    f.session->update();
    EXPECT_EQ(f.line(3), "logwide  4x3  depth 0  zoom x1.00E+00  render failed");
    EXPECT_EQ(f.line(4), "the orbit overflows");
    EXPECT_EQ(f.pictures.submitted.size(), 1u) << "no comparison without a picture";
    f.session->save();
    EXPECT_EQ(f.line(4), "nothing to save: no picture");
    EXPECT_TRUE(f.saved.empty());
}

TEST(Session, AComparisonMarksAndCountsExactlyThePixelsThatDiffer)
{
    Fixture f;
    // Asked for while the picture renders: it starts once the picture is done.
    f.session->compare(NumberType::binary64);
    EXPECT_EQ(f.pictures.submitted.size(), 1u);
    EXPECT_EQ(f.line(4), "double: rendering for comparison");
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
    EXPECT_EQ(f.line(4), "double differs in 2 of 12 pixels (highlighted)");
    const Columns repainted = f.session->take_damage();
    EXPECT_EQ(repainted.first, 0);
    EXPECT_EQ(repainted.last, 3);
    ASSERT_EQ(f.session->overlay().size(), 12u);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            const auto i = static_cast<std::size_t>(y * small.width + x);
            EXPECT_EQ(f.session->overlay()[i], different(x, y) ? 1 : 0) << x << ", " << y;
            EXPECT_EQ(f.session->diagram()[i], different(x, y) ? 0xFF000000u | highlight_colour : shown(stripes(x, y)));
        }

    // The same key again: the overlay goes, the picture is whole again.
    f.session->compare(NumberType::binary64);
    EXPECT_TRUE(f.session->overlay().empty());
    EXPECT_EQ(f.line(4), "");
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
    EXPECT_EQ(f.line(4), "MPFR 53: this build has no MPFR");
}

TEST(Session, ThePointerShowsItsParamAndStart)
{
    Fixture f;
    EXPECT_EQ(f.line(0), "cursor  (move the pointer over the diagram)");
    f.session->point_at(Pixel {0, 2});
    EXPECT_EQ(f.line(0), "cursor  param -5.0000000000E+00  start -1.0000000000E+00");
    f.session->point_at(std::nullopt);
    EXPECT_EQ(f.line(0), "cursor  (move the pointer over the diagram)");
}

TEST(Picture, CancellingReachesTheRenderersHookWhenEverItIsSet)
{
    for (const bool cancel_first : {false, true}) {
        Picture p(presets()[0].region, small, NumberType::real48);
        int calls = 0;
        if (cancel_first)
            p.cancel();
        p.on_cancel([&] { ++calls; });
        EXPECT_EQ(calls, cancel_first ? 1 : 0);
        p.cancel();
        EXPECT_EQ(calls, cancel_first ? 2 : 1);
        p.on_cancel({});
        p.cancel();
        EXPECT_EQ(calls, cancel_first ? 2 : 1);
        EXPECT_TRUE(p.cancelled());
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
        {{Key::character, 'q'}, Command::quit, 0},         {{Key::character, 'Q'}, Command::quit, 0},
        {{Key::escape, 0}, Command::quit, 0},              {{Key::character, 's'}, Command::save, 0},
        {{Key::character, 'S'}, Command::save, 0},         {{Key::character, 'd'}, Command::compare_double, 0},
        {{Key::character, 'M'}, Command::compare_mpfr, 0}, {{Key::character, 'I'}, Command::toggle_divergence, 0},
        {{Key::character, '='}, Command::more_iterations, 0}, {{Key::character, '_'}, Command::fewer_iterations, 0},
        {{Key::character, '1'}, Command::preset, 0},       {{Key::character, '6'}, Command::preset, 5},
        {{Key::up, 0}, Command::pan_up, 0},                {{Key::left, 0}, Command::pan_left, 0},
        {{Key::backspace, 0}, Command::back, 0},           {{Key::home, 0}, Command::home, 0},
        {{Key::left_drag, 0}, Command::zoom_to_rectangle, 0}, {{Key::right_drag, 0}, Command::pan_by_drag, 0},
        {{Key::wheel, 0}, Command::zoom_at_pointer, 0},    {{Key::character, '7'}, std::nullopt, 0},
        {{Key::character, 'x'}, std::nullopt, 0},          {{Key::character, 0}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const Binding* b = binding_for(c.input);
        ASSERT_EQ(b != nullptr, c.command.has_value()) << static_cast<int>(c.input.key) << " '" << c.input.character << "'";
        if (b == nullptr)
            continue;
        EXPECT_EQ(b->command, *c.command) << "'" << c.input.character << "'";
        EXPECT_EQ(b->argument, c.argument) << "'" << c.input.character << "'";
    }
}

TEST(Bindings, TheHelpListsEveryLineOnce)
{
    EXPECT_EQ(key_help(),
              "  left drag      zoom to the rectangle\n"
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
              "  q, Esc         quit\n");
    // No input is bound twice.
    const auto all = bindings();
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(all[i].input == all[j].input) << i << " and " << j;
}

}  // namespace
}  // namespace pd::explorer
