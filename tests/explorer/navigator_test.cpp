// The explorer's moves without a window: history, home and presets,
// iterations and the divergence test, and the precision wall.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/navigator.h"
#include "real48_printers.h"

namespace pd::explorer {
namespace {

constexpr Size screen{640, 480};

// The name must be that of an existing preset: the index is dereferenced without a check.
const Region& preset_region(std::string_view name) { return presets()[*preset_index(name)].region; }

// Several tests count on this start: 8 iterations, divergence colour 14, and an empty history.
Navigator on_logwide() { return Navigator(preset_region("logwide"), preset_index("logwide"), screen); }

// same_region decides; the text for a failure prints the param bounds alone.
testing::AssertionResult same(const Region& a, const Region& b)
{
    if (same_region(a, b))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "param " << to_string(a.param_low) << " .. " << to_string(a.param_high)
                                       << " vs " << to_string(b.param_low) << " .. " << to_string(b.param_high);
}

TEST(Navigator, BackspaceRetracesEveryMoveToTheFirstRegion)
{
    Navigator nav = on_logwide();
    // Holds the region before each move, so the last entry is always the one the next back must
    // restore.
    std::vector<Region> seen{nav.region()};
    ASSERT_TRUE(nav.zoom_to({100, 100}, {400, 300}));
    seen.push_back(nav.region());
    ASSERT_TRUE(nav.zoom_in({20, 30}));
    seen.push_back(nav.region());
    ASSERT_TRUE(nav.pan(Direction::left));
    seen.push_back(nav.region());
    ASSERT_TRUE(nav.drag(-5, 7));
    seen.push_back(nav.region());
    ASSERT_TRUE(nav.change_iterations(+3));
    seen.push_back(nav.region());
    ASSERT_TRUE(nav.toggle_divergence());
    seen.push_back(nav.region());
    ASSERT_TRUE(nav.choose_preset(*preset_index("quadzoom")));
    // Seven moves were made and seven regions recorded: the first, and the one after each move
    // except the last. The preset's own region is left out because back leaves it at once.
    EXPECT_EQ(nav.depth(), seen.size());
    while (!seen.empty()) {
        ASSERT_TRUE(nav.back());
        EXPECT_TRUE(same(nav.region(), seen.back())) << "back to move " << seen.size() - 1;
        seen.pop_back();
        EXPECT_EQ(nav.depth(), seen.size());
    }
    EXPECT_FALSE(nav.back());
    EXPECT_EQ(nav.message(), "back: this is the first view");
}

TEST(Navigator, HomeReturnsToThePresetLastChosen)
{
    Navigator nav = on_logwide();
    ASSERT_TRUE(nav.zoom_in({300, 300}));
    ASSERT_TRUE(nav.home());
    EXPECT_TRUE(same(nav.region(), preset_region("logwide")));
    EXPECT_FALSE(nav.home()) << "home from home is no move";
    // The zoom and the first home are one move each; the refused home added nothing to the
    // history.
    EXPECT_EQ(nav.depth(), 2u);

    ASSERT_TRUE(nav.choose_preset(*preset_index("logfine16")));
    EXPECT_EQ(nav.preset(), preset_index("logfine16"));
    ASSERT_TRUE(nav.zoom_out({0, 0}));
    // The home is now logfine16's region, not the one the navigator was built with, and its 16
    // iterations come back with it.
    ASSERT_TRUE(nav.home());
    EXPECT_TRUE(same(nav.region(), preset_region("logfine16")));
    EXPECT_EQ(nav.region().iterations, 16);
}

// Back and Forward walk the views exactly, each with its own home and
// preset; a move from a view drops the views ahead of it.
TEST(Navigator, BackAndForwardWalkTheViewsWithTheirHomeAndPreset)
{
    const std::optional<std::size_t> logwide = preset_index("logwide");
    const std::optional<std::size_t> quadzoom = preset_index("quadzoom");
    Navigator nav = on_logwide();
    struct Seen {
        Region region;
        std::optional<std::size_t> preset;
        Region home;
    };
    std::vector<Seen> seen{{nav.region(), logwide, preset_region("logwide")}};
    // Notes what the navigator itself reports after a move, for expect_at to compare when the walk
    // comes by again.
    const auto record = [&] { seen.push_back({nav.region(), nav.preset(), nav.home_region()}); };
    ASSERT_TRUE(nav.zoom_to({100, 100}, {400, 300}));
    record();
    ASSERT_TRUE(nav.pan(Direction::left));
    record();
    ASSERT_TRUE(nav.choose_preset(*quadzoom));
    record();
    ASSERT_TRUE(nav.zoom_in({200, 100}));
    record();
    EXPECT_EQ(seen[3].preset, quadzoom);
    EXPECT_EQ(seen[4].preset, quadzoom);
    // View 2 came from a pan before quadzoom was chosen, so it still belongs to logwide; view 4 is
    // a zoom within quadzoom and keeps that preset.
    EXPECT_EQ(seen[2].preset, logwide);

    // Depth counts the views behind and ahead those in front. With five views, view 3 has depth 3
    // and 5 - 1 - 3 = 1 ahead.
    const auto expect_at = [&](std::size_t i) {
        SCOPED_TRACE(testing::Message() << "view " << i);
        EXPECT_TRUE(same(nav.region(), seen[i].region));
        EXPECT_EQ(nav.preset(), seen[i].preset);
        EXPECT_TRUE(same(nav.home_region(), seen[i].home));
        EXPECT_EQ(nav.depth(), i);
        EXPECT_EQ(nav.ahead(), seen.size() - 1 - i);
    };
    // Back, Forward, Back; then on back over several steps and forward again.
    const std::vector<std::pair<bool, std::size_t>> walk{{false, 3}, {true, 4},  {false, 3}, {false, 2},
                                                         {false, 1}, {false, 0}, {true, 1},  {true, 2},
                                                         {true, 3},  {false, 2}, {true, 3},  {true, 4}};
    // In each pair the flag picks forward (true) or back (false), and the number is the view
    // expected afterwards. The walk starts at view 4, so {false, 3} is one step back.
    for (const auto& [forward, then] : walk) {
        ASSERT_TRUE(forward ? nav.forward() : nav.back());
        expect_at(then);
    }
    EXPECT_FALSE(nav.forward());
    EXPECT_EQ(nav.message(), "forward: this is the last view");
    // A refused forward must leave region, preset, home and history as they were.
    expect_at(4);

    // Home after the walks: to the view's own home.
    ASSERT_TRUE(nav.back());
    ASSERT_TRUE(nav.back());
    expect_at(2);
    ASSERT_TRUE(nav.home());  // logwide's region, a move from view 2
    EXPECT_TRUE(same(nav.region(), preset_region("logwide")));
    EXPECT_EQ(nav.preset(), logwide);
    EXPECT_EQ(nav.depth(), 3u);
    EXPECT_EQ(nav.ahead(), 0u) << "the move dropped the views ahead";
    EXPECT_FALSE(nav.forward());
    // Brings the expected list in line with the history: views 0 to 2 stay, the old 3 and 4 go,
    // and record adds the home view as the new 3.
    seen.resize(3);
    record();
    ASSERT_TRUE(nav.back());
    expect_at(2);
    ASSERT_TRUE(nav.back());
    ASSERT_TRUE(nav.back());
    expect_at(0);
    EXPECT_FALSE(nav.back());
    EXPECT_EQ(nav.message(), "back: this is the first view");
    ASSERT_TRUE(nav.forward());
    expect_at(1);
    // The refused back above had set a message; the forward that went through has to clear it.
    EXPECT_TRUE(nav.message().empty());
}

TEST(Navigator, IterationsStayWithinTwoToTwenty)
{
    struct Case {
        int first_delta;  // taken first, must go through
        int refused_delta;
    };
    // From logwide's 8 iterations, twelve steps up reach 20 and six steps down reach 2, both still
    // allowed. One more step either way must be refused.
    for (const Case c : {Case{+12, +1}, Case{-6, -1}}) {
        Navigator nav = on_logwide();
        for (int i = 0; i < std::abs(c.first_delta); ++i)
            ASSERT_TRUE(nav.change_iterations(c.first_delta > 0 ? 1 : -1));
        const Region before = nav.region();
        EXPECT_FALSE(nav.change_iterations(c.refused_delta));
        EXPECT_EQ(nav.message(), "iterations stay within 2..20");
        EXPECT_TRUE(same(nav.region(), before));
        EXPECT_EQ(nav.region().iterations, 8 + c.first_delta);
    }
}

TEST(Navigator, DivergenceTestTogglesWithThePreset_sColourOrTheDefault)
{
    struct Case {
        const char* preset;
        std::optional<std::uint8_t> first, toggled;
    };
    // The colour 15 case shows that toggling back restores the preset's own colour. A preset
    // without a divergence test gets the default colour when it is switched on.
    const Case cases[] = {
        {"logwide", 14, std::nullopt},
        {"logzoom", 15, std::nullopt},
        {"logfine8", std::nullopt, default_divergence_colour},
    };
    for (const Case& c : cases) {
        Navigator nav(preset_region(c.preset), preset_index(c.preset), screen);
        EXPECT_EQ(nav.region().divergence_colour, c.first) << c.preset;
        ASSERT_TRUE(nav.toggle_divergence());
        EXPECT_EQ(nav.region().divergence_colour, c.toggled) << c.preset;
        // A second toggle has to end where the preset began, also when that is no colour at all.
        ASSERT_TRUE(nav.toggle_divergence());
        EXPECT_EQ(nav.region().divergence_colour, c.first) << c.preset;
    }
}

// Zooming in on one pixel halves the region every time. The wall comes once
// the step is so few units in the last place that the additions of a column
// loop no longer add up to the region (a step of 3.4 units adds 3 each
// time), after well over ten zooms; the last region that went through is kept.
TEST(Navigator, ZoomingInStopsAtThePrecisionWallAndKeepsTheLastRegion)
{
    for (const Size size : {screen, Size{1920, 1080}}) {
        Navigator nav(preset_region("logfine8"), preset_index("logfine8"), size);
        int zooms = 0;
        // Ends at the first refused zoom. The limit of 60 inside turns a wall that never comes
        // into a failure instead of an endless loop.
        while (nav.zoom_in({size.width / 3, size.height / 2})) {
            ++zooms;
            ASSERT_LT(zooms, 60) << "no wall";
        }
        EXPECT_GE(zooms, 10);
        EXPECT_TRUE(nav.message().starts_with("zoom refused: ")) << nav.message();
        EXPECT_NE(nav.message().find("finer than Real48 resolves"), std::string::npos) << nav.message();
        EXPECT_FALSE(nav.problem()) << "the region shown is drawable";
        // One history entry for each zoom that went through; the refused one left none.
        EXPECT_EQ(nav.depth(), static_cast<std::size_t>(zooms));
        // Dragging a small rectangle hits the same wall, and changes nothing.
        const Region kept = nav.region();
        // Two pixels across is a far deeper zoom than the halving that was just refused, so it has
        // to fail as well.
        EXPECT_FALSE(nav.zoom_to({10, 10}, {12, 12}));
        EXPECT_TRUE(same(nav.region(), kept));
        EXPECT_TRUE(nav.message().starts_with("zoom refused: ")) << nav.message();
    }
}

TEST(Navigator, ZoomingOutStopsBefore2To32)
{
    Navigator nav = on_logwide();
    int zooms = 0;
    // The count must end between 25 and 39: fewer would mean a limit that comes too early, and 40
    // stops the test.
    while (nav.zoom_out({0, 479})) {
        ++zooms;
        ASSERT_LT(zooms, 40) << "no end";
    }
    EXPECT_GE(zooms, 25);
    EXPECT_TRUE(nav.message().starts_with("zoom out refused: ")) << nav.message();
    EXPECT_NE(nav.message().find("beyond +-2^32"), std::string::npos) << nav.message();
}

TEST(Navigator, ARectangleOnePixelWideIsNoZoom)
{
    Navigator nav = on_logwide();
    // Both corners are in column 5, so the rectangle has height but no width. The refusal leaves a
    // message and no history entry.
    EXPECT_FALSE(nav.zoom_to({5, 5}, {5, 100}));
    EXPECT_EQ(nav.depth(), 0u);
    EXPECT_FALSE(nav.message().empty());
    // One pixel apart in both directions is already enough for a zoom.
    ASSERT_TRUE(nav.zoom_to({5, 5}, {6, 6}));
    EXPECT_TRUE(nav.message().empty()) << "a move that goes through clears the message";
}

TEST(Navigator, AResizeKeepsTheRegionAndTellsWhenItCannotBeDrawn)
{
    Navigator nav(preset_region("logfine8"), preset_index("logfine8"), {64, 64});
    // Goes on to the wall for 64 x 64, so the region kept is about the closest that this small
    // size can draw.
    while (nav.zoom_in({1, 1})) { }
    const Region kept = nav.region();
    // 16384 columns are 256 times as many as 64, so the step between columns is 256 times finer
    // and passes the wall. The region stays and the problem is reported.
    nav.resize({16384, 16384});
    EXPECT_TRUE(same(nav.region(), kept));
    ASSERT_TRUE(nav.problem());
    EXPECT_TRUE(nav.message().starts_with("at this size: ")) << nav.message();
    // The problem depends on region and size together: back at the old size the same region is
    // drawable, and the message goes too.
    nav.resize({64, 64});
    EXPECT_FALSE(nav.problem());
    EXPECT_TRUE(nav.message().empty());
}

}  // namespace
}  // namespace pd::explorer
