// View files: every view comes back bit for bit from its file, and a file
// that is not a view gets one line naming what is wrong.

#include "test_folder.h"
#include "views/view_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pd {
namespace {

// Going through text turns the writer's JSON value into a plain nlohmann::json, which the tests
// can edit field by field. The later dump() of it has no blanks, and with_field relies on that to
// find a value right after its colon.
nlohmann::json logwide_json() { return nlohmann::json::parse(view_to_json(preset_view(variants::logwide)).dump()); }

TEST(ViewFile, EveryPresetAndRegionComesBackBitForBit)
{
    std::vector<View> views;
    for (const auto& nv : variants::all)
        views.push_back(preset_view(*nv.variant));
    // The two regions differ in map, size and last member: 14 in one, std::nullopt in the other,
    // so the optional value is tried both set and unset.
    for (const auto& [r, size] :
         {std::pair{RegionText{MapKind::logistic, "-5", "7.8", "-1", "2", 8, 14}, Size{1920, 1080}},
          std::pair{RegionText{MapKind::quadratic, "-2", "0.25", "-0.5", "1e-3", 20, std::nullopt}, Size{33, 7}}}) {
        auto v = region_view(r, size);
        // The error is checked before the value is read, as a failed result has no view to
        // dereference.
        ASSERT_TRUE(v.ok()) << v.error;
        views.push_back(*v.value);
    }
    for (const View& view : views) {
        const std::string text = view_to_json(view).dump(2);
        // The text is attached to any failure below, so a failing view can be told from the others
        // in the loop.
        SCOPED_TRACE(text);
        const auto back = view_from_json(nlohmann::json::parse(text));
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_TRUE(same_view(view, *back.value));
    }
}

TEST(ViewFile, WritesWordsUpperCaseLowWordFirst)
{
    // The words are those of a Real48, lowest first. In 0083 0000 A000 the low byte 83 is the
    // exponent: 131 - 129 = 2. The top word A000 has the sign bit set and a fraction of 2000/8000
    // (hex) = 0.25, so the value is -1.25 * 4 = -5. In the same way 0089 0000 4800 is 1.5625 * 256
    // = 400.
    const auto j = view_to_json(preset_view(variants::logwide));
    EXPECT_EQ(j["param_first"], "0083 0000 A000");
    EXPECT_EQ(j["param_end"], "9A83 9999 7999");
    EXPECT_EQ(j["row_base"], "0089 0000 4800");
    EXPECT_EQ(j["divergence_colour"], 14);
    // A view without a divergence colour still writes the field, as null, rather than leaving it
    // out.
    EXPECT_TRUE(view_to_json(preset_view(variants::logfine8))["divergence_colour"].is_null());
}

struct BadField {
    const char* name;
    const char* field;  // changed (or, with a null value, removed)
    // A null pointer means removal. The JSON value null would have to be given as the text "null".
    const char* value;  // JSON text
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadField. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BadField& b, std::ostream* os) { *os << b.name; }

// Each row changes one field of the logwide view, so the expected line can only come from that
// change. Several numbers sit just outside their range: 21 iterations, height 16385, colour 16.
// The later rows hold well-formed words that fail as a loop: with a step of 0.01, the 642 columns
// allowed reach only about -5 + 6.42 = 1.42, far short of the end at 7.8.
const BadField bad_fields[] = {
    {"unknown_field", "colour", "1", "unknown field 'colour'"},
    {"overflow_handling", "overflow", "\"skip\"", "field 'overflow': expected \"stop\" or \"mark\", not \"skip\""},
    {"missing_field", "param_step", nullptr, "missing field 'param_step'"},
    {"short_words", "param_step", "\"717B 0A3D\"",
     "field 'param_step': \"717B 0A3D\" is not three hex words, low word first (like \"0083 0000 A000\")"},
    {"not_hex", "row_scale", "\"0087 0000 48G0\"",
     "field 'row_scale': \"0087 0000 48G0\" is not three hex words, low word first (like \"0083 0000 A000\")"},
    {"two_blanks", "row_scale", "\"0087  0000 4800\"",
     "field 'row_scale': \"0087  0000 4800\" is not three hex words, low word first (like \"0083 0000 A000\")"},
    {"words_as_number", "row_base", "400",
     "field 'row_base': 400 is not three hex words, low word first (like \"0083 0000 A000\")"},
    {"map", "map", "\"cubic\"", "field 'map': expected \"logistic\" or \"quadratic\", not \"cubic\""},
    {"end_test", "start_end_test", "\"less\"",
     "field 'start_end_test': expected \"greater\" or \"greater_or_equal\", not \"less\""},
    {"iterations_high", "iterations", "21", "field 'iterations': expected an integer in 2..20, not 21"},
    {"iterations_text", "iterations", "\"8\"", "field 'iterations': expected an integer in 2..20, not \"8\""},
    {"width_zero", "width", "0", "field 'width': expected an integer in 1..16384, not 0"},
    {"height_huge", "height", "16385", "field 'height': expected an integer in 1..16384, not 16385"},
    {"width_fraction", "width", "640.5", "field 'width': expected an integer in 1..16384, not 640.5"},
    {"colour", "divergence_colour", "16", "field 'divergence_colour': expected an integer in 0..15, not 16"},
    {"label", "label", "1", "field 'label': expected true or false, not 1"},
    {"reading", "reading", "{\"param\": [\"1\"]}",
     "field 'reading': expected {\"param\": [TEXT, TEXT], \"start\": [TEXT, TEXT]}"},
    // A view of well-formed fields that cannot be drawn.
    {"step_zero", "param_step", "\"0000 0000 0000\"",
     "param_step 0 (0000 0000 0000) does not advance param from -5 (0083 0000 A000)"},
    {"step_backwards", "start_step", "\"717A 0A3D A3D7\"",
     "the start loop does not end within 482 rows (height 480 + 2): start_first -1 (0081 0000 8000) does not pass "
     "start_end 2 (0082 0000 0000) in steps of -0.010000000000005116 (717A 0A3D A3D7)"},
    {"too_many_columns", "param_step", "\"717A 0A3D 23D7\"",
     "the param loop does not end within 642 columns (width 640 + 2): param_first -5 (0083 0000 A000) does not pass "
     "param_end 7.8000000000029104 (9A83 9999 7999) in steps of 0.010000000000005116 (717A 0A3D 23D7)"},
    // (-4.98 + 5) * 3276800 is 65536.
    {"column_out_of_range", "column_scale", "\"0096 0000 4800\"",
     "param -4.9800000000032014 (C383 28F5 9F5C) maps to no column in -32768..32767 (column_origin -5 (0083 0000 "
     "A000), column_scale 3276800 (0096 0000 4800))"},
};

class ViewFileField : public ::testing::TestWithParam<BadField> { };

TEST_P(ViewFileField, IsRefusedWithItsLine)
{
    nlohmann::json j = logwide_json();
    const BadField& b = GetParam();
    // Removal needs its own branch, because parse cannot be given a null pointer.
    if (b.value == nullptr)
        j.erase(b.field);
    else
        j[b.field] = nlohmann::json::parse(b.value);
    // The JSON goes straight to view_from_json, which knows no file name, so the expected lines
    // have no "v.json: " in front.
    const auto view = view_from_json(j);
    EXPECT_FALSE(view.ok());
    EXPECT_EQ(view.error, b.line);
}

// The row's name becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there, and no name twice, which binds the names in the table.
INSTANTIATE_TEST_SUITE_P(Fields, ViewFileField, ::testing::ValuesIn(bad_fields),
                         [](const auto& info) { return std::string(info.param.name); });

// The overflow handling travels with the view; a file without it stops.
TEST(ViewFile, KeepsItsOverflowHandling)
{
    const View view = preset_view(variants::logfine8);
    for (const ViewOverflow handling : {ViewOverflow::stop, ViewOverflow::mark}) {
        const auto j = view_to_json(view, reading_of(view), handling);
        EXPECT_EQ(j["overflow"], handling == ViewOverflow::mark ? "mark" : "stop");
        // The variable starts with the opposite of the expected value, so a reader that leaves it
        // untouched fails the test.
        ViewOverflow read = handling == ViewOverflow::mark ? ViewOverflow::stop : ViewOverflow::mark;
        ASSERT_TRUE(view_from_text(j.dump(), "v.json", &read).ok());
        EXPECT_EQ(read, handling);
    }
    // Written without a handling argument, the view has no "overflow" field at all.
    const auto without = view_to_json(view);
    EXPECT_FALSE(without.contains("overflow"));
    // Starting from mark shows that the reader sets stop itself when the field is absent, rather
    // than keeping what the caller had.
    ViewOverflow read = ViewOverflow::mark;
    ASSERT_TRUE(view_from_text(without.dump(), "v.json", &read).ok());
    EXPECT_EQ(read, ViewOverflow::stop);
}

TEST(ViewFile, RefusesWhatIsNotAnObject)
{
    EXPECT_EQ(view_from_json(nlohmann::json::array()).error, "a view is a JSON object, not array");
}

/*----------------------------------------------------------------------------
| Texts that are no view file, however they were made: one short line that
| names the file, quotes no more than a short piece, and holds no control
| byte.
*----------------------------------------------------------------------------*/
struct HostileText {
    // Used as the test's name, so it must be unique and made of letters, digits and underscores.
    const char* name;
    std::string text;
    std::string line;  // after "v.json: "
};

// The logwide view with one field's JSON text replaced.
std::string with_field(const char* field, const std::string& value)
{
    // The edit is made on text because some replacements cannot exist as a JSON value, such as
    // -1e400 or 100000 opening brackets.
    std::string text = logwide_json().dump();
    const std::string key = std::string("\"") + field + "\":";
    // The quotes and the colon are part of the search, so "map": matches only that whole key. The
    // field must be present: a failed find is not caught here.
    const auto at = text.find(key) + key.size();
    // The old value is taken to end at the next comma or closing brace. That holds for numbers,
    // null and the word strings, but not for a field such as reading, whose value has commas
    // inside.
    const auto end = text.find_first_of(",}", at);
    return text.replace(at, end - at, value);
}

// This and words_tail must stay above hostile_texts: objects in one source file are initialised
// from top to bottom, and the table's strings are built from them.
const std::string unknown_field = "unknown field '";

// The piece is also repeated after the last item, so a caller that builds a JSON array from "1,"
// adds a final "1" to avoid a trailing comma.
std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}
const std::string words_tail = " is not three hex words, low word first (like \"0083 0000 A000\")";

// The depth limit counts the view itself as level 1. In as_deep_as_allowed the value of iterations
// is level 2, a is 3 and the array in b is 4, so the text gets as far as the field check;
// deep_object goes one level further and is refused for its depth. Quoted strings and keys are cut
// after 40 characters. In not_json the text has 18 bytes, so the error at byte 19 is its
// unexpected end. The last row gives its length because its bytes are not text.
const HostileText hostile_texts[] = {
    {"number_beyond_double", "{\"width\": 1e400}", "a number is too large to read: not a view file"},
    {"negative_number_beyond_double", with_field("row_base", "-1e400"),
     "a number is too large to read: not a view file"},
    {"deep_array", with_field("map", std::string(100000, '[')), "nested deeper than 4 levels: not a view file"},
    {"deep_object", with_field("iterations", "{\"a\":{\"b\":{\"c\":{}}}}"),
     "nested deeper than 4 levels: not a view file"},
    {"as_deep_as_allowed", with_field("iterations", "{\"a\":{\"b\":[]}}"),
     "field 'iterations': expected an integer in 2..20, not an object"},
    {"array_never_echoed", with_field("map", "[" + repeated("1,", 50000) + "1]"),
     "field 'map': expected \"logistic\" or \"quadratic\", not an array"},
    {"long_string_cut", with_field("map", "\"" + std::string(1000000, 'a') + "\""),
     "field 'map': expected \"logistic\" or \"quadratic\", not \"" + std::string(40, 'a') + "...\""},
    {"control_bytes_in_a_string", with_field("param_step", "\"\\u001b[2J\\n\""),
     "field 'param_step': \"\\x1B[2J\\x0A\"" + words_tail},
    {"line_feed_in_a_key", "{\"a\\nb\": 1}", unknown_field + "a\\x0Ab'"},
    {"long_key_cut", "{\"" + std::string(100000, 'k') + "\": 1}", unknown_field + std::string(40, 'k') + "...'"},
    {"long_number_cut", with_field("width", "0." + std::string(100000, '1')),
     "field 'width': expected an integer in 1..16384, not 0.1111111111111111"},
    {"not_json", "{\"map\": \"logistic\"", "not JSON (byte 19)"},
    {"bytes_that_are_no_text", std::string("\xff\xfe{}", 4), "not JSON (byte 1)"},
};

void PrintTo(const HostileText& c, std::ostream* os) { *os << c.name; }

class HostileViewText : public ::testing::TestWithParam<HostileText> { };

TEST_P(HostileViewText, IsRefusedWithOneShortPlainLine)
{
    // The name passed here is what the error line starts with; no file is opened.
    const auto view = view_from_text(GetParam().text, "v.json");
    ASSERT_FALSE(view.ok());
    EXPECT_EQ(view.error, "v.json: " + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileViewText, ::testing::ValuesIn(hostile_texts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ViewFile, ATextLargerThanAViewFileMayBeIsRefusedUnparsed)
{
    // Blanks before a value are legal JSON, so they change the size and nothing else. With "[]"
    // the text is exactly at the limit and is parsed, which the complaint about the array proves.
    // One more blank brings the size message instead, so the size is judged before the content.
    const std::string padding(max_view_file_bytes - 2, ' ');
    EXPECT_EQ(view_from_text(padding + "[]", "v.json").error, "v.json: a view is a JSON object, not array");
    EXPECT_EQ(view_from_text(padding + " []", "v.json").error, "v.json is larger than 1 MiB: not a view file");
}

class ViewFileReading : public testing_support::TestFolder {
protected:
    // The returned path can be read at once: the temporary stream is destroyed at the end of its
    // statement, which flushes and closes the file. Binary mode keeps the byte count exact, as the
    // size tests need.
    std::filesystem::path write(const char* name, const std::string& text) const
    {
        auto path = folder() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(ViewFileReading, ReadsAtMostOneMebibyte)
{
    const std::string view = logwide_json().dump();
    // The padding fills the file to exactly the limit. The view must be shorter than that, or the
    // unsigned subtraction would wrap to a huge length.
    const std::string padding(max_view_file_bytes - view.size(), ' ');
    const auto fits = read_view_file(write("fits.json", padding + view));
    EXPECT_TRUE(fits.ok()) << fits.error;
    // One blank more than the file that fits, with the same valid view at its end, so only the
    // size can be the reason for the refusal.
    const auto path = write("large.json", padding + " " + view);
    EXPECT_EQ(read_view_file(path).error, path.string() + " is larger than 1 MiB: not a view file");
}

TEST_F(ViewFileReading, OpensNothingButARegularFile)
{
    const auto fifo = folder() / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nothing writes into the FIFO: opening it for reading would wait forever.
    EXPECT_EQ(read_view_file(fifo).error, fifo.string() + " is not a regular file: not a view file");
    EXPECT_EQ(read_view_file(folder()).error, folder().string() + " is not a regular file: not a view file");
    // A device that never ends: reading it to the end would not return.
    EXPECT_EQ(read_view_file("/dev/zero").error, "/dev/zero is not a regular file: not a view file");
    // The link leads to the FIFO, so the check has to judge the target and not the link itself.
    // The message still names the link, as the caller gave it.
    const auto link = folder() / "link.json";
    std::filesystem::create_symlink(fifo, link);
    EXPECT_EQ(read_view_file(link).error, link.string() + " is not a regular file: not a view file");
    const auto missing = folder() / "missing.json";
    // A path that does not exist gets a different line from one that exists but is of the wrong
    // kind.
    EXPECT_EQ(read_view_file(missing).error, missing.string() + ": cannot open the view file");
}

TEST_F(ViewFileReading, NamesAFileWithControlBytesInPlainText)
{
    // The name holds a real escape byte and a real line feed. The expected line spells both as
    // \x1B and \x0A, so it stays one line and sends no control byte to a terminal.
    const auto path = write("a\x1b[2Jb\n.json", "[]");
    EXPECT_EQ(read_view_file(path).error,
              folder().string() + "/a\\x1B[2Jb\\x0A.json: a view is a JSON object, not array");
}

// A pipe that goes on and on is read no further than the limit: the bytes the reader
// took from it are counted, not the time it took.
TEST(ViewFileInput, StopsReadingAnEndlessPipeAtTheLimit)
{
    // By default, writing to a pipe without a reader ends the whole process. With the signal
    // ignored, write returns -1 and the writer's loop can stop. The setting stays in force for the
    // rest of the process.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The writer can be ahead of the reader by what the pipe holds, so the bound at the end needs
    // the real capacity.
    const long capacity = ::fcntl(fds[0], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    // Shared with the writer thread without a lock: the test reads it only after join, which
    // orders the two accesses.
    std::uint64_t written = 0;
    std::thread writer([&] {
        const std::string block(65536, ' ');
        while (written < 8 * max_view_file_bytes) {  // endless enough: a reader without a limit takes it all
            const ssize_t n = ::write(fds[1], block.data(), block.size());
            // Reached once the read end is closed.
            if (n <= 0)
                break;
            written += static_cast<std::uint64_t>(n);
        }
        ::close(fds[1]);
    });
    const auto view = read_view_input(fds[0], "standard input");
    ::close(fds[0]);  // the writer's next write fails
    // Joining before the read end is closed could hang, with the writer blocked on a full pipe
    // that nobody empties.
    writer.join();
    EXPECT_EQ(view.error, "standard input is larger than 1 MiB: not a view file");
    // Read: the limit and at most one block beyond; the rest still in the pipe.
    EXPECT_LE(written, max_view_file_bytes + 65536 + static_cast<std::uint64_t>(capacity));
}

TEST(ViewFileInput, ReadsAViewFromAPipe)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = logwide_json().dump();
    // Nothing reads yet, so this works only while the whole text fits into the pipe's buffer; a
    // longer one would block here for good.
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    // The write end is closed by now, so the reader meets the end of input after the text instead
    // of waiting for more.
    const auto view = read_view_input(fds[0], "standard input");
    ::close(fds[0]);
    ASSERT_TRUE(view.ok()) << view.error;
    EXPECT_TRUE(same_view(*view.value, preset_view(variants::logwide)));
}

}  // namespace
}  // namespace pd
