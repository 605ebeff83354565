// sweep-render's figures as JSON text: indented objects, flat arrays on one
// line wrapped at 100 columns, always parsing back to the same value.

#include "tools/sweep-render/json_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pd {
namespace {

using nlohmann::ordered_json;

// Checks json_text by comparing whole strings for small values and by measuring the lines of one
// long array. A Case pairs a value with the exact text expected for it, and the table test also
// parses that text back, so a layout that loses data fails too. The other two tests build their
// own values: one with bytes that are not UTF-8, the other with an array too long for a single
// line.
struct Case {
    const char* name;
    ordered_json value;
    const char* text;
};

TEST(JsonText, IndentsObjectsAndKeepsFlatArraysOnOneLine)
{
    const Case cases[] = {
        {"scalar", 42, "42"},
        {"empty_object", ordered_json::object(), "{}"},
        {"empty_array_in_object", {{"labels", ordered_json::array()}}, "{\n  \"labels\": []\n}"},
        {"flat_arrays",
         {{"rows", {481, 481, 480}}, {"kernel", "avx2"}, {"labels", {"a", "b"}}},
         "{\n  \"rows\": [481, 481, 480],\n  \"kernel\": \"avx2\",\n  \"labels\": [\"a\", \"b\"]\n}"},
        {"nested_object", {{"logwide", {{"columns", 641}}}}, "{\n  \"logwide\": {\n    \"columns\": 641\n  }\n}"},
        {"array_of_objects",
         {{"orbit", {{{"k", 0}}, {{"k", 1}}}}},
         "{\n  \"orbit\": [\n    {\n      \"k\": 0\n    },\n    {\n      \"k\": 1\n    }\n  ]\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json_text(c.value), c.text);
        EXPECT_EQ(ordered_json::parse(json_text(c.value)), c.value);
    }
}

TEST(JsonText, TurnsBytesThatAreNotUtf8IntoReplacementCharacters)
{
    // Both a value inside an object and an element of an array are covered. There is no parse back
    // here, since the replaced text no longer holds the bytes of the value.
    const ordered_json value = {{"file", "a\xFF.png"}, {"names", {"\xC3"}}};
    EXPECT_EQ(json_text(value), "{\n  \"file\": \"a\xEF\xBF\xBD.png\",\n  \"names\": [\"\xEF\xBF\xBD\"]\n}");
}

TEST(JsonText, WrapsALongArrayUnderItsFirstElementWithin100Columns)
{
    ordered_json rows = ordered_json::array();
    for (int i = 0; i < 641; ++i)
        rows.push_back(400 + i % 100);
    const ordered_json value = {{"columns", 641}, {"rows_per_column", rows}};
    const std::string text = json_text(value);
    EXPECT_EQ(ordered_json::parse(text), value);

    // Every line within 100 columns; a line of the array ends only where its
    // next element would not fit; continuations start under the first element.
    std::istringstream lines(text);
    std::vector<std::string> array_lines;
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 100u) << line;
        // Collects from the line with the key up to the first one that ends with "]", so the
        // "columns" line before and the closing brace after stay out.
        if (line.starts_with("  \"rows_per_column\": [")
            || (!array_lines.empty() && !array_lines.back().ends_with("]")))
            array_lines.push_back(line);
    }
    // Without a second line the loop below would check nothing and still pass.
    ASSERT_GT(array_lines.size(), 1u);
    const std::size_t first_element = array_lines.front().find('[') + 1;
    for (std::size_t i = 1; i < array_lines.size(); ++i) {
        EXPECT_EQ(array_lines[i].find_first_not_of(' '), first_element) << array_lines[i];
        const std::string next
            = array_lines[i].substr(first_element, array_lines[i].find(',', first_element) + 1 - first_element);
        // With three-digit elements the first one starts at index 22, and 15 of them end the line
        // at 22 + 74 = 96 columns; a space and "415," would make 101.
        EXPECT_GT(array_lines[i - 1].size() + 1 + next.size(), 100u) << array_lines[i - 1];
    }
}

}  // namespace
}  // namespace pd
