// The status area's contents and painting.

#include <gtest/gtest.h>

#include <vector>

#include "explorer/status_line.h"
#include "platform/palette.h"

namespace pd::explorer {
namespace {

const Region& logwide() { return presets()[0].region; }

TEST(Thousands, GroupsOfThreeDigits)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {307200, "307,200"}, {2073600, "2,073,600"}, {1000000000, "1,000,000,000"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(with_thousands(n), text);
}

TEST(StatusContent, ShowsTheCursor_sValuesAndTheRegionAsLabels)
{
    StatusFacts facts;
    facts.region = logwide();
    facts.size = {640, 480};
    facts.home_name = "logwide";
    facts.cursor = Pixel {0, 479};  // the bottom-left pixel: the low bounds
    const StatusContent content = status_content(facts);
    EXPECT_EQ(content.lines[0].text, "cursor  param -5.0000000000E+00  start -1.0000000000E+00");
    EXPECT_EQ(content.lines[1].text, "param   -5.0000000000E+00 .. 7.8000000000E+00  iterations 8");
    EXPECT_EQ(content.lines[2].text, "start   -1.0000000000E+00 .. 2.0000000000E+00  divergence marked in 14");

    facts.cursor = Pixel {250, 0};
    facts.region.divergence_colour.reset();
    facts.depth = 3;
    facts.progress = "rendered in 12 ms on 15 threads";
    facts.message = "zoom refused: why";
    const StatusContent later = status_content(facts);
    // Column 250 of logwide at 640 columns: -5 + 250 * 0.02, the param near 0.
    EXPECT_TRUE(later.lines[0].text.starts_with("cursor  param  ")) << later.lines[0].text;
    EXPECT_NE(later.lines[2].text.find("no divergence test"), std::string::npos);
    EXPECT_EQ(later.lines[3].text, "logwide  640x480  depth 3  rendered in 12 ms on 15 threads");
    EXPECT_EQ(later.lines[4].text, "zoom refused: why");
}

TEST(PaintStatus, TheLegendShowsEachPeriodColourAtItsScale)
{
    for (const int scale : {1, 2, 3}) {
        const int width = 640 * scale;
        std::vector<Rgb32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(status_height(scale)));
        StatusFacts facts;
        facts.region = logwide();
        facts.size = {640, 480};
        paint_status(pixels, width, scale, status_content(facts));
        // The legend is the last line: after its caption of 24 characters, a
        // block of colour k, its number and a blank, in turn.
        const int y = (status_margin + (status_text_lines - 1) * status_line_pitch + 4) * scale;
        int cell = 4 * scale + 24 * 8 * scale;
        for (int k = 1; k <= 15; ++k) {
            const Rgb c = standard_palette[static_cast<std::size_t>(k)];
            const Rgb32 expected = static_cast<Rgb32>(c.r) << 16 | static_cast<Rgb32>(c.g) << 8 | c.b;
            for (const int dx : {0, 8 * scale - 1})
                EXPECT_EQ(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(cell + dx)],
                          expected)
                    << "colour " << k << " at scale " << scale;
            cell += (k < 10 ? 3 : 4) * 8 * scale;
        }
    }
}

}  // namespace
}  // namespace pd::explorer
