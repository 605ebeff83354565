// The explanation of a pixel agrees with both pictures: its Real48 colour is
// the exact picture's there, its double colour the one a double program's
// own loop draws there, and where they differ it names a cause.

#include <gtest/gtest.h>

#include "number_types/double_arithmetic.h"
#include "sweep/variants.h"
#include "views/pixel_explanation.h"
#include "views/view_renderer.h"

#include <array>
#include <string>

namespace pd {
namespace {

struct Pictures {
    View view;
    ViewGrid grid;
    Canvas exact, own;
};

Pictures pictures_of(const View& view)
{
    Pictures p{view, *plan_view(view).value, Canvas(view.width, view.height), Canvas(view.width, view.height)};
    RenderControl control;
    control.overflow = OverflowHandling::mark;
    EXPECT_TRUE(render_view<CheckedReal48Arithmetic>(view, p.grid, p.exact, control).ok());
    EXPECT_TRUE(render_view<DoubleArithmetic>(view, own_loop, p.own, control).ok());
    return p;
}

// Every pixel of several views, the differing ones and the rest: the
// explanation's colours are both pictures' colours, its cause is "none"
// exactly where they agree, and each cause turns up somewhere.
TEST(PixelExplanation, ColoursAreBothPicturesColoursAtEveryPixel)
{
    const struct {
        const char* name;
        View view;
    } cases[] = {
        {"quadratic, zoomed",
         *region_view(RegionText{MapKind::quadratic, "-1.8", "-1.2", "-1.5", "1.5", 16, 14}, {160, 120}).value},
        {"quadratic region",
         *region_view(RegionText{MapKind::quadratic, "-2", "0.25", "-2", "2", 10, 14}, {150, 110}).value},
        {"no divergence test",
         *region_view(RegionText{MapKind::quadratic, "-2", "0.25", "-2", "2", 8, std::nullopt}, {90, 70}).value},
        {"logwide, labelled", preset_view(variants::logwide)},
    };
    std::array<int, 3> causes{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Pictures p = pictures_of(c.view);
        const PixelExplainer explainer(p.view, p.grid);
        int differing = 0;
        for (int y = 0; y < p.view.height; ++y)
            for (int x = 0; x < p.view.width; ++x) {
                const auto e = explainer.explain(x, y);
                ASSERT_TRUE(e.has_value());
                ASSERT_EQ(e->real48_colour, p.exact.at(x, y)) << x << ", " << y;
                ASSERT_EQ(e->double_colour, p.own.at(x, y)) << x << ", " << y;
                const bool differs = p.exact.at(x, y) != p.own.at(x, y);
                ASSERT_EQ(e->cause != DifferenceCause::none, differs) << x << ", " << y;
                ++causes[static_cast<std::size_t>(e->cause)];
                differing += differs ? 1 : 0;
                if (differs && !e->label) {
                    // A difference of orbits shows at a step of the crossing search.
                    if (e->cause == DifferenceCause::orbit) {
                        ASSERT_TRUE(e->cause_k.has_value()) << x << ", " << y;
                        EXPECT_LE(*e->cause_k, p.view.variant.iterations);
                    }
                }
            }
        EXPECT_GT(differing, 0);
    }
    EXPECT_GT(causes[static_cast<std::size_t>(DifferenceCause::grid)], 0);
    EXPECT_GT(causes[static_cast<std::size_t>(DifferenceCause::orbit)], 0);
    EXPECT_FALSE(PixelExplainer(cases[0].view, *plan_view(cases[0].view).value).explain(160, 0).has_value());
}

// The JSON keeps the orbit table's fields and adds both colours, double's
// own grid point and the cause.
TEST(PixelExplanation, JsonHoldsTheTableTheColoursAndTheCause)
{
    const View view
        = *region_view(RegionText{MapKind::quadratic, "-1.8", "-1.2", "-1.5", "1.5", 16, 14}, {160, 120}).value;
    const Pictures p = pictures_of(view);
    const PixelExplainer explainer(p.view, p.grid);
    bool found = false;
    for (int y = 0; y < view.height && !found; ++y)
        for (int x = 0; x < view.width && !found; ++x) {
            if (p.exact.at(x, y) == p.own.at(x, y))
                continue;
            found = true;
            const PixelExplanation e = *explainer.explain(x, y);
            const auto j = pixel_explanation_json(e);
            EXPECT_EQ(j["param"], to_words_string(e.real48->param));
            EXPECT_EQ(j["orbit"].size(), 17u);
            EXPECT_EQ(j["colour"]["real48"], p.exact.at(x, y));
            EXPECT_EQ(j["colour"]["double"], p.own.at(x, y));
            EXPECT_EQ(j["double_grid"]["param"], double_text(e.double_grid->param));
            EXPECT_EQ(j["double_grid"]["orbit"].size(), 17u);
            EXPECT_NE(j["cause"], "none");
            EXPECT_EQ(j["x"], x);
            // The panel's lines name the cause and stand out at its step.
            int highlighted = 0;
            for (const TextLine& line : pixel_explanation_lines(e))
                highlighted += line.highlighted ? 1 : 0;
            EXPECT_EQ(highlighted, e.cause_k ? 2 : 1);
        }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace pd
