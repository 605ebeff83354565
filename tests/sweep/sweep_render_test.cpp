// The headless renderer as a user runs it: the PNG it writes is the screen
// the sweep left, and bad requests get one line and exit status 2.

#include "platform/png_file.h"
#include "render/render.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace pd {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string output;  // standard output and standard error together
};

Outcome run_tool(const std::string& arguments)
{
    const std::string command = std::string(SWEEP_RENDER) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {-1, "popen failed"};
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class SweepRenderTool : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("sweep-render-test-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST_F(SweepRenderTool, WritesTheFinalScreenAsAPalettePng)
{
    const fs::path png = m_dir / "logfine8.png";
    const auto outcome = run_tool("logfine8 -o " + png.string());
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output, "");

    const IndexedImage image = read_png(png);
    ASSERT_TRUE(image.has_palette());
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    for (std::size_t c = 0; c < standard_palette.size(); ++c)
        EXPECT_EQ(image.palette[c], standard_palette[c]) << "colour " << c;

    const auto expected = render(variants::logfine8);
    EXPECT_FALSE(first_difference(image_of(expected->platform.framebuffer()), image).has_value());
    const auto pixels = expected->platform.framebuffer().pixels();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image.indices.begin(), image.indices.end()));
}

TEST_F(SweepRenderTool, KeyAtPollStopsTheSweepThereAndStatsShowIt)
{
    const fs::path png = m_dir / "logwide.png";
    const auto outcome = run_tool("logwide --key-at-poll 1000 --stats -o " + png.string() + " 2>/dev/null");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const auto stats = nlohmann::json::parse(outcome.output);
    EXPECT_EQ(stats["columns"], 4);
    EXPECT_EQ(stats["rows_per_column"], nlohmann::json({300, 300, 300, 100}));
    EXPECT_EQ(stats["polls"], 1000);
    EXPECT_EQ(stats["put_pixel_calls"], 1044);
    EXPECT_EQ(stats["labels"].back(), "-4.9400000000E+00");
    EXPECT_TRUE(fs::exists(png));
}

TEST_F(SweepRenderTool, AllRendersEverySixProgramWithItsFigures)
{
    const auto outcome = run_tool("--all " + m_dir.string() + " --stats 2>/dev/null");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const auto stats = nlohmann::json::parse(outcome.output);
    for (const auto& nv : variants::all) {
        EXPECT_TRUE(fs::exists(m_dir / (std::string(nv.name) + ".png"))) << nv.name;
        EXPECT_EQ(stats[nv.name]["program"], nv.name);
    }
    EXPECT_EQ(stats["quadwide"]["put_pixel_calls"], 261717);
    EXPECT_EQ(stats["quadwide"]["divergence_marks"], 250791);
    EXPECT_EQ(stats["quadwide"]["calls_at_column_640"], 462);
    EXPECT_EQ(stats["logfine16"]["crossing_pixels_by_colour"]["15"], 9863);
    EXPECT_TRUE(stats["logfine16"]["divergence_marks"].is_null());
}

struct BadRequest {
    const char* name;
    const char* arguments;
    const char* message_part;
};

void PrintTo(const BadRequest& c, std::ostream* os) { *os << c.name; }

const BadRequest bad_requests[] = {
    {"unknown_program", "logmedium -o OUT/x.png", "unknown program 'logmedium'"},
    {"negative_poll", "logwide --key-at-poll -3 -o OUT/x.png", "key-at-poll"},
    {"not_a_number", "logwide --key-at-poll many -o OUT/x.png", "key-at-poll"},
    {"zero_poll", "logwide --key-at-poll 0 -o OUT/x.png", "key-at-poll"},
    {"unwritable_path", "logwide -o OUT/missing-folder/x.png", "missing-folder"},
    {"no_program", "-o OUT/x.png", "name a program"},
};

class SweepRenderBadRequest : public SweepRenderTool, public testing::WithParamInterface<BadRequest> {};

TEST_P(SweepRenderBadRequest, GetsOneLineAndStatus2AndLeavesNoFile)
{
    std::string arguments = GetParam().arguments;
    for (std::size_t at; (at = arguments.find("OUT")) != std::string::npos;)
        arguments.replace(at, 3, m_dir.string());
    const auto outcome = run_tool(arguments);
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
    EXPECT_NE(outcome.output.find(GetParam().message_part), std::string::npos) << outcome.output;
    // Nothing is left behind, not even a temporary file.
    EXPECT_TRUE(fs::is_empty(m_dir)) << outcome.output;
}

INSTANTIATE_TEST_SUITE_P(Requests, SweepRenderBadRequest, testing::ValuesIn(bad_requests),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pd
