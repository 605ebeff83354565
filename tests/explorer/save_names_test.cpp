// Save names never overwrite: the first number of which neither file exists.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "explorer/files.h"
#include "explorer/save_names.h"
#include "views/view_file.h"

namespace pd::explorer {
namespace {

namespace fs = std::filesystem;

// Returns an empty folder of the running test's own. It must be called from inside a test, since
// the path is built from the current test's name and line; the process id keeps parallel runs
// apart. A second call in the same test wipes what the first one held.
fs::path fresh_folder()
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(testing::TempDir()) / ("pd_save_" + std::to_string(::getpid()))
        / (std::string(info->name()) + "_" + std::to_string(info->line()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The stream is a temporary, closed at the end of the statement, so the text is in the file on
// return.
void touch(const fs::path& path, const std::string& contents) { std::ofstream(path) << contents; }

std::string contents(const fs::path& path)
{
    std::ifstream in(path);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SaveNames, TakeTheFirstNumberOfWhichNeitherFileExists)
{
    struct Case {
        const char* what;
        std::vector<std::string> existing;
        // The name without its extension, shared by the picture and the view file.
        const char* expected_stem;
    };
    // Either file alone blocks its number, and a gap is filled before higher numbers are tried.
    // Names with another prefix or without the four digits, such as period-explorer-1.png, block
    // nothing.
    const Case cases[] = {
        {"empty folder", {}, "period-explorer-0001"},
        {"a picture", {"period-explorer-0001.png"}, "period-explorer-0002"},
        {"a view only", {"period-explorer-0001.json"}, "period-explorer-0002"},
        {"a gap",
         {"period-explorer-0001.png", "period-explorer-0001.json", "period-explorer-0003.png"},
         "period-explorer-0002"},
        {"other names", {"period-explorer-1.png", "explorer-0001.json"}, "period-explorer-0001"},
    };
    for (const Case& c : cases) {
        const fs::path dir = fresh_folder() / c.what;
        fs::create_directories(dir);
        for (const std::string& name : c.existing)
            touch(dir / name, "earlier " + name);
        std::string problem;
        const std::optional<SaveNames> names = claim_save_names(dir, &problem);
        ASSERT_TRUE(names) << c.what << ": " << problem;
        EXPECT_EQ(names->png, dir / (std::string(c.expected_stem) + ".png")) << c.what;
        EXPECT_EQ(names->json, dir / (std::string(c.expected_stem) + ".json")) << c.what;
        // Claiming creates both files at once, which is what keeps a later claim from picking the
        // same number.
        EXPECT_TRUE(fs::exists(names->png) && fs::exists(names->json)) << c.what << ": both claimed";
        for (const std::string& name : c.existing)
            EXPECT_EQ(contents(dir / name), "earlier " + name) << c.what << ": untouched";
        // Nothing claimed and given up on is left behind.
        EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())),
                  c.existing.size() + 2)
            << c.what;
    }
}

TEST(SaveNames, TwoSavesInARowGetTwoPairs)
{
    // Nothing is written between the two claims, so only the files left by the first can steer the
    // second to another number.
    const fs::path dir = fresh_folder();
    std::string problem;
    const auto first = claim_save_names(dir, &problem);
    const auto second = claim_save_names(dir, &problem);
    ASSERT_TRUE(first && second) << problem;
    EXPECT_NE(first->png, second->png);
    EXPECT_NE(first->json, second->json);
}

TEST(SaveNames, AFolderThatCannotTakeThemIsOneLine)
{
    // The parent exists but this folder does not, and claiming must report that instead of
    // creating it.
    const fs::path missing = fresh_folder() / "missing";
    std::string problem;
    EXPECT_FALSE(claim_save_names(missing, &problem));
    EXPECT_EQ(problem, "cannot save into " + missing.string() + ": No such file or directory");
}

}  // namespace
}  // namespace pd::explorer

namespace pd::explorer {
namespace {

// The explorer draws every orbit that leaves Real48's range as a marked pixel;
// the view files it writes say so, so that sweep-render draws the same picture
// from them (not stopping at the first such orbit, as a file without the field).
TEST(SavedViews, SayThatOverflowedOrbitsAreMarked)
{
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("bookmark-overflow-" + std::to_string(::getpid()));
    // Leftovers from a run that stopped early would push the bookmark to number 0002 and fail the
    // name check below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // A copy, so switching the divergence test off leaves the shared preset alone.
    Region region = presets()[0].region;
    region.divergence_colour = std::nullopt;  // i: the divergence test off, where orbits can overflow
    const std::string notice = bookmarker_into(folder)(region, Size{64, 48});
    // Stops here on another notice, because the file read next is opened under this very name.
    ASSERT_EQ(notice, "bookmarked period-explorer-0001.json");
    // Starts at the opposite value, so mark can only have come from reading the file.
    ViewOverflow overflow = ViewOverflow::stop;
    const Checked<View> view = read_view_file(folder / "period-explorer-0001.json", &overflow);
    ASSERT_TRUE(view.ok()) << view.error;
    EXPECT_EQ(overflow, ViewOverflow::mark);
    // The empty colour has to survive writing and reading as a divergence test that is off.
    EXPECT_FALSE(view.value->variant.divergence_test);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pd::explorer
