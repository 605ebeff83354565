// The headless renderer as a user runs it: the PNG it writes is the screen
// the sweep left; it writes through links and into devices and FIFOs but
// never replaces them; bad requests and failed writes get one line and exit
// status 2; and no signal leaves a temporary file behind.

#include "child_process.h"
#include "platform/png_file.h"
#include "real48/lanes.h"
#include "headless/headless_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pd {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildOptions;
using testing_support::ChildOutcome;

// The tool names the programs in this order in its messages. It must stand above bad_requests,
// because both are initialised at run time, in the order they are defined, and the table's
// messages are built from this string.
const std::string program_list = "logwide, logzoom, quadwide, quadzoom, logfine8, logfine16";

// Runs the built tool to its end and returns its exit status and both output streams. SWEEP_RENDER
// is a string the build must define with the tool's path. The arguments are taken by value so that
// the path can be put in front of them.
ChildOutcome run_tool(std::vector<std::string> arguments, const ChildOptions& options = {})
{
    arguments.insert(arguments.begin(), SWEEP_RENDER);
    return testing_support::run_child(arguments, options);
}

// Reads the bytes unchanged, in binary mode. A file that cannot be opened gives an empty string,
// so a missing picture shows up as a difference from the expected bytes, not as an exception.
std::string file_contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// logwide's picture exactly as the tool should write it.
const std::string& logwide_png()
{
    // Rendered once per test process, on first use, by the library inside the test and not by the
    // tool. The comparisons with it are therefore byte for byte between two separate runs: same
    // pixels, same palette and same encoding.
    static const std::string bytes = [] {
        const auto encoded = encode_png(run_headless(variants::logwide)->platform.framebuffer());
        return std::string(encoded.begin(), encoded.end());
    }();
    return bytes;
}

// Lists the names directly inside the folder, hidden ones included, so a leftover temporary file
// would show. What lies in subfolders is not listed. Directory order is unspecified, so the names
// are sorted to make two lists comparable. A folder that does not exist throws.
std::vector<std::string> entries_of(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a folder of its own, empty at the start and removed at the end, so that a test
// can compare the folder's whole contents.
class SweepRenderTool : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time apart, and the test name
        // separates tests within one process. A parameterised test's name holds a slash, as in
        // "Test/case", so the path may be two levels deep, which is why create_directories is used
        // below.
        m_dir = fs::temp_directory_path()
            / ("sweep-render-test-" + std::to_string(::getpid()) + "-"
               + testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed earlier run with the same process id may have left files here, and they would
        // upset the checks on the folder's contents.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // `text` with every "OUT" standing for this test's folder.
    std::string in_folder(std::string text) const
    {
        // Each search starts again at the front of the text, so the folder's own path must not
        // contain "OUT", or the loop would not end. For example, "OUT/plain/x.png" becomes the
        // folder's path followed by "/plain/x.png"; a text without "OUT", such as "-", comes back
        // unchanged.
        for (std::size_t at; (at = text.find("OUT")) != std::string::npos;)
            text.replace(at, 3, m_dir.string());
        return text;
    }
    std::vector<std::string> in_folder(const std::vector<std::string>& texts) const
    {
        std::vector<std::string> result;
        result.reserve(texts.size());
        for (const auto& text : texts)
            result.push_back(in_folder(text));
        return result;
    }

    fs::path m_dir;
};

TEST_F(SweepRenderTool, WritesTheFinalScreenAsAPalettePng)
{
    const fs::path png = m_dir / "logfine8.png";
    const auto outcome = run_tool({"logfine8", "-o", png});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Joined into one string, the two streams are empty only if both are: a successful run without
    // --stats prints nothing.
    EXPECT_EQ(outcome.out + outcome.err, "");

    const IndexedImage image = read_png(png);
    ASSERT_TRUE(image.has_palette());
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    for (std::size_t c = 0; c < standard_palette.size(); ++c)
        EXPECT_EQ(image.palette[c], standard_palette[c]) << "colour " << c;

    const auto expected = run_headless(variants::logfine8);
    // The same program runs inside the test, and its screen is compared with the file twice: once
    // as images, and once as raw colour indices against the framebuffer, which does not depend on
    // image_of. The four-iterator form of std::equal also fails when the lengths differ.
    EXPECT_FALSE(first_difference(image_of(expected->platform.framebuffer()), image).has_value());
    const auto pixels = expected->platform.framebuffer().pixels();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image.indices.begin(), image.indices.end()));
}

TEST_F(SweepRenderTool, KeyAtPollStopsTheSweepThereAndStatsShowIt)
{
    const fs::path png = m_dir / "logwide.png";
    const auto outcome = run_tool({"logwide", "--key-at-poll", "1000", "--stats", "-o", png});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto stats = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(stats["columns"], 4);
    // There is one poll per row and 300 rows in a full column, so the key at poll 1000 falls in
    // the fourth column: 3 * 300 = 900 polls fill the first three, and 100 rows remain for the
    // last.
    EXPECT_EQ(stats["rows_per_column"], nlohmann::json({300, 300, 300, 100}));
    EXPECT_EQ(stats["polls"], 1000);
    EXPECT_EQ(stats["put_pixel_calls"], 1044);
    EXPECT_EQ(stats["labels"].back(), "-4.9400000000E+00");
    EXPECT_TRUE(fs::exists(png));
}

TEST_F(SweepRenderTool, AKeyAtThe64BitLimitIsNeverReached)
{
    // Runs logwide with the extra options added and returns its figures without the wall time,
    // which differs from run to run and would spoil the comparison.
    const auto stats_of = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments{"logwide", "--stats", "-o", m_dir / "logwide.png"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto outcome = run_tool(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        auto stats = nlohmann::json::parse(outcome.out);
        stats.erase("wall_time_us");
        return stats;
    };
    // 18446744073709551615 is 2^64 - 1, the largest poll number the option takes. The figures must
    // equal those of a run without a key, so the limit must neither wrap round nor be taken for
    // "stop at once".
    EXPECT_EQ(stats_of({"--key-at-poll", "18446744073709551615"}), stats_of({}));
}

TEST_F(SweepRenderTool, AllRendersEverySixProgramWithItsFigures)
{
    const auto outcome = run_tool({"--all", m_dir, "--stats"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto stats = nlohmann::json::parse(outcome.out);
    // With --all the figures form one object keyed by program name, and each entry repeats its
    // name under "program".
    for (const auto& nv : variants::all) {
        EXPECT_TRUE(fs::exists(m_dir / (std::string(nv.name) + ".png"))) << nv.name;
        EXPECT_EQ(stats[nv.name]["program"], nv.name);
    }
    EXPECT_EQ(stats["quadwide"]["put_pixel_calls"], 261717);
    EXPECT_EQ(stats["quadwide"]["divergence_marks"], 250791);
    EXPECT_EQ(stats["quadwide"]["calls_at_column_640"], 462);
    // The colour is a JSON object key and therefore text, "15" and not 15. logfine16 reports its
    // divergence marks as null, not as 0.
    EXPECT_EQ(stats["logfine16"]["crossing_pixels_by_colour"]["15"], 9863);
    EXPECT_TRUE(stats["logfine16"]["divergence_marks"].is_null());
}

TEST_F(SweepRenderTool, AllCreatesItsDirectoryWithItsParents)
{
    // Neither "out" nor "pictures" exists yet, so the tool has to create both levels. The trailing
    // slash in the argument must make no difference.
    const fs::path dir = m_dir / "out" / "pictures";
    const auto outcome = run_tool({"--all", dir.string() + "/"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> expected;
    for (const auto& nv : variants::all)
        expected.push_back(std::string(nv.name) + ".png");
    std::sort(expected.begin(), expected.end());
    // The whole listing is compared, so a missing picture fails here and so does an extra file,
    // such as a temporary one left behind.
    EXPECT_EQ(entries_of(dir), expected);
    EXPECT_EQ(file_contents(dir / "logwide.png"), logwide_png());
}

// Sets an environment variable for the life of a scope (the tool, started
// from the test, inherits it).
class ScopedEnvironment {
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; the callers
    // pass literals. The tool has to be started while the object lives.
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid after the variable changes. A null pointer means the variable was not
        // set, which m_was records as no value, distinct from an empty one.
        const char* was = std::getenv(name);
        if (was != nullptr)
            m_was = was;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        // A variable that was set, even to an empty string, gets its value back; one that was not
        // set is removed again.
        if (m_was)
            ::setenv(m_name, m_was->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the variable a second time, and possibly after a later change, so
    // copying is ruled out.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_was;
};

TEST_F(SweepRenderTool, RunsTheKernelItIsGivenAndDrawsTheSamePicture)
{
    const auto pixels_of = [](const fs::path& png) { return read_png(png).indices; };
    const auto expected = run_headless(variants::logfine8);
    const auto pixels = expected->platform.framebuffer().pixels();
    const std::vector<std::uint8_t> reference(pixels.begin(), pixels.end());
    for (const lanes::Kernel* k : lanes::all_kernels()) {
        // Kernels this CPU cannot run are skipped here; the next test checks how the tool refuses
        // them.
        if (!k->supported())
            continue;
        const std::string name(k->name);
        SCOPED_TRACE(name);
        const fs::path png = m_dir / (name + ".png");
        // By option,
        const auto by_option = run_tool({"logfine8", "--stats", "--kernel", name, "-o", png});
        ASSERT_EQ(by_option.status, 0) << by_option.err;
        EXPECT_EQ(nlohmann::json::parse(by_option.out)["kernel"], name);
        EXPECT_EQ(pixels_of(png), reference);
        // and by the environment when there is no option.
        const ScopedEnvironment forced("PD_KERNEL", name);
        // Started after `forced` is in place and without --kernel, so the environment alone makes
        // the choice. It writes over the picture of the run before, and the file is read again
        // afterwards. `forced` ends with each pass of the loop, so a name does not carry over to
        // the next kernel.
        const auto by_environment = run_tool({"logfine8", "--stats", "-o", png});
        ASSERT_EQ(by_environment.status, 0) << by_environment.err;
        EXPECT_EQ(nlohmann::json::parse(by_environment.out)["kernel"], name);
        EXPECT_EQ(pixels_of(png), reference);
    }
    // An empty PD_KERNEL hides any value the test itself was started with. The tool must treat it
    // as no choice and take the best kernel for this CPU, not refuse it as an unknown name.
    const ScopedEnvironment unset("PD_KERNEL", "");
    const auto by_default = run_tool({"logfine8", "--stats", "-o", m_dir / "default.png"});
    ASSERT_EQ(by_default.status, 0) << by_default.err;
    EXPECT_EQ(nlohmann::json::parse(by_default.out)["kernel"], std::string(lanes::best_kernel().name));
}

TEST_F(SweepRenderTool, KernelFromTheEnvironmentThatIsUnknownOrLackingGetsOneLineAndStatus2)
{
    // The unknown name is tried on every machine. The kernels added below depend on the CPU, so on
    // one that supports them all this is the single request.
    std::vector<std::pair<std::string, std::string>> requests{
        {"avx3", "sweep-render: PD_KERNEL=avx3: no such kernel (one of avx512, avx2_fma, avx2, scalar_fma, scalar)\n"}};
    for (const lanes::Kernel* k : lanes::all_kernels())
        if (!k->supported())
            requests.push_back(
                {std::string(k->name),
                 "sweep-render: PD_KERNEL=" + std::string(k->name) + ": this CPU lacks " + k->feature_names() + "\n"});
    for (const auto& [name, line] : requests) {
        const ScopedEnvironment forced("PD_KERNEL", name);
        const auto outcome = run_tool({"logwide", "-o", m_dir / "x.png"});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, line);
        // No picture may appear, nor any temporary file: the kernel is refused before anything is
        // written.
        EXPECT_TRUE(entries_of(m_dir).empty());
    }
    // A kernel the CPU lacks, named by the option.
    for (const lanes::Kernel* k : lanes::all_kernels()) {
        if (k->supported())
            continue;
        const auto outcome = run_tool({"logwide", "--kernel", std::string(k->name), "-o", m_dir / "x.png"});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err,
                  "sweep-render: --kernel=" + std::string(k->name) + ": this CPU lacks " + k->feature_names() + "\n");
        EXPECT_TRUE(entries_of(m_dir).empty());
    }
}

/*----------------------------------------------------------------------------
| Requests refused before anything is written: one line, status 2, and the
| test's folder exactly as the setup left it.
*----------------------------------------------------------------------------*/
enum class Prepared { nothing, plain_file, directory_named_logzoom_png };

// One refused command line and the exact message it must get. The arguments and the line both go
// through in_folder, so "OUT" may stand in either.
struct BadRequest {
    const char* name;
    std::vector<std::string> arguments;  // "OUT" is the test's folder, "LONG" 100000 x's
    Prepared prepared;
    std::string line;  // the whole of standard error
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name instead
// of dumping the bytes of the struct.
void PrintTo(const BadRequest& c, std::ostream* os) { *os << c.name; }

// The common start of the messages for a bad poll number; each case adds the rejected text in
// quotes. Like program_list, it has to be defined above the table that uses it.
const std::string poll_range = "sweep-render: --key-at-poll takes a whole number from 1 to 18446744073709551615, not ";

// The cases sit on the edges of what is allowed. 18446744073709551616 is 2^64, one more than the
// largest poll number. A name of 100000 characters is cut to 40 and "..." in the message. Control
// bytes come out as text, so the argument 1, newline, 2, escape is shown as '1\x0A2\x1B' and the
// message stays on one line.
const BadRequest bad_requests[] = {
    {"unknown_program",
     {"logmedium", "-o", "OUT/x.png"},
     Prepared::nothing,
     "sweep-render: unknown program 'logmedium' (one of " + program_list + ")\n"},
    {"very_long_program_name",
     {"LONG", "-o", "OUT/x.png"},
     Prepared::nothing,
     "sweep-render: unknown program '" + std::string(40, 'x') + "...' (one of " + program_list + ")\n"},
    {"no_program",
     {"-o", "OUT/x.png"},
     Prepared::nothing,
     "sweep-render: name a program (" + program_list + ") or give --all DIR\n"},
    {"negative_poll", {"logwide", "--key-at-poll", "-1", "-o", "OUT/x.png"}, Prepared::nothing, poll_range + "'-1'\n"},
    {"poll_not_a_number",
     {"logwide", "--key-at-poll", "garbage", "-o", "OUT/x.png"},
     Prepared::nothing,
     poll_range + "'garbage'\n"},
    {"zero_poll", {"logwide", "--key-at-poll", "0", "-o", "OUT/x.png"}, Prepared::nothing, poll_range + "'0'\n"},
    {"poll_beyond_64_bits",
     {"logwide", "--key-at-poll", "18446744073709551616", "-o", "OUT/x.png"},
     Prepared::nothing,
     poll_range + "'18446744073709551616'\n"},
    {"poll_with_fraction",
     {"logwide", "--key-at-poll", "12.5", "-o", "OUT/x.png"},
     Prepared::nothing,
     poll_range + "'12.5'\n"},
    {"poll_with_control_bytes",
     {"logwide", "--key-at-poll", "1\n2\x1b", "-o", "OUT/x.png"},
     Prepared::nothing,
     poll_range + "'1\\x0A2\\x1B'\n"},
    {"missing_folder",
     {"logwide", "-o", "OUT/missing-folder/x.png"},
     Prepared::nothing,
     "sweep-render: cannot write PNG file OUT/missing-folder/x.png: No such file or directory\n"},
    {"empty_output_name",
     {"logwide", "-o", ""},
     Prepared::nothing,
     "sweep-render: -o needs a file name (or - for standard output)\n"},
    {"output_is_a_directory",
     {"logwide", "-o", "OUT"},
     Prepared::nothing,
     "sweep-render: cannot write PNG file OUT: it is a directory\n"},
    {"output_is_a_directory_with_slash",
     {"logwide", "-o", "OUT/"},
     Prepared::nothing,
     "sweep-render: cannot write PNG file OUT/: it is a directory\n"},
    {"output_is_dot",
     {"logwide", "-o", "OUT/."},
     Prepared::nothing,
     "sweep-render: cannot write PNG file OUT/.: it is a directory\n"},
    {"output_names_a_new_directory",
     {"logwide", "-o", "OUT/new/"},
     Prepared::nothing,
     "sweep-render: cannot write PNG file OUT/new/: the name ends in '/', which names a directory\n"},
    {"output_below_a_file",
     {"logwide", "-o", "OUT/plain/x.png"},
     Prepared::plain_file,
     "sweep-render: cannot write PNG file OUT/plain/x.png: Not a directory\n"},
    {"picture_and_figures_on_standard_output",
     {"logwide", "-o", "-", "--stats"},
     Prepared::nothing,
     "sweep-render: -o - and --stats would both write to standard output; give -o FILE with --stats\n"},
    {"all_with_program",
     {"--all", "OUT", "logwide"},
     Prepared::nothing,
     "sweep-render: --all renders every program; give no PROGRAM or -o with it\n"},
    {"all_with_empty_name", {"--all", ""}, Prepared::nothing, "sweep-render: --all needs the name of a directory\n"},
    {"all_into_a_file",
     {"--all", "OUT/plain"},
     Prepared::plain_file,
     "sweep-render: cannot write into OUT/plain: it is not a directory\n"},
    {"all_below_a_file",
     {"--all", "OUT/plain/pictures"},
     Prepared::plain_file,
     "sweep-render: cannot create directory OUT/plain/pictures: Not a directory\n"},
    {"all_where_one_name_is_taken",
     {"--all", "OUT"},
     Prepared::directory_named_logzoom_png,
     "sweep-render: cannot write PNG file OUT/logzoom.png: it is a directory\n"},
    {"unknown_kernel",
     {"logwide", "--kernel", "avx3", "-o", "OUT/x.png"},
     Prepared::nothing,
     "sweep-render: --kernel=avx3: no such kernel (one of avx512, avx2_fma, avx2, scalar_fma, scalar)\n"},
    {"kernel_with_control_bytes",
     {"logwide", "--kernel", "a\x1b", "-o", "OUT/x.png"},
     Prepared::nothing,
     "sweep-render: --kernel=a\\x1B: no such kernel (one of avx512, avx2_fma, avx2, scalar_fma, scalar)\n"},
};

// The base already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base. The other parameterised fixtures here are built
// the same way.
class SweepRenderBadRequest : public SweepRenderTool, public testing::WithParamInterface<BadRequest> { };

TEST_P(SweepRenderBadRequest, GetsOneLineAndStatus2AndWritesNothing)
{
    const BadRequest& c = GetParam();
    if (c.prepared == Prepared::plain_file)
        std::ofstream(m_dir / "plain") << "text";
    if (c.prepared == Prepared::directory_named_logzoom_png)
        fs::create_directory(m_dir / "logzoom.png");
    // Taken after the preparation, so that the plain file or the directory made for the case
    // counts as part of the starting state.
    const auto before = entries_of(m_dir);

    // "LONG" is expanded here and not in the table. At 100000 characters the argument still fits
    // Linux's limit of 128 KiB for a single one, so the tool itself gets to refuse it.
    std::vector<std::string> arguments = in_folder(c.arguments);
    for (auto& argument : arguments)
        if (argument == "LONG")
            argument = std::string(100000, 'x');
    const auto outcome = run_tool(arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, in_folder(c.line));
    EXPECT_EQ(outcome.out, "");
    // For the case with logzoom.png taken, this also shows that --all checks its names before it
    // writes any picture: logwide.png would otherwise already be there.
    EXPECT_EQ(entries_of(m_dir), before);
    // The listing compared above does not look into subfolders, so the directory that blocks
    // logzoom.png is checked separately.
    if (c.prepared == Prepared::directory_named_logzoom_png) {
        EXPECT_TRUE(fs::is_empty(m_dir / "logzoom.png"));
    }
}

// The case name becomes part of the test name, so names in the table must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Requests, SweepRenderBadRequest, testing::ValuesIn(bad_requests),
                         [](const auto& info) { return std::string(info.param.name); });

/*----------------------------------------------------------------------------
| What -o names decides how the picture is written. Whatever it names stays
| what it was (the same link, device, FIFO or socket, with the same mode);
| the picture lands in the file a link leads to, or in the device or FIFO
| itself; and nothing else appears in the folder.
*----------------------------------------------------------------------------*/
enum class Target {
    new_file,
    file_0640,          // an existing file, mode rw-r-----
    link_to_file_0640,  // picture.png -> real.png, mode rw-r-----
    link_chain,         // picture.png -> hop.png -> sub/real.png
    dangling_link,      // picture.png -> sub/new.png, which does not exist yet
    // Without a reader, opening a FIFO for writing waits for one, and the tool would hang.
    fifo,               // with a reader
    socket,
    null_device,  // a character device like /dev/null
    full_device,  // a character device like /dev/full
    standard_output,
    link_to_standard_output,  // stdout -> /proc/self/fd/1, as /dev/stdout is
};

struct TargetCase {
    const char* name;
    Target target;
    const char* output;      // the -o argument; OUT is the test's folder
    // When this is nullptr no file is checked: a FIFO or standard output is compared by the bytes
    // that came through it, and for the socket and the devices the status and the message are what
    // count.
    const char* picture_at;  // where the picture must be found afterwards, or nullptr
    int status;
    const char* line;  // standard error
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

// The output names must match what prepare() makes for the same target: "picture.png" for most,
// "null" and "full" for the devices, and "stdout" for the link.
const TargetCase target_cases[] = {
    {"new_file", Target::new_file, "OUT/picture.png", "OUT/picture.png", 0, ""},
    {"existing_file_keeps_its_mode", Target::file_0640, "OUT/picture.png", "OUT/picture.png", 0, ""},
    {"link_to_a_file", Target::link_to_file_0640, "OUT/picture.png", "OUT/real.png", 0, ""},
    {"chain_of_links", Target::link_chain, "OUT/picture.png", "OUT/sub/real.png", 0, ""},
    {"dangling_link", Target::dangling_link, "OUT/picture.png", "OUT/sub/new.png", 0, ""},
    {"fifo", Target::fifo, "OUT/picture.png", nullptr, 0, ""},
    {"socket", Target::socket, "OUT/picture.png", nullptr, 2,
     "sweep-render: cannot write PNG file OUT/picture.png: it is a socket, not a file\n"},
    {"null_device", Target::null_device, "OUT/null", nullptr, 0, ""},
    {"full_device", Target::full_device, "OUT/full", nullptr, 2,
     "sweep-render: cannot write PNG file OUT/full: No space left on device\n"},
    {"standard_output", Target::standard_output, "-", nullptr, 0, ""},
    {"link_to_standard_output", Target::link_to_standard_output, "OUT/stdout", nullptr, 0, ""},
};

// The identity of what a name denotes itself, links not followed.
struct Identity {
    dev_t device;
    ino_t inode;
    mode_t mode;
    // The mode holds the file type as well as the permissions, so two identities are equal only if
    // the name still denotes the same inode on the same device, of the same type and with the same
    // permissions.
    bool operator==(const Identity&) const = default;
};

// Uses lstat, so for a link it describes the link and not what it leads to. Gives no value if the
// name does not exist.
std::optional<Identity> identity_of(const fs::path& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino, status.st_mode};
}

// Uses stat, which follows links, unlike identity_of. A dangling link therefore gives no value.
// The mask drops the file type and keeps the permission bits together with set-user-ID,
// set-group-ID and sticky.
std::optional<mode_t> permissions_of(const fs::path& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return status.st_mode & 07777;
}

// Reads a FIFO until its writer closes it, or until asked to stop: the FIFO
// is opened without waiting for a writer, so a tool that never opens it
// cannot hang the test.
class FifoReader {
public:
    explicit FifoReader(const fs::path& path) : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK))
    {
        // Started in the constructor's body, when every member the thread uses is already
        // initialised.
        m_thread = std::thread([this] { read_until_closed(); });
    }
    // Stops and joins the thread when a test returns early; destroying a std::thread that is still
    // joinable would end the whole process.
    ~FifoReader() { finish(); }

    // Waits for the end of the data and returns it.
    const std::string& finish()
    {
        // The data is read only after the join, so m_data needs no lock. A second call finds
        // nothing to join and no open descriptor, and returns the same data again; the destructor
        // relies on this after a test has called finish() itself.
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return m_data;
    }

private:
    void read_until_closed()
    {
        // Before the first writer the FIFO shows no hang-up; once a writer
        // has come and gone it does, after the last byte.
        while (m_fd >= 0) {
            pollfd p{m_fd, POLLIN, 0};
            // Waits at most 50 ms at a time, so that a request to stop is noticed soon even if no
            // writer comes. Bytes still in the FIFO make poll return more than 0 and are read
            // before m_stop is looked at, so stopping does not cut them off.
            if (::poll(&p, 1, 50) <= 0) {
                // Once data has arrived, a request to stop no longer ends the loop; the writer's
                // hang-up does. So finish() returns everything that was written, even when it is
                // called while data is still on its way.
                if (m_stop && !m_writer_seen)
                    return;
                continue;
            }
            char buffer[65536];
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got > 0) {
                m_writer_seen = true;
                m_data.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EAGAIN) {
                return;
            }
        }
    }

    int m_fd;
    std::string m_data;
    std::atomic<bool> m_stop{false};
    // Used by the reading thread alone, so unlike m_stop, which the test's thread sets, it need
    // not be atomic.
    bool m_writer_seen = false;
    std::thread m_thread;
};

class SweepRenderTarget : public SweepRenderTool, public testing::WithParamInterface<TargetCase> {
protected:
    // A device of this machine's kind, made in the test's folder when this
    // process may, so that a fault in the tool could only replace the copy.
    // Otherwise a link to the real one, which then cannot be replaced anyway.
    void make_device(const char* name, unsigned minor)
    {
        const fs::path node = m_dir / name;
        // Only a privileged process can make device nodes. On Linux the memory devices have major
        // number 1, and the caller gives the minor: 3 for null and 7 for full.
        if (::geteuid() == 0) {
            if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
                GTEST_SKIP() << "cannot make a device node in " << m_dir;
            // On a file system mounted without device support, mknod can succeed and opening the
            // node still fail. Trying it here turns that into a skipped test instead of a wrong
            // failure of the tool.
            const int fd = ::open(node.c_str(), O_WRONLY);
            if (fd < 0)
                GTEST_SKIP() << "device nodes cannot be opened in " << m_dir;
            ::close(fd);
        } else {
            fs::create_symlink(std::string("/dev/") + name, node);
        }
    }

    // Builds in the test's folder what the case needs before the tool starts. A failed assertion
    // or a skip in here returns from this function alone, so the test must check for both after
    // calling it.
    void prepare(Target target)
    {
        const fs::path picture = m_dir / "picture.png";
        switch (target) {
        case Target::new_file:
        case Target::standard_output:
            break;
        case Target::file_0640:
            std::ofstream(picture) << "old";
            // Set explicitly, because the mode of a newly created file depends on the umask.
            fs::permissions(picture, fs::perms(0640));
            break;
        case Target::link_to_file_0640:
            std::ofstream(m_dir / "real.png") << "old";
            fs::permissions(m_dir / "real.png", fs::perms(0640));
            fs::create_symlink("real.png", picture);
            break;
        case Target::link_chain:
            fs::create_directory(m_dir / "sub");
            std::ofstream(m_dir / "sub" / "real.png") << "old";
            // This link is relative and resolves from its own folder, while the next one is
            // absolute, so following the chain takes both kinds.
            fs::create_symlink("sub/real.png", m_dir / "hop.png");
            fs::create_symlink(m_dir / "hop.png", picture);
            break;
        case Target::dangling_link:
            // The folder exists but the file does not, so the tool has to create the file at the
            // link's far end and leave the link in place.
            fs::create_directory(m_dir / "sub");
            fs::create_symlink("sub/new.png", picture);
            break;
        case Target::fifo:
            ASSERT_EQ(::mkfifo(picture.c_str(), 0600), 0);
            // The reader must be open before the tool starts, since the tool's own open would
            // otherwise wait for one.
            m_reader.emplace(picture);
            break;
        case Target::socket: {
            m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The strict comparison leaves room for the terminating zero that strcpy adds: with
            // the 108 bytes Linux has here, the path may be at most 107 characters long. A long
            // temporary directory fails here instead of overrunning the array.
            ASSERT_LT(picture.string().size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, picture.c_str());
            // Binding creates the socket's entry in the folder. Nothing listens on it; the entry
            // alone is what the tool must recognise and refuse.
            ASSERT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            break;
        }
        case Target::link_to_standard_output:
            // /proc/self belongs to whichever process looks it up, so when the tool opens the link
            // it reaches its own standard output, not that of the test.
            fs::create_symlink("/proc/self/fd/1", m_dir / "stdout");
            break;
        case Target::null_device:
            make_device("null", 3);
            break;
        case Target::full_device:
            make_device("full", 7);
            break;
        }
    }

    void TearDown() override
    {
        // Joins the reader's thread and closes the FIFO before the base class removes the folder.
        // This also covers tests that returned before calling finish().
        m_reader.reset();
        if (m_socket >= 0)
            ::close(m_socket);
        SweepRenderTool::TearDown();
    }

    std::optional<FifoReader> m_reader;
    int m_socket = -1;
};

TEST_P(SweepRenderTarget, WritesWhatTheNameLeadsToAndReplacesNothing)
{
    const TargetCase& c = GetParam();
    prepare(c.target);
    // The assertions and skips in prepare() do not leave this function by themselves, and without
    // this check the tool would run on a half-built target.
    if (IsSkipped() || HasFatalFailure())
        return;
    const fs::path output = in_folder(c.output);
    const auto identity_before = identity_of(output);
    const auto permissions_before = permissions_of(output);
    const auto entries_before = entries_of(m_dir);

    const auto outcome = run_tool({"logwide", "-o", output});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, in_folder(c.line));

    // The picture may arrive as a new file under the old name, with another inode, so the identity
    // is not compared here. What must survive is the mode.
    if (c.target == Target::file_0640) {
        // A regular file is replaced by the new picture, in its mode.
        EXPECT_EQ(permissions_of(output), mode_t{0640});
    } else if (identity_before) {
        EXPECT_EQ(identity_of(output), identity_before) << "replaced";
        // A dangling link has an identity but no permissions before the run, because stat finds no
        // file behind it. Afterwards the file exists, so there is nothing to compare it with.
        if (permissions_before) {
            EXPECT_EQ(permissions_of(output), permissions_before);
        }
    }
    if (c.picture_at != nullptr) {
        const fs::path picture = in_folder(c.picture_at);
        // Compared inside EXPECT_TRUE, so that a failure does not print two whole pictures of
        // binary data.
        EXPECT_TRUE(file_contents(picture) == logwide_png()) << picture;
        if (c.target == Target::link_to_file_0640) {
            EXPECT_EQ(permissions_of(picture), mode_t{0640});
        }
    }
    if (c.target == Target::fifo) {
        // Waits until the writer has hung up and the last byte is read; comparing sooner could see
        // only part of the picture.
        const std::string& through_fifo = m_reader->finish();
        EXPECT_TRUE(through_fifo == logwide_png()) << through_fifo.size() << " bytes through the FIFO";
    }
    if (c.target == Target::standard_output || c.target == Target::link_to_standard_output)
        EXPECT_TRUE(outcome.out == logwide_png()) << outcome.out.size() << " bytes on standard output";
    else
        EXPECT_EQ(outcome.out, "");

    // No new entry in the folder but the one the link leads to.
    auto entries_after = entries_of(m_dir);
    // For the dangling link the new file lies in "sub", which entries_of does not look into, so
    // there too the listing stays as it was.
    if (c.target == Target::new_file)
        EXPECT_EQ(entries_after, std::vector<std::string>{"picture.png"});
    else
        EXPECT_EQ(entries_after, entries_before);
}

INSTANTIATE_TEST_SUITE_P(Targets, SweepRenderTarget, testing::ValuesIn(target_cases),
                         [](const auto& info) { return std::string(info.param.name); });

/*----------------------------------------------------------------------------
| A result that cannot be written is an error, not a silent success.
*----------------------------------------------------------------------------*/
struct BrokenOutput {
    const char* name;
    ChildOptions options;
    std::string problem;  // as the system words it
};

void PrintTo(const BrokenOutput& c, std::ostream* os) { *os << c.name; }

// Both are standard outputs that refuse data in different ways: /dev/full accepts the open and
// fails the write, while a closed descriptor fails with EBADF. The tool has to notice both and
// pass on the system's wording.
const BrokenOutput broken_outputs[] = {
    {"full", {.input = "", .output_path = "/dev/full", .close_output = false}, "No space left on device"},
    {"closed", {.input = "", .output_path = "", .close_output = true}, "Bad file descriptor"},
};

class SweepRenderBrokenOutput : public SweepRenderTool, public testing::WithParamInterface<BrokenOutput> { };

TEST_P(SweepRenderBrokenOutput, StatsThatCannotBeWrittenFailTheRun)
{
    const BrokenOutput& c = GetParam();
    const std::string figures_line = "sweep-render: cannot write the figures to standard output: " + c.problem + "\n";

    // The picture itself can be written here, to a file; only the figures fail. The run must still
    // end with status 2, because a script reading the figures would otherwise take their absence
    // for success.
    const auto single = run_tool({"logwide", "--stats", "-o", m_dir / "logwide.png"}, c.options);
    EXPECT_EQ(single.status, 2);
    EXPECT_EQ(single.err, figures_line);

    // The runs with --all and --preset must report a failure with the same line as the single run,
    // so the check covers each of the three ways of asking for figures.
    const auto all = run_tool({"--all", m_dir / "all", "--stats"}, c.options);
    EXPECT_EQ(all.status, 2);
    EXPECT_EQ(all.err, figures_line);

    const auto view = run_tool({"--preset", "logwide", "-o", m_dir / "view.png", "--stats"}, c.options);
    EXPECT_EQ(view.status, 2);
    EXPECT_EQ(view.err, figures_line);

    const auto picture = run_tool({"logwide", "-o", "-"}, c.options);
    EXPECT_EQ(picture.status, 2);
    EXPECT_EQ(picture.err, "sweep-render: cannot write the PNG picture to standard output: " + c.problem + "\n");
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, SweepRenderBrokenOutput, testing::ValuesIn(broken_outputs),
                         [](const auto& info) { return std::string(info.param.name); });

/*----------------------------------------------------------------------------
| Runs killed by a signal at moments spread over a whole run, the picture's
| writing included: the folder then holds the complete picture or nothing,
| never a temporary file.
*----------------------------------------------------------------------------*/
class SweepRenderSignal : public SweepRenderTool, public testing::WithParamInterface<int> { };

TEST_P(SweepRenderSignal, LeavesTheWholePictureOrNothing)
{
    const fs::path png = m_dir / "picture.png";
    const auto began = std::chrono::steady_clock::now();
    // One undisturbed run sets the time scale for the signals, with starting the process included.
    // Its picture is then removed so that the first interrupted run begins with an empty folder.
    ASSERT_EQ(run_tool({"logwide", "-o", png}).status, 0);
    const auto whole_run = std::chrono::steady_clock::now() - began;
    fs::remove(png);

    constexpr int runs = 40;
    int completed = 0;
    for (int i = 0; i < runs; ++i) {
        // Forked by hand instead of through run_tool, because the test needs the process id while
        // the tool is still running.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // If the tool cannot be started, _exit ends the child at once, without running the exit
        // handlers or flushing the buffers it shares with the test process.
        if (child == 0) {
            const std::string tool = SWEEP_RENDER;
            ::execl(tool.c_str(), tool.c_str(), "logwide", "-o", png.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The delays grow evenly from 1/40 of a run to a whole one: with a run of 200 ms the
        // signals come after 5, 10, 15 and so on up to 200 ms. The multiplication comes first,
        // since (i + 1) / runs in integers would be 0 for all but the last.
        std::this_thread::sleep_for(whole_run * (i + 1) / runs);
        ::kill(child, GetParam());
        // If the tool has already ended, it stays a zombie until this wait. Its process id cannot
        // have been reused by then, so the signal above cannot hit another process.
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Counts the runs that ended by exiting rather than by the signal. The number depends on
        // timing, so it is recorded with the result and not checked.
        completed += WIFEXITED(status) ? 1 : 0;

        const auto entries = entries_of(m_dir);
        if (entries.empty())
            continue;
        // An entry with any other name, such as a temporary file, fails here; the next line then
        // makes sure that the picture is complete.
        ASSERT_EQ(entries, std::vector<std::string>{"picture.png"}) << "after a signal at run " << i;
        ASSERT_TRUE(file_contents(png) == logwide_png()) << "an incomplete picture after run " << i;
        // Otherwise the next run would start with a finished picture already there, and a signal
        // before its own writing would look like success.
        fs::remove(png);
    }
    RecordProperty("runs_completed_before_the_signal", completed);
}

// Tells apart just the three signals the tests are instantiated with; any other number would come
// out as SIGHUP, so a new signal needs a name here too.
std::string signal_name(int signal) { return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP"; }

INSTANTIATE_TEST_SUITE_P(Signals, SweepRenderSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return signal_name(info.param); });

}  // namespace
}  // namespace pd
