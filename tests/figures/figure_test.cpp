// The annotated figures: the SVG is well-formed XML whose texts are the
// ticks the axes code computes, the title and the legend; the PNG holds
// sweep-render's picture pixel for pixel at every scale; the legend names
// what each colour means in its view.

#include "child_process.h"
#include "test_folder.h"
#include "figures/figure.h"
#include "platform/png_file.h"
#include "views/axes.h"
#include "views/view_renderer.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace pd {
namespace {

// Renders small views, draws annotated figures around them and compares the SVG and PNG results
// with what the axes, legend and layout code return when called directly. The helpers region and
// picture_of turn a region's texts into a View and the View into a Canvas. A Figure holds pointers
// to both, so the tests keep them in locals for as long as the figure is used. The SVG tests parse
// the output and walk its elements, while the PNG test runs sweep-render as a child process and
// reads back the two files it wrote.
View region(const RegionText& text, Size size)
{
    const auto view = region_view(text, size);
    EXPECT_TRUE(view.ok()) << view.error;
    return *view.value;
}

// The canvas takes the view's own size, and overflow is marked rather than left to the control's
// default, so a legend made from this picture can tell overflowed pixels apart.
Canvas picture_of(const View& view)
{
    Canvas canvas(view.width, view.height);
    RenderControl control;
    control.overflow = OverflowHandling::mark;
    EXPECT_TRUE(render_view(view, canvas, control).ok());
    return canvas;
}

// Every <text> element's content, in document order.
std::vector<std::string> texts_of(const tinyxml2::XMLElement* element)
{
    std::vector<std::string> texts;
    for (const tinyxml2::XMLElement* e = element->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        // The element's own text goes in before the recursion adds those inside it, which gives
        // document order. GetText returns null for an element without text, and the empty string
        // keeps its place in the list.
        if (std::string(e->Name()) == "text")
            texts.emplace_back(e->GetText() != nullptr ? e->GetText() : "");
        const auto inner = texts_of(e);
        texts.insert(texts.end(), inner.begin(), inner.end());
    }
    return texts;
}

int count_of(const tinyxml2::XMLElement* element, const std::string& name)
{
    int n = 0;
    // Counts at every depth below the element, but not the element itself.
    for (const tinyxml2::XMLElement* e = element->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
        n += (name == e->Name() ? 1 : 0) + count_of(e, name);
    return n;
}

// Matches a whole text, not a part of one: a tick "3.5" is not found in "3.55".
bool holds(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(FigureSvg, IsXmlWithTheAxesTicksTitleAndLegendAsText)
{
    struct Case {
        std::string name;
        View view;
    };
    // The small zoom spans only 0.0001 by 0.00002, so its tick labels need many more digits than
    // those of the whole region.
    const std::vector<Case> cases{
        {"region", region(RegionText{MapKind::logistic, "3.4", "4", "0", "1", 8, 14}, {640, 480})},
        {"small zoom",
         region(RegionText{MapKind::quadratic, "-1.75", "-1.7499", "0.1", "0.10002", 12, 14}, {200, 120})},
        {"preset", *find_preset("logwide")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Canvas picture = picture_of(c.view);
        // The title holds characters that XML reserves. Unescaped, they would break the parse
        // below; escaped, the parser turns them back, so the text found must equal the title
        // exactly.
        Figure figure{&c.view, &picture, "A title with <markup> & \"quotes\"", std::nullopt};
        const std::string svg = figure_svg(figure);
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS) << document.ErrorStr();
        const tinyxml2::XMLElement* root = document.RootElement();
        ASSERT_STREQ(root->Name(), "svg");
        const std::vector<std::string> texts = texts_of(root);
        EXPECT_TRUE(holds(texts, figure.title));
        EXPECT_TRUE(holds(texts, "param"));
        EXPECT_TRUE(holds(texts, "start"));
        // Uses the spacing and label cell of the figure itself; other values could choose other
        // ticks than the ones drawn.
        const auto param = param_ticks(c.view, figure_param_spacing, figure_label_cell);
        const auto start = start_ticks(c.view, figure_start_spacing);
        EXPECT_GE(param.size(), 2u);
        EXPECT_GE(start.size(), 2u);
        for (const auto& ticks : {param, start})
            for (const Tick& t : ticks)
                EXPECT_TRUE(holds(texts, t.label)) << "tick " << t.label;
        const auto legend = legend_entries(c.view, picture);
        // An empty legend would let the loop below pass without checking anything.
        ASSERT_FALSE(legend.empty());
        for (const LegendEntry& e : legend)
            EXPECT_TRUE(holds(texts, e.text)) << "legend " << e.text;
        // One line per tick, the diagram one image at its own size.
        EXPECT_EQ(count_of(root, "line"), static_cast<int>(param.size() + start.size()));
        // Looks only at direct children of the root, so the image may not be wrapped in a group.
        const tinyxml2::XMLElement* image = root->FirstChildElement("image");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->IntAttribute("width"), c.view.width);
        EXPECT_EQ(image->IntAttribute("height"), c.view.height);
        EXPECT_TRUE(std::string(image->Attribute("xlink:href")).starts_with("data:image/png;base64,"));
    }
}

TEST(FigureSvg, AComparisonAddsItsOverlayCountAndRings)
{
    const View view = region(RegionText{MapKind::logistic, "3.4", "4", "0", "1", 8, 14}, {64, 48});
    const Canvas picture = picture_of(view);
    // One byte per pixel, row by row, 64 to a row. The three marks are (5, 0), (7, 10) and (63,
    // 47), the last being index 3071, the final pixel.
    std::vector<std::uint8_t> differs(std::size_t{64} * 48, 0);
    differs[5] = differs[64 * 10 + 7] = differs[64 * 47 + 63] = 1;
    // The count is handed over beside the mask and must agree with it.
    Figure figure{&view, &picture, "compared", FigureComparison{"double", differs, 3}};
    const std::string svg = figure_svg(figure);
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS) << document.ErrorStr();
    EXPECT_TRUE(holds(texts_of(document.RootElement()), "double differs in 3 of 3,072 pixels"));
    EXPECT_EQ(count_of(document.RootElement(), "circle"), 3);
    // One image is the diagram, the other the overlay of differing pixels.
    EXPECT_EQ(count_of(document.RootElement(), "image"), 2);
}

TEST(FigureLegend, NamesWhatEachColourMeansInItsView)
{
    // Colours 1 to 15 repeat every 15 iterations. With 20 iterations k = 16 shares colour 1 and k
    // = 19 colour 4, but colour 5 stands for k = 5 alone, as k = 20 is not reached.
    const View deep = region(RegionText{MapKind::logistic, "3.4", "4", "0", "1", 20, 14}, {8, 1});
    Canvas canvas(8, 1);
    // Colour 0 occurs twice and must give one entry, so eight pixels make seven entries.
    const std::uint8_t colours[] = {0, 1, 4, 5, 14, 15, overflow_colour, 0};
    for (int x = 0; x < 8; ++x)
        canvas.pixel_row(0)[x] = colours[x];
    const std::vector<std::pair<int, std::string>> expected{
        {0, "no change"},
        {1, "k = 1, 16"},
        {4, "k = 4, 19"},
        {5, "k = 5"},
        {14, "k = 14 or diverged"},
        {15, "k = 15"},
        {overflow_colour, "overflowed"},
    };
    const auto entries = legend_entries(deep, canvas);
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].colour, expected[i].first);
        EXPECT_EQ(entries[i].text, expected[i].second);
    }
    // Eight iterations and no divergence test: colour 14 is nothing but k.
    const View plain = region(RegionText{MapKind::logistic, "3.4", "4", "0", "1", 8, std::nullopt}, {8, 1});
    // The same canvas gives the same order of colours, so index 1 is colour 1 and index 4 is
    // colour 14. With 8 iterations no k reaches 14 or 16, which leaves a bare colour number and a
    // single k.
    const auto few = legend_entries(plain, canvas);
    EXPECT_EQ(few[1].text, "k = 1");
    EXPECT_EQ(few[4].text, "colour 14");
}

TEST(FigureFormat, IsTheFileNamesExtension)
{
    EXPECT_EQ(figure_format_of("a.svg"), FigureFormat::svg);
    // The dot in the folder's name does not count, and the case of the extension does not matter.
    EXPECT_EQ(figure_format_of("dir.x/A.PNG"), FigureFormat::png);
    EXPECT_EQ(figure_format_of("a.pdf"), std::nullopt);
    EXPECT_EQ(figure_format_of("svg"), std::nullopt);
}

class FigurePng : public testing_support::TestFolder { };

// sweep-render's --figure at scales 1 and 3 against its own -o picture:
// each of the picture's pixels is a scale x scale square of its colour.
TEST_F(FigurePng, HoldsSweepRendersPicturePixelForPixel)
{
    struct Case {
        std::vector<std::string> view_arguments;
        View view;
    };
    // The arguments and the View of a case must describe the same picture: the tool draws from the
    // first, the expected layout comes from the second.
    const std::vector<Case> cases{
        {{"--region", "logistic", "--param", "3.4:4", "--start", "0:1", "--size", "320x200", "--iterations", "20"},
         region(RegionText{MapKind::logistic, "3.4", "4", "0", "1", 20, 14}, {320, 200})},
        {{"--preset", "quadwide"}, *find_preset("quadwide")},
    };
    for (const Case& c : cases) {
        for (const int scale : {1, 3}) {
            SCOPED_TRACE(c.view_arguments[1] + " at scale " + std::to_string(scale));
            const auto picture_path = folder() / "picture.png";
            const auto figure_path = folder() / "figure.png";
            std::vector<std::string> arguments{SWEEP_RENDER};
            arguments.insert(arguments.end(), c.view_arguments.begin(), c.view_arguments.end());
            for (const std::string& a :
                 {std::string("-o"), picture_path.string(), std::string("--figure"), figure_path.string(),
                  std::string("--scale"), std::to_string(scale), std::string("--title"), std::string("any title")})
                arguments.push_back(a);
            const auto outcome = testing_support::run_child(arguments);
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            const IndexedImage picture = read_png(picture_path);
            const IndexedImage drawn = read_png(figure_path);
            const Canvas canvas = picture_of(c.view);
            // Gives sizes and the picture's corner at scale 1, hence the factors below. The title
            // is the one passed to the tool, so both lay out the same figure.
            const FigurePlace place = figure_place(Figure{&c.view, &canvas, "any title", std::nullopt});
            ASSERT_EQ(drawn.width, place.width * scale);
            ASSERT_EQ(drawn.height, place.height * scale);
            // Mismatches are counted and reported once; a check per pixel could print 576,000
            // failures for the 320x200 case at scale 3.
            int differing = 0;
            // At scale 3 the picture's column 2 covers the figure's columns (place.x + 2) * 3 to
            // (place.x + 2) * 3 + 2, and rows go likewise.
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x)
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            differing += picture.rgb_at(x, y)
                                    != drawn.rgb_at((place.x + x) * scale + dx, (place.y + y) * scale + dy)
                                ? 1
                                : 0;
            EXPECT_EQ(differing, 0);
        }
    }
}

}  // namespace
}  // namespace pd
