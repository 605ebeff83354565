/*
 * Turns a View into a JSON object and back, and moves that JSON through files and descriptors.
 * Reading narrows step by step: bytes are gathered under a size cap, parsed under a nesting cap,
 * then taken field by field through Reader, and the finished view must pass validate_view before a
 * caller gets it. Failures travel as one-line errors in Checked, and the name of the source is put
 * in front once on the way. Writing and reading share one table of Real48 field names, so both
 * directions agree on them.
 */
#include "views/view_file.h"

#include "real48/hex_word.h"
#include "text/printable.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pd {

namespace {

// Names of the constants kept as three hex words, in the order they are written. fields_of pairs
// each name with a member by position alone, so a new entry needs its pointer at the same place
// there.
constexpr const char* words_fields[]
    = {"param_first",   "param_step",   "param_end",  "start_first", "start_step", "start_end",
       "column_origin", "column_scale", "row_origin", "row_scale",   "row_base"};

struct Fields {
    Real48* values[std::size(words_fields)];
};

// The pointers reach into the view passed in, so they hold only while that view lives and stays
// where it is. Nothing checks their order against words_fields: two entries swapped here would
// still compile, and files would carry constants under each other's names.
Fields fields_of(View& view)
{
    SweepVariant& v = view.variant;
    return {{&v.param_first, &v.param_step, &v.param_end, &v.start_first, &v.start_step, &v.start_end, &v.column_origin,
             &v.column_scale, &v.row_origin, &v.row_scale, &view.row_base}};
}

const char* map_name(MapKind m) { return m == MapKind::logistic ? "logistic" : "quadratic"; }
const char* test_name(EndTest t) { return t == EndTest::greater ? "greater" : "greater_or_equal"; }

// A value as a message quotes it: a string or number cut short, never a
// whole array or object.
std::string shown(const nlohmann::json& value)
{
    if (value.is_string())
        return '"' + printable_excerpt(value.get_ref<const std::string&>(), argument_excerpt) + '"';
    if (value.is_array())
        return "an array";
    if (value.is_object())
        return "an object";
    return printable_excerpt(value.dump(), argument_excerpt);  // a number, true, false or null
}

// Takes fields out of one JSON object and remembers the first complaint. A getter that fails
// leaves its output as it was, so callers can read every field in a row and look at error() once
// at the end. The object must outlive the reader, which keeps a reference.
class Reader {
public:
    explicit Reader(const nlohmann::json& json) : m_json(json) { }

    // A null return has already recorded the missing field, so the getters just leave. A field
    // that is present with the JSON value null gives a valid pointer; the divergence colour
    // depends on that difference.
    const nlohmann::json* field(const char* name)
    {
        const auto it = m_json.find(name);
        if (it == m_json.end()) {
            fail(std::string("missing field '") + name + "'");
            return nullptr;
        }
        return &*it;
    }

    void text_choice(const char* name, const char* a, const char* b, bool& is_a)
    {
        const auto* f = field(name);
        if (f == nullptr)
            return;
        if (f->is_string() && f->get<std::string>() == a)
            is_a = true;
        else if (f->is_string() && f->get<std::string>() == b)
            is_a = false;
        else
            fail(std::string("field '") + name + "': expected \"" + a + "\" or \"" + b + "\", not " + shown(*f));
    }

    void integer(const char* name, int low, int high, int& out)
    {
        const auto* f = field(name);
        if (f == nullptr)
            return;
        // Both bounds are included. A number written 8.0 is floating point to the parser and is
        // refused even though its value is whole. An unsigned number above the int64 range turns
        // negative in get, for instance 18446744073709551615 becomes -1, and so falls under low as
        // long as low is not negative.
        if (!f->is_number_integer() || f->get<std::int64_t>() < low || f->get<std::int64_t>() > high) {
            fail(std::string("field '") + name + "': expected an integer in " + std::to_string(low) + ".."
                 + std::to_string(high) + ", not " + shown(*f));
            return;
        }
        out = static_cast<int>(f->get<std::int64_t>());
    }

    void boolean(const char* name, bool& out)
    {
        const auto* f = field(name);
        if (f == nullptr)
            return;
        if (!f->is_boolean()) {
            fail(std::string("field '") + name + "': expected true or false, not " + shown(*f));
            return;
        }
        out = f->get<bool>();
    }

    void words(const char* name, Real48& out)
    {
        const auto* f = field(name);
        if (f == nullptr)
            return;
        const auto value = f->is_string() ? read_words_string(f->get<std::string>()) : std::nullopt;
        if (!value) {
            fail(std::string("field '") + name + "': " + shown(*f)
                 + " is not three hex words, low word first (like \"0083 0000 A000\")");
            return;
        }
        out = *value;
    }

    // Later failures are dropped, so the order of the calls in view_from_json decides which of
    // several bad fields is named.
    void fail(std::string line)
    {
        if (m_error.empty())
            m_error = std::move(line);
    }
    const std::string& error() const { return m_error; }

private:
    const nlohmann::json& m_json;
    std::string m_error;
};

// The texts are not kept, only their shape is checked. Either key may be absent, so {} passes,
// while a key other than these two or an array of one or three texts fails.
bool valid_reading(const nlohmann::json& r)
{
    if (!r.is_object())
        return false;
    for (const auto& [key, value] : r.items()) {
        if (key != "param" && key != "start")
            return false;
        if (!value.is_array() || value.size() != 2 || !value[0].is_string() || !value[1].is_string())
            return false;
    }
    return true;
}

}  // namespace

ViewReading reading_of(const View& view)
{
    const SweepVariant& v = view.variant;
    return {{to_decimal_string(v.param_first), to_decimal_string(v.param_end)},
            {to_decimal_string(v.start_first), to_decimal_string(v.start_end)}};
}

nlohmann::ordered_json view_to_json(const View& view, const ViewReading& reading, std::optional<ViewOverflow> overflow)
{
    View copy = view;
    const Fields fields = fields_of(copy);
    const SweepVariant& v = view.variant;
    nlohmann::ordered_json j;
    j["map"] = map_name(v.map_kind);
    j["iterations"] = v.iterations;
    j["width"] = view.width;
    j["height"] = view.height;
    for (std::size_t i = 0; i < std::size(words_fields); ++i) {
        const std::string name = words_fields[i];
        j[name] = to_words_string(*fields.values[i]);
        if (name == "param_end")
            j["param_end_test"] = test_name(v.param_end_test);
        if (name == "start_end")
            j["start_end_test"] = test_name(v.start_end_test);
    }
    if (v.divergence_test)
        j["divergence_colour"] = v.divergence_colour;
    else
        j["divergence_colour"] = nullptr;
    j["pixel_on_hit"] = v.pixel_on_hit;
    j["label"] = view.label;
    if (overflow)
        j["overflow"] = *overflow == ViewOverflow::mark ? "mark" : "stop";
    j["reading"] = {{"param", reading.param}, {"start", reading.start}};
    return j;
}

Checked<View> view_from_json(const nlohmann::json& json, ViewOverflow* overflow)
{
    if (!json.is_object())
        return Checked<View>::failure("a view is a JSON object, not " + std::string(json.type_name()));
    // Built once, at the first call that gets here. A field added to view_to_json must be added
    // here too, or view_from_json refuses the files written with it.
    static const std::vector<std::string> known = [] {
        std::vector<std::string> k(std::begin(words_fields), std::end(words_fields));
        for (const char* name : {"map", "iterations", "width", "height", "param_end_test", "start_end_test",
                                 "divergence_colour", "pixel_on_hit", "label", "overflow", "reading"})
            k.emplace_back(name);
        return k;
    }();
    for (const auto& [key, value] : json.items())
        if (std::find(known.begin(), known.end(), key) == known.end())
            return Checked<View>::failure("unknown field '" + printable_excerpt(key, argument_excerpt) + "'");

    View view{};  // every constant zero until read: a missing field leaves nothing undefined
    SweepVariant& v = view.variant;
    Reader r(json);
    bool logistic = true;
    r.text_choice("map", "logistic", "quadratic", logistic);
    v.map_kind = logistic ? MapKind::logistic : MapKind::quadratic;
    int iterations = 0;
    r.integer("iterations", min_iterations, max_iterations, iterations);
    v.iterations = static_cast<std::int16_t>(iterations);
    r.integer("width", 1, max_view_side, view.width);
    r.integer("height", 1, max_view_side, view.height);
    const Fields fields = fields_of(view);
    for (std::size_t i = 0; i < std::size(words_fields); ++i)
        r.words(words_fields[i], *fields.values[i]);
    bool greater = true;
    r.text_choice("param_end_test", "greater", "greater_or_equal", greater);
    v.param_end_test = greater ? EndTest::greater : EndTest::greater_or_equal;
    r.text_choice("start_end_test", "greater", "greater_or_equal", greater);
    v.start_end_test = greater ? EndTest::greater : EndTest::greater_or_equal;
    if (const auto* colour = r.field("divergence_colour")) {
        if (colour->is_null()) {
            v.divergence_test = false;
            v.divergence_colour = 0;
        } else {
            int c = 0;
            r.integer("divergence_colour", 0, 15, c);
            v.divergence_test = true;
            v.divergence_colour = static_cast<std::uint8_t>(c);
        }
    }
    r.boolean("pixel_on_hit", v.pixel_on_hit);
    r.boolean("label", view.label);
    // Looked for first because the field is optional and text_choice would report its absence as
    // an error.
    bool stops = true;
    if (json.contains("overflow"))
        r.text_choice("overflow", "stop", "mark", stops);
    // Checks of 16-bit pixel numbers and orbit indices, as the programs without the divergence test have them.
    v.arithmetic_checks = !v.divergence_test;
    if (const auto it = json.find("reading"); it != json.end() && !valid_reading(*it))
        r.fail("field 'reading': expected {\"param\": [TEXT, TEXT], \"start\": [TEXT, TEXT]}");
    if (!r.error().empty())
        return Checked<View>::failure(r.error());
    // A view whose fields are all well formed can still be impossible to draw, such as one whose
    // param_step does not advance param_first. This comes last because it needs every constant in
    // place.
    if (Checked<void> checked = validate_view(view); !checked.ok())
        return Checked<View>::failure(std::move(checked.error));
    // Written on success only, so a failed read leaves the caller's setting alone.
    if (overflow != nullptr)
        *overflow = stops ? ViewOverflow::stop : ViewOverflow::mark;
    return {view, {}};
}

namespace {

// Thrown out of the parser's callback to abandon parsing at once; returning false there would only
// drop the value and parse on.
struct NestedTooDeep { };

// The descriptor's bytes up to its end, or why not: at most
// max_view_file_bytes are read, so that no source can make this grow.
Checked<std::string> read_all(int fd, const std::string& name)
{
    std::string text;
    char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Checked<std::string>::failure(name + ": cannot read the view file");
        if (got == 0)
            return {std::move(text), {}};
        // Checked before appending, so text never outgrows the cap. Exactly 1048576 bytes are
        // accepted; one more is refused without waiting for the end of the input.
        if (text.size() + static_cast<std::size_t>(got) > max_view_file_bytes)
            return Checked<std::string>::failure(name + " is larger than 1 MiB: not a view file");
        text.append(block, static_cast<std::size_t>(got));
    }
}

Checked<View> view_from_read(const Checked<std::string>& text, const std::string& name, ViewOverflow* overflow)
{
    if (!text.ok())
        return Checked<View>::failure(text.error);
    return view_from_text(*text.value, name, overflow);
}

}  // namespace

Checked<View> view_from_text(std::string_view text, std::string_view file_name, ViewOverflow* overflow)
{
    const std::string name = printable_excerpt(file_name, path_excerpt);
    if (text.size() > max_view_file_bytes)
        return Checked<View>::failure(name + " is larger than 1 MiB: not a view file");
    const auto failure = [&](std::string_view why) { return Checked<View>::failure(name + ": " + std::string(why)); };
    // Every container opened is counted while parsing, before anything is
    // built deeper than a view file goes.
    const auto nesting = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        using Event = nlohmann::json::parse_event_t;
        // depth counts the containers already open: the outer object starts at 0, reading at 1 and
        // its param array at 2. With max_view_nesting at 4, starts at depths 0 to 3 pass and a
        // fifth level throws.
        if ((event == Event::object_start || event == Event::array_start) && depth >= max_view_nesting)
            throw NestedTooDeep{};
        return true;
    };
    try {
        const nlohmann::json json = nlohmann::json::parse(text.begin(), text.end(), nesting);
        auto view = view_from_json(json, overflow);
        if (!view.ok())
            view.error = name + ": " + view.error;
        return view;
    } catch (const NestedTooDeep&) {
        return failure("nested deeper than " + std::to_string(max_view_nesting) + " levels: not a view file");
    } catch (const nlohmann::json::parse_error& e) {
        return failure("not JSON (byte " + std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::out_of_range&) {
        return failure("a number is too large to read: not a view file");
    } catch (const nlohmann::json::exception& e) {
        // Takes what is left of the library's errors. This handler comes last because parse_error
        // and out_of_range derive from its type and would otherwise lose their own messages.
        return failure("not a view file (JSON error " + std::to_string(e.id) + ")");
    }
}

Checked<View> read_view_file(const std::filesystem::path& path, ViewOverflow* overflow)
{
    const std::string name = printable_excerpt(path.string(), path_excerpt);
    // Nothing but a regular file is opened: a FIFO or a device could keep a
    // reader waiting, or never end. The check is made again on the open
    // descriptor, which no renaming can change.
    const std::string not_regular = name + " is not a regular file: not a view file";
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return Checked<View>::failure(name + ": cannot open the view file");
    if (!S_ISREG(status.st_mode))
        return Checked<View>::failure(not_regular);
    // Between the check and this call the path can come to name something else. O_NONBLOCK keeps
    // open from waiting on a FIFO in that case, and O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Checked<View>::failure(name + ": cannot open the view file");
    // The outcomes are gathered in text instead of returned, so that each of them passes the one
    // close below. The size from fstat refuses a large file without reading it; read_all counts
    // again, as a file may grow meanwhile.
    Checked<std::string> text;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        text = Checked<std::string>::failure(not_regular);
    else if (static_cast<std::uintmax_t>(status.st_size) > max_view_file_bytes)
        text = Checked<std::string>::failure(name + " is larger than 1 MiB: not a view file");
    else
        text = read_all(fd, name);
    ::close(fd);
    return view_from_read(text, path.string(), overflow);
}

// The descriptor is left open for the caller to close. Unlike read_view_file this accepts pipes
// and terminals, so it can block until the input ends or passes the cap.
Checked<View> read_view_input(int fd, std::string_view name, ViewOverflow* overflow)
{
    return view_from_read(read_all(fd, printable_excerpt(name, path_excerpt)), std::string(name), overflow);
}

std::string write_view_file(const std::filesystem::path& path, const View& view, const ViewReading& reading,
                            std::optional<ViewOverflow> overflow)
{
    const std::string name = printable_excerpt(path.string(), path_excerpt);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return name + ": cannot create the view file";
    out << view_to_json(view, reading, overflow).dump(2) << '\n';
    // Closing flushes the buffered bytes, so a full disk may show only now; testing the stream
    // before this could miss it.
    out.close();
    if (!out)
        return name + ": cannot write the view file";
    return {};
}

}  // namespace pd
