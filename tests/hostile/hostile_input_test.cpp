// Hostile input through the tools, as a shell (or an attacker) hands it
// over: view files that are no view files, FIFOs and devices, endless
// standard input, arguments with control bytes, texts of a long_argument. Each
// case must end with its exit code and exactly one line on standard error:
// under 300 bytes, plain ASCII, naming what is wrong. Memory is bounded by
// the largest resident size the child reached, and reading by the bytes it
// took from its input, never by the time it took.

#include "test_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pd {
namespace {

namespace fs = std::filesystem;

// Runs sweep-render, the explorer and real48-calc as child processes on malformed, oversized or
// endless input and checks how they end. The function all_cases builds a table whose rows each
// become one test: the test prepares its folder, puts the folder's path into the arguments and
// hands them to run_fed. That forks the tool, feeds its input while draining its output, and
// returns a ChildRun with the exit code, the texts, the peak memory and the bytes fed. A last test
// sends real48-calc one long stream through the same function. The limit here serves both to build
// inputs that are too large and to bound what a tool may read of them.
constexpr std::uint64_t view_file_limit = std::uint64_t{1} << 20;
// In KiB, the unit in which Linux reports ru_maxrss.
constexpr long memory_limit_kib = 100L * 1024;

/*----------------------------------------------------------------------------
| A child with its standard input fed from a pipe (or /dev/null), its output
| and errors kept, its peak memory and the bytes it took from its input.
*----------------------------------------------------------------------------*/
// Standard input as pieces, each written so many times over, made as they
// are written so that this process stays small: its size at the fork counts
// as the child's too.
struct Piece {
    std::string text;
    // One by default, so that a piece can be given as its text alone.
    std::uint64_t times = 1;
};
using Feed = std::vector<Piece>;

// The defaults are what a caller gets when the pipes cannot be made: ended is false, which fails
// the first assertion on the run.
struct ChildRun {
    bool ended = false;  // false: still running after the watchdog's minute, and killed
    int status = -1;     // exit code, or 128 + signal
    std::string out, err;
    long max_rss_kib = 0;
    std::uint64_t fed = 0;  // bytes the pipe accepted (the child took all but the pipe's buffer)
    // Bytes the pipe can hold unread. They count in fed although the child may not have taken
    // them, so a bound on fed must allow for them.
    long pipe_capacity = 0;
};

// Reads the flags first so that those already set are kept.
void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A null feed means /dev/null as standard input. One loop both feeds the child and drains its two
// outputs: if it only wrote, a child blocked on a full output pipe would stop reading, and neither
// side could go on.
ChildRun run_fed(const std::vector<std::string>& arguments, const Feed* feed)
{
    ChildRun r;
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0)
        return r;
    r.pipe_capacity = ::fcntl(in[1], F_GETPIPE_SZ);
    const pid_t child = ::fork();
    if (child == 0) {
        if (feed != nullptr) {
            ::dup2(in[0], 0);
        } else {
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
        }
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // The copies at 0, 1 and 2 stay open. Were the child to keep in[1], it would hold a
        // writing end of its own input and not see the end of it.
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        // No display: the explorer must refuse its input before it looks for one.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv needs the null at the end. It returns only on failure, and _exit then ends the
        // child with 127 without flushing the buffers or running the exit handlers it inherited
        // from the test process.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The parent has closed its copies of the child's ends, so read reports the end of output once
    // the child is gone, and write fails rather than filling a pipe without a reader. From here on
    // -1 means that nothing is left to feed.
    int input = feed != nullptr ? in[1] : -1;
    if (input < 0)
        ::close(in[1]);
    else
        set_nonblocking(input);
    // These three mark the next byte to send. With a piece of 65536 bytes written 1024 times,
    // offset runs through the text, round counts the finished copies, and piece moves on after the
    // last.
    std::size_t piece = 0;    // the piece being written
    std::uint64_t round = 0;  // how many times it has been written
    std::size_t offset = 0;   // how much of it this time
    bool out_open = true, err_open = true;
    const auto deadline = std::time(nullptr) + 60;  // a watchdog for a hang, not a speed target
    // Ends with the outputs, not with the feed: a child that refuses its input early need not take
    // the rest.
    while ((out_open || err_open) && std::time(nullptr) < deadline) {
        // poll skips negative descriptors and leaves their revents at zero, so a closed stream
        // keeps its slot and the indices below stay fixed.
        pollfd fds[3] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}, {input, POLLOUT, 0}};
        // The timeout of 1000 ms brings the loop back to the deadline about once a second even
        // when the child is silent.
        if (::poll(fds, 3, 1000) < 0 && errno != EINTR)
            break;
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            // Tests for any event, not just POLLIN, because the end of a pipe may show as POLLHUP
            // alone. The read then returns 0, which closes that side.
            if (fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                (i == 0 ? r.out : r.err).append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                (i == 0 ? out_open : err_open) = false;
        }
        // An error event counts too: when the reader has gone, the write below fails and the input
        // is closed.
        if (input >= 0 && fds[2].revents != 0) {
            // Steps over finished pieces, and in the same way over a piece to be written zero
            // times.
            while (piece < feed->size() && round == (*feed)[piece].times) {
                ++piece;
                round = 0;
            }
            const std::string* text = piece < feed->size() ? &(*feed)[piece].text : nullptr;
            // Zero means that the feed is used up, and the input is closed below. A piece with an
            // empty text would read as the end too, so each piece needs at least one byte.
            const std::size_t size = text == nullptr ? 0 : text->size() - offset;
            // The pipe is non-blocking, so a write may take fewer bytes than offered; offset
            // resumes from there. A blocking write could wait for room while the child waits for
            // its output to be drained.
            const ssize_t n = size == 0 ? 0 : ::write(input, text->data() + offset, std::min<std::size_t>(size, 65536));
            if (n > 0) {
                r.fed += static_cast<std::uint64_t>(n);
                offset += static_cast<std::size_t>(n);
                if (offset == text->size()) {
                    offset = 0;
                    ++round;
                }
            }
            // Closing tells the child that its input has ended. EAGAIN only means that the pipe is
            // full and EINTR that a signal came, so both are tried again on the next round.
            if (size == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                ::close(input);
                input = -1;
            }
        }
    }
    if (input >= 0)
        ::close(input);
    // Both outputs have ended only if the loop was not stopped by the deadline or a failed poll.
    // Otherwise the child is killed first, so that wait4 can return.
    r.ended = !out_open && !err_open;
    if (!r.ended)
        ::kill(child, SIGKILL);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child; RUSAGE_CHILDREN would give the largest of all
    // children waited for so far.
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) { }
    // A child killed by SIGKILL, signal 9, gives 137, as a shell would report it.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.max_rss_kib = usage.ru_maxrss;
    return r;
}

/*----------------------------------------------------------------------------
| The cases
*----------------------------------------------------------------------------*/
enum class Tool { sweep_render, explorer, calc };

// Rows are filled by position, so the order of the fields matters. Tool and name together form the
// test's name, so a pair may occur only once.
struct Case {
    const char* name;
    Tool tool;
    std::vector<std::string> arguments;  // "{d}" stands for the test's folder
    std::function<void(const fs::path&)> setup;
    int status;
    std::string reason;          // a piece of the one line on standard error
    std::function<Feed()> feed;  // standard input; /dev/null without
};

// Binary mode and a std::string keep NUL and other bytes as they are. The temporary stream closes
// at the end of the statement, so the file is complete before a child opens it.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file whose text is made when the case runs.
std::function<void(const fs::path&)> file(const std::string& name, std::function<std::string()> text)
{
    // The table keeps the function and not its text, so the large files of other cases do not add
    // to this process's size, which counts in the child's peak.
    return [name, text = std::move(text)](const fs::path& d) { write_file(d / name, text()); };
}

// with_field relies on this layout: one space after each colon, and no comma or closing brace
// inside a value.
const std::string logwide_view
    = R"({"map": "logistic", "iterations": 8, "width": 640, "height": 480, "param_first": "0083 0000 A000",)"
      R"( "param_step": "717B 0A3D 23D7", "param_end": "9A83 9999 7999", "param_end_test": "greater",)"
      R"( "start_first": "0081 0000 8000", "start_step": "797D 9DB2 3C9E", "start_end": "0082 0000 0000",)"
      R"( "start_end_test": "greater", "column_origin": "0083 0000 A000", "column_scale": "0086 0000 4800",)"
      R"( "row_origin": "0081 0000 8000", "row_scale": "0088 0000 2000", "row_base": "0089 0000 4800",)"
      R"( "divergence_colour": 14, "pixel_on_hit": false, "label": true})";

// The logwide view with one field's value replaced by a JSON text.
std::string with_field(const std::string& field, const std::string& value)
{
    std::string text = logwide_view;
    // The quotes and the colon make the match exact: "param_end" does not find "param_end_test".
    // The field must exist in the view, since the search result is used unchecked.
    const std::string key = "\"" + field + "\": ";
    const auto at = text.find(key) + key.size();
    // The old value runs to the next comma or the closing brace. For width that replaces 640 and
    // leaves the comma, and for label, the last field, it leaves the brace.
    const auto end = text.find_first_of(",}", at);
    return text.replace(at, end - at, value);
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    // One allocation of the final size avoids the larger peak of a growing string.
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Longer than a file name or any field may be, and nearly as long as one argument
// may be (the system takes 128 KiB at most).
const std::string long_argument(100000, 'a');
// On a terminal these bytes clear the screen, set the window title and end with a bell, so a raw
// copy in a message would act on whoever reads it. The expected texts show each control byte as \x
// and two digits.
const std::string escape_sequence = "\x1b[2J\x1b]0;owned\x07";

// One view file, given to both tools.
std::vector<Case> view_file_cases(const char* name, std::function<void(const fs::path&)> setup,
                                  const std::string& file_name, std::string reason)
{
    // Both tools must refuse the file with the same code and reason. The name out.png matters, as
    // the test checks afterwards that no such file was made.
    return {
        {name, Tool::sweep_render, {"--view", "{d}/" + file_name, "-o", "{d}/out.png"}, setup, 2, reason, nullptr},
        {name, Tool::explorer, {"{d}/" + file_name}, setup, 2, reason, nullptr},
    };
}

// Rows added through add or view come in pairs, one for each tool that reads view files; those
// pushed directly are for a single tool.
std::vector<Case> all_cases()
{
    std::vector<Case> cases;
    const auto add = [&](std::vector<Case> more) { cases.insert(cases.end(), more.begin(), more.end()); };
    const auto view = [&](const char* name, std::function<std::string()> text, const std::string& reason) {
        add(view_file_cases(name, file("v.json", std::move(text)), "v.json", reason));
    };
    using T = std::string;
    // A double ends near 1.8e308, so 1e400 is valid JSON that cannot be held.
    view(
        "number_beyond_double", [] { return T(R"({"width": 1e400})"); },
        "v.json: a number is too large to read: not a view file");
    view(
        "number_beyond_double_in_a_view", [] { return with_field("column_scale", "-1e400"); },
        "a number is too large to read");
    // The brackets are not closed, yet the depth must be the reason given: the reader has to stop
    // at the fifth level, not at the end of the text.
    view(
        "map_nested_deep", [] { return with_field("map", T(100000, '[')); }, "v.json: nested deeper than 4 levels");
    view(
        "iterations_nested_deep", [] { return with_field("iterations", repeated("{\"a\":", 100000)); },
        "nested deeper than 4 levels");
    // Here the brackets balance, so nothing but the depth is wrong with the JSON.
    view(
        "closed_deep_nesting", [] { return with_field("map", T(100000, '[') + T(100000, ']')); },
        "nested deeper than 4 levels");
    // Spaces after the object are legal JSON, so this would be a good view but for its size, which
    // passes the limit by the length of the view itself.
    view(
        "larger_than_a_mebibyte", [] { return logwide_view + T(view_file_limit, ' '); },
        "v.json is larger than 1 MiB: not a view file");
    // In the raw string \n is a JSON escape of two characters. The parser turns it into a real
    // line feed, which the message must print as \x0A to stay one line.
    view(
        "key_with_a_line_feed", [] { return T(R"({"a\nb": 1})"); }, "unknown field 'a\\x0Ab'");
    view(
        "key_with_escapes", [] { return T(R"({"\u001b[2J\u0007": 1})"); }, "unknown field '\\x1B[2J\\x07'");
    // A million bytes stay below the limit of 1,048,576, so the file is read and the field reaches
    // the message, which has to cut it to stay under 300 bytes.
    view(
        "mebibyte_key", [] { return "{\"" + T(1000000, 'k') + "\": 1}"; }, "unknown field 'kkkkkkkk");
    view(
        "mebibyte_string", [] { return with_field("map", "\"" + T(1000000, 'm') + "\""); }, "not \"mmmmmmmm");
    // The value is about 0.78, so it can be read as a number and is refused only because a width
    // must be an integer. The same digits without "0." are too large to read.
    view(
        "mebibyte_number", [] { return with_field("width", "0." + T(1000000, '7')); },
        "expected an integer in 1..16384");
    view(
        "mebibyte_integer", [] { return with_field("width", T(1000000, '7')); }, "a number is too large to read");
    // The list takes 1,000,003 bytes, which still fits the limit with the rest of the view. The
    // message names the kind of value instead of quoting it.
    view(
        "mebibyte_array", [] { return with_field("label", "[" + repeated("1,", 500000) + "1]"); },
        "field 'label': expected true or false, not an array");
    view(
        "words_with_escapes", [] { return with_field("row_base", R"("\u001b[31m0089 0000 48")"); },
        "'row_base': \"\\x1B[31m0089");
    // Bytes are counted from 1: the text up to and including the quote that opens the value has 9,
    // so \xff is byte 10.
    view(
        "not_utf8", [] { return T("{\"map\": \"\xff\xfe\"}"); }, "v.json: not JSON (byte 10)");
    // The length is given because the text starts with a NUL, at which a plain C string would end.
    view(
        "binary", [] { return T("\x00\x01\x02\x1b\xff", 5); }, "v.json: not JSON (byte 1)");
    view(
        "empty", [] { return T(); }, "v.json: not JSON (byte 1)");
    view(
        "not_an_object", [] { return T("[1, 2]"); }, "v.json: a view is a JSON object, not array");

    // Opening a FIFO to read blocks until a writer comes, and none does here. A tool that opened
    // it plainly would hang until the watchdog.
    add(view_file_cases(
        "fifo_without_a_writer", [](const fs::path& d) { ::mkfifo((d / "f.json").c_str(), 0600); }, "f.json",
        "f.json is not a regular file: not a view file"));
    add(view_file_cases(
        "directory", [](const fs::path& d) { fs::create_directory(d / "v.json"); }, "v.json",
        "v.json is not a regular file: not a view file"));
    // The link itself lies in the folder, but its target decides: /dev/zero can be read without
    // end.
    add(view_file_cases(
        "link_to_a_device", [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "z.json"); }, "z.json",
        "z.json is not a regular file: not a view file"));
    // Such a name is legal on Linux. The content only has to cause some error, so that the message
    // must print the name.
    const std::string bad_name = "a" + escape_sequence + "\nb.json";
    add(view_file_cases("file_name_with_escapes", file(bad_name, [] { return std::string(R"({"width": 1e400})"); }),
                        bad_name, "/a\\x1B[2J\\x1B]0;owned\\x07\\x0Ab.json: a number is too large to read"));
    // The 205 characters fit the usual limit of 255 for a file name but are too long to print
    // whole, so the message must cut them.
    const std::string long_name = std::string(200, 'n') + ".json";
    add(view_file_cases("long_file_name", file(long_name, [] { return std::string("[]"); }), long_name, "nnnnnnnn..."));

    // A device named directly: sweep-render must not read /dev/zero; the
    // explorer sees it exists and must not either.
    cases.push_back({"dev_zero",
                     Tool::sweep_render,
                     {"--view", "/dev/zero", "-o", "{d}/out.png"},
                     nullptr,
                     2,
                     "/dev/zero is not a regular file: not a view file",
                     nullptr});
    cases.push_back({"dev_zero",
                     Tool::explorer,
                     {"/dev/zero"},
                     nullptr,
                     2,
                     "/dev/zero is not a regular file: not a view file",
                     nullptr});

    // Standard input as the view file: read no further than the limit.
    cases.push_back({"endless_standard_input",
                     Tool::sweep_render,
                     {"--view", "-", "-o", "{d}/out.png"},
                     nullptr,
                     2,
                     "standard input is larger than 1 MiB: not a view file",
                     [] {
                         // This makes 1024 copies of 64 KiB, 64 MiB in all and 64 times the limit.
                         // Being written more than once also turns on the test's check of how much
                         // was read.
                         return Feed{{std::string(65536, ' '), 64 * view_file_limit / 65536}};
                     }});
    cases.push_back({"number_beyond_double_from_standard_input",
                     Tool::sweep_render,
                     {"--view", "-", "-o", "{d}/o.png"},
                     nullptr,
                     2,
                     "standard input: a number is too large to read",
                     [] { return Feed{{R"({"width": 1e400})"}}; }});

    // Arguments.
    const auto region = [](const std::string& param, const std::string& start, std::string size) {
        return std::vector<std::string>{"--region",         "logistic", "--param=" + param,
                                        "--start=" + start, "--size",   std::move(size)};
    };
    // The colon splits the range, so only its lower half, "1", line feed, "2", is quoted in the
    // message.
    cases.push_back({"param_with_a_line_feed", Tool::sweep_render, region("1\n2:4", "0:1", "8x8"), nullptr, 2,
                     "param start: '1\\x0A2' is not a decimal number", nullptr});
    cases.push_back({"mebibyte_param", Tool::sweep_render, region(long_argument + ":4", "0:1", "8x8"), nullptr, 2,
                     "param start: 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...' is not a decimal number", nullptr});
    // A hundred thousand digits are still a decimal number, so the range is accepted and the
    // refusal is for the missing output option.
    cases.push_back({"mebibyte_of_digits", Tool::sweep_render,
                     region("0." + std::string(100000, '3') + ":4", "0:1", "8x8"), nullptr, 2,
                     "give -o FILE.png to draw the view or --save-view FILE.json", nullptr});
    // The quoted value is cut at 40 printed characters: the escape sequence takes 23 once its
    // control bytes are written out, which leaves room for 17 letters.
    cases.push_back({"range_without_colon", Tool::sweep_render, region(escape_sequence + long_argument, "0:1", "8x8"),
                     nullptr, 2, "--param \\x1B[2J\\x1B]0;owned\\x07" + std::string(17, 'a') + "...: expected LOW:HIGH",
                     nullptr});
    cases.push_back({"size_with_escapes", Tool::sweep_render, region("0:1", "0:1", escape_sequence + "x8"), nullptr, 2,
                     "--size \\x1B[2J\\x1B]0;owned\\x07x8: expected WIDTHxHEIGHT", nullptr});
    cases.push_back({"preset_mebibyte",
                     Tool::sweep_render,
                     {"--preset", long_argument},
                     nullptr,
                     2,
                     "unknown preset 'aaaa",
                     nullptr});
    // No setup writes v.json, yet the message must name the option: the arguments are judged
    // before the view file is opened.
    cases.push_back({"unknown_option_with_escapes",
                     Tool::sweep_render,
                     {"--view", "v.json", "--frob" + escape_sequence},
                     nullptr,
                     2,
                     "--frob\\x1B[2J",
                     nullptr});
    cases.push_back(
        {"program_mebibyte", Tool::sweep_render, {long_argument}, nullptr, 2, "unknown program 'aaaa", nullptr});
    // The preset is a good one, so the run gets as far as writing the picture and fails there.
    cases.push_back({"output_in_a_missing_folder",
                     Tool::sweep_render,
                     {"logwide", "-o", "{d}/missing" + escape_sequence + "/" + long_argument + ".png"},
                     nullptr,
                     2,
                     "cannot write PNG file ",
                     nullptr});
    // The 120,000 bytes fit in one argument, at most 131,072, but not in a path the system will
    // open. The message keeps the front of the path, hence the slashes.
    cases.push_back({"view_path_too_long",
                     Tool::sweep_render,
                     {"--view", std::string(20000, '/') + long_argument},
                     nullptr,
                     2,
                     "////////...: cannot open the view file",
                     nullptr});

    cases.push_back({"start_mebibyte", Tool::explorer, {long_argument}, nullptr, 2, "aaaaaaaa...", nullptr});
    cases.push_back({"start_with_escapes",
                     Tool::explorer,
                     {"x" + escape_sequence},
                     nullptr,
                     2,
                     "x\\x1B[2J\\x1B]0;owned\\x07: no such file, and no preset",
                     nullptr});
    // The value starts as a valid size, so the tool must look at what follows the second number as
    // well.
    cases.push_back({"size_with_escapes",
                     Tool::explorer,
                     {"--size", "8x8" + escape_sequence},
                     nullptr,
                     2,
                     "--size wants WxH with each side 1..16384, not '8x8\\x1B[2J",
                     nullptr});
    // A missing folder is made; one that cannot be made is refused.
    cases.push_back({"save_dir_with_a_line_feed",
                     Tool::explorer,
                     {"--save-dir", "/proc/no\nsuch"},
                     nullptr,
                     2,
                     "cannot create directory /proc/no\\x0Asuch: ",
                     nullptr});
    cases.push_back({"unknown_option_with_escapes",
                     Tool::explorer,
                     {"--frob" + escape_sequence},
                     nullptr,
                     2,
                     "--frob\\x1B[2J",
                     nullptr});

    // real48-calc reports a refused request with exit code 1, where the other two tools use 2.
    cases.push_back({"mebibyte_word",
                     Tool::calc,
                     {"round", long_argument, "0", "0"},
                     nullptr,
                     1,
                     "word 'aaaaaaaaaaaaaaaaaaaaaaaa...' is not 1 to 4 hexadecimal digits",
                     nullptr});
    cases.push_back({"operation_with_escapes",
                     Tool::calc,
                     {escape_sequence, "0", "0", "0"},
                     nullptr,
                     1,
                     "unknown operation '\\x1B[2J\\x1B]0;owned\\x07'",
                     nullptr});
    cases.push_back(
        {"unknown_option_mebibyte", Tool::calc, {"--" + long_argument}, nullptr, 1, "unknown option --aaaa", nullptr});
    return cases;
}

const char* tool_path(Tool tool)
{
    switch (tool) {
    case Tool::sweep_render:
        return SWEEP_RENDER;
    case Tool::calc:
        return REAL48_CALC;
    case Tool::explorer:
#ifdef PERIOD_EXPLORER
        return PERIOD_EXPLORER;
#else
        // The null makes the test skip the row rather than fail it.
        return nullptr;
#endif
    }
    return nullptr;
}

std::string replace_folder(std::string text, const std::string& folder)
{
    // The search goes on behind the inserted path, so a folder whose own name held "{d}" would not
    // be replaced again.
    for (auto at = text.find("{d}"); at != std::string::npos; at = text.find("{d}", at + folder.size()))
        text.replace(at, 3, folder);
    return text;
}

::testing::AssertionResult one_short_plain_line(const std::string& err)
{
    if (err.empty() || err.back() != '\n')
        return ::testing::AssertionFailure() << "not one line ending in a line feed: '" << err.substr(0, 300) << "'";
    if (err.size() >= 300)
        return ::testing::AssertionFailure() << err.size() << " bytes";
    // Stops before the final line feed. One found earlier is below 0x20 and fails, which is how a
    // second line is caught.
    for (std::size_t i = 0; i + 1 < err.size(); ++i) {
        // As a signed char, a byte from 0x80 up would be negative and be reported as such.
        const auto c = static_cast<unsigned char>(err[i]);
        if (c < 0x20 || c >= 0x7F)
            return ::testing::AssertionFailure() << "byte " << int(c) << " at " << i << " of '" << err << "'";
    }
    return ::testing::AssertionSuccess();
}

// GoogleTest allows only letters, digits and underscores in these names, hence sweep_render. The
// tool in front keeps apart names used for more than one, such as dev_zero.
std::string case_name(const Case& c)
{
    const char* tool = c.tool == Tool::sweep_render ? "sweep_render" : c.tool == Tool::explorer ? "explorer" : "calc";
    return std::string(tool) + "_" + c.name;
}

// GoogleTest finds this by its name and prints the case with it; otherwise it would dump the bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << case_name(c); }

class HostileInput : public testing_support::TestFolder, public ::testing::WithParamInterface<Case> { };

TEST_P(HostileInput, EndsWithItsCodeAndOneShortPlainLineInBoundedMemory)
{
    const Case& c = GetParam();
    const char* tool = tool_path(c.tool);
    if (tool == nullptr)
        GTEST_SKIP() << "period-explorer is not built";
    // A tool may exit with its input unread. The next write would then raise SIGPIPE and end the
    // test process; ignored, it returns an error that run_fed takes as the end of feeding.
    std::signal(SIGPIPE, SIG_IGN);
    if (c.setup)
        c.setup(folder());
    std::vector<std::string> arguments{tool};
    for (const auto& a : c.arguments)
        arguments.push_back(replace_folder(a, folder().string()));
    // run_fed takes a pointer, so the feed has to live until it returns. Without a feed it gets
    // null and not an empty list, which would give the child a closed pipe instead of /dev/null.
    const Feed feed = c.feed ? c.feed() : Feed{};
    const ChildRun r = run_fed(arguments, c.feed ? &feed : nullptr);
    // Stops here, because the code and texts of a killed child say nothing about its refusal.
    ASSERT_TRUE(r.ended) << "still running after a minute";
    EXPECT_EQ(r.status, c.status) << r.err.substr(0, 300);
    EXPECT_TRUE(one_short_plain_line(r.err));
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err.substr(0, 300);
    EXPECT_LT(r.max_rss_kib, memory_limit_kib);
    // Only a repeated feed is larger than the bound. With a pipe of 65536 bytes the bound is
    // 1,179,648 bytes, against the 64 MiB on offer.
    if (c.feed && feed.front().times > 1) {
        // What the tool read: the limit, one read beyond it, and what its pipe still held.
        EXPECT_LE(r.fed, view_file_limit + 65536 + static_cast<std::uint64_t>(r.pipe_capacity));
    }
    // A refused run must not leave a picture behind, not even an unfinished one.
    EXPECT_FALSE(fs::exists(folder() / "out.png"));
}

// The generator gives names such as sweep_render_empty in place of the row's number.
INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) { return case_name(info.param); });

/*----------------------------------------------------------------------------
| real48-calc reads a stream: a line too long is answered in its place and
| dropped as it comes, whatever the stream holds next.
*----------------------------------------------------------------------------*/
TEST(HostileCalcInput, LinesOfEndlessZerosAreAnsweredInBoundedMemory)
{
    std::signal(SIGPIPE, SIG_IGN);
    // 64 MiB of NUL bytes without a line feed, then a request; then lines of
    // 5000 bytes, 100,000 of them, each refused, then a last request.
    const Feed feed{{std::string(65536, '\0'), 1024},
                    {"\nadd 0081 0000 0000 0081 0000 0000\n"},
                    {std::string(4999, '0') + "\n", 100000},
                    {"round 0081 0000 0000\n"}};
    // The feed comes to more than 560 MB, so a tool that kept the stream, or its rejected lines,
    // would pass the memory limit.
    const ChildRun r = run_fed({REAL48_CALC, "--batch"}, &feed);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.status, 1);
    // In batch mode the refusals are answers and go to standard output in their line's place; only
    // the exit code tells that some failed.
    EXPECT_EQ(r.err, "");
    const std::string refused = "bad input: line longer than 4096 bytes\n";
    // The first request adds 1 and 1 and gets 2, the second rounds 1. Their places in the output
    // show that the tool picks up at the next line feed after a refused line. The comparison sits
    // in EXPECT_TRUE because EXPECT_EQ would print both texts, about 3.9 MB each, on failure.
    EXPECT_TRUE(r.out == refused + "0082 0000 0000\n" + repeated(refused, 100000) + "1\n")
        << r.out.substr(0, 200) << " (" << r.out.size() << " bytes)";
    EXPECT_LT(r.max_rss_kib, memory_limit_kib);
}

}  // namespace
}  // namespace pd
