// write_output_file with both kinds of temporary file: the unnamed one and
// the named fallback. Whatever happens, the folder holds the old file or the
// complete new one, and never a temporary.

#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_folder.h"

namespace pd {
namespace {

namespace fs = std::filesystem;

// Reads raw bytes to the end. A file that cannot be opened gives an empty string, so a missing
// file shows as a mismatch with the expected text.
std::string contents_of(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns a view and copies nothing, so the string must outlive the span. A temporary, as in
// bytes_of("new"), lives until the end of the full expression, which covers the write_output_file
// call it is passed to.
std::span<const std::uint8_t> bytes_of(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Keeps the permission, set-id and sticky bits and masks off the file type, so a regular file
// gives 0604 and not 0100604. stat follows links, so a link reports the bits of its target.
mode_t permissions_of(const fs::path& path)
{
    struct stat status { };
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

std::string name_of(TemporaryFiles temporaries) { return temporaries == TemporaryFiles::named ? "named" : "unnamed"; }

using OutputFileTest = testing_support::TestFolder;

/*----------------------------------------------------------------------------
| Where the bytes land, for each kind of temporary.
*----------------------------------------------------------------------------*/
enum class Before { nothing, file_0604, link_chain_to_file_0604, dangling_link };

// One state of the folder before the write, with what must be found after it.
struct PlacementCase {
    const char* name;
    Before before;
    const char* written;  // the file that must hold the new bytes
    // Compared with the whole folder listing, links included, so a leftover temporary under any
    // name fails the case.
    std::vector<std::string> entries;
};

const PlacementCase placement_cases[] = {
    {"new_file", Before::nothing, "out.png", {"out.png"}},
    {"existing_file", Before::file_0604, "out.png", {"out.png"}},
    {"link_chain", Before::link_chain_to_file_0604, "real.png", {"hop.png", "out.png", "real.png"}},
    {"dangling_link", Before::dangling_link, "new.png", {"new.png", "out.png"}},
};

class OutputFilePlacement : public OutputFileTest,
                            public testing::WithParamInterface<std::tuple<PlacementCase, TemporaryFiles>> { };

TEST_P(OutputFilePlacement, BytesLandInTheFileTheNameLeadsTo)
{
    const auto& [c, temporaries] = GetParam();
    const fs::path out = folder() / "out.png";
    const bool had_file = c.before == Before::file_0604 || c.before == Before::link_chain_to_file_0604;
    if (had_file) {
        const fs::path real = c.before == Before::file_0604 ? out : folder() / "real.png";
        // The stream is a temporary and closes at the semicolon, so the bytes are in the file
        // before the write under test. Being longer than "new", they would leave a visible tail if
        // the file were overwritten in place without being cut.
        std::ofstream(real) << "old contents, longer than the new";
        // Differs from the 0644 that a new file gets under the common umask 022, so the check
        // further down shows that the mode was carried over.
        fs::permissions(real, fs::perms(0604));
    }
    if (c.before == Before::link_chain_to_file_0604) {
        // The chain mixes two forms of link: out.png names hop.png by its path through folder(),
        // while hop.png names real.png by a bare name, which counts from the folder holding the
        // link and not from the working directory.
        fs::create_symlink("real.png", folder() / "hop.png");
        fs::create_symlink(folder() / "hop.png", out);
    }
    // new.png does not exist yet, so the write has to create it through the link.
    if (c.before == Before::dangling_link)
        fs::create_symlink("new.png", out);

    write_output_file(out, bytes_of("new"), temporaries);

    const fs::path written = folder() / c.written;
    EXPECT_EQ(contents_of(written), "new");
    if (had_file) {
        EXPECT_EQ(permissions_of(written), mode_t{0604});
    }
    // The name must still be a link afterwards. A rename straight onto out.png would put a regular
    // file in its place and leave the target untouched.
    if (c.before == Before::link_chain_to_file_0604 || c.before == Before::dangling_link) {
        EXPECT_TRUE(fs::is_symlink(out));
    }
    EXPECT_EQ(folder_entries(), c.entries);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFilePlacement,
                         testing::Combine(testing::ValuesIn(placement_cases),
                                          testing::Values(TemporaryFiles::unnamed_when_possible,
                                                          TemporaryFiles::named)),
                         [](const auto& info) {
                             // Gives names such as link_chain_named. GoogleTest wants them unique
                             // within the suite and made of letters, digits and underscores.
                             return std::string(std::get<0>(info.param).name) + "_" + name_of(std::get<1>(info.param));
                         });

/*----------------------------------------------------------------------------
| Failures and signals.
*----------------------------------------------------------------------------*/
class OutputFileFailure : public OutputFileTest, public testing::WithParamInterface<TemporaryFiles> { };

// In a child with the file size limit at 100 bytes, so the disk is "full"
// part way through: 0 when the write failed with that reason and the old file
// is all there is.
int write_beyond_the_size_limit(const fs::path& folder, TemporaryFiles temporaries)
{
    const fs::path out = folder / "out.png";
    // Crossing the limit raises SIGXFSZ, which by default kills the process. With the signal
    // ignored, the write fails with EFBIG, whose text is the "File too large" compared below.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit, in bytes. They hold for the whole process, and without privileges a
    // lowered hard limit cannot be raised again, so this function belongs in a child.
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    // The exit codes tell the outcomes apart: 1 when the write reported success, 2 when the folder
    // is not as it was, 3 when the limit could not be set, 4 when the error has another text.
    try {
        write_output_file(out, bytes_of(std::string(4096, 'n')), temporaries);
        return 1;
    } catch (const OutputFileError& error) {
        if (std::string(error.what()) != "File too large")
            return 4;
    }
    // Counting the entries catches a temporary whatever it is called.
    const bool only_old
        = std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 1 && contents_of(out) == "old";
    return only_old ? 0 : 2;
}

TEST_P(OutputFileFailure, AFailedWriteLeavesTheOldFileAndNothingElse)
{
    // Closed at the end of the statement, so "old" is in the file before the child is forked.
    std::ofstream(folder() / "out.png") << "old";
    GTEST_FLAG_SET(death_test_style, "fast");  // the child works in this test's folder
    EXPECT_EXIT(std::exit(write_beyond_the_size_limit(folder(), GetParam())), testing::ExitedWithCode(0), "");
}

TEST_P(OutputFileFailure, ASignalLeavesTheOldFileOrTheNewOneAndNothingElse)
{
    // Large enough that a write takes a while, so that the signals fall
    // inside the writing as well as between writes.
    const std::string old_bytes(1 << 20, 'o');
    const std::string new_bytes(8 << 20, 'n');
    const fs::path out = folder() / "out.png";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (int i = 0; i < 12; ++i) {
            // Put back before each run, since the child before it may have left the new bytes.
            std::ofstream(out, std::ios::binary) << old_bytes;
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The loop has no end condition: the child rewrites the file until the signal ends
                // it.
                for (;;)
                    write_output_file(out, bytes_of(new_bytes), GetParam());
            }
            // The delays run from 1 ms at run 0 to 23 ms at run 11 in steps of 2, so the signals
            // land at different points of the child's work.
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * i + 1));
            ::kill(child, signal);
            int status = 0;
            // Waiting for the child first means that nothing is still writing when the folder is
            // examined.
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // The child must die of the very signal it was sent. One that cleaned up and then
            // called exit would fail here, because WIFSIGNALED is false for a normal exit whatever
            // its status.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;

            ASSERT_EQ(folder_entries(), std::vector<std::string>{"out.png"}) << "signal " << signal << " at run " << i;
            const std::string now = contents_of(out);
            ASSERT_TRUE(now == old_bytes || now == new_bytes)
                << "signal " << signal << " at run " << i << " left " << now.size() << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, OutputFileFailure,
                         testing::Values(TemporaryFiles::unnamed_when_possible, TemporaryFiles::named),
                         [](const auto& info) { return name_of(info.param); });

}  // namespace
}  // namespace pd
