// A folder to write into is made as mkdir -p makes it; a path that exists
// and is no folder is refused with one line.

#include "platform/output_folder.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pd {
namespace {

namespace fs = std::filesystem;

class OutputFolder : public testing_support::TestFolder { };

TEST_F(OutputFolder, MissingFoldersAreMadeWithTheirParents)
{
    for (const char* relative : {"shots", "a/b/c", "shots/"}) {
        SCOPED_TRACE(relative);
        const fs::path folder = this->folder() / relative;
        EXPECT_TRUE(prepare_output_folder(folder).ok());
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(prepare_output_folder(folder).ok());  // once there, it is taken as it is
    }
}

TEST_F(OutputFolder, APathThatIsNoFolderIsRefused)
{
    const fs::path file = folder() / "plain";
    std::ofstream(file) << "x";
    const Checked<void> not_a_folder = prepare_output_folder(file);
    EXPECT_FALSE(not_a_folder.ok());
    EXPECT_EQ(not_a_folder.error, "cannot write into " + file.string() + ": it is not a directory");
    const Checked<void> below_a_file = prepare_output_folder(file / "below");
    EXPECT_FALSE(below_a_file.ok());
    EXPECT_EQ(below_a_file.error, "cannot create directory " + (file / "below").string() + ": Not a directory");
    EXPECT_TRUE(fs::is_regular_file(file));
}

}  // namespace
}  // namespace pd
