// View files: every view comes back bit for bit from its file, and a file
// that is not a view gets one line naming what is wrong.

#include "views/view_file.h"

#include <gtest/gtest.h>

#include <string>

namespace pd {
namespace {

nlohmann::json logwide_json() { return nlohmann::json::parse(view_to_json(preset_view(variants::logwide)).dump()); }

TEST(ViewFile, EveryPresetAndRegionComesBackBitForBit)
{
    std::vector<View> views;
    for (const auto& nv : variants::all)
        views.push_back(preset_view(*nv.variant));
    for (const RegionText& r : {RegionText {MapKind::logistic, "-5", "7.8", "-1", "2", 1920, 1080, 8, 14},
                                RegionText {MapKind::quadratic, "-2", "0.25", "-0.5", "1e-3", 33, 7, 20, std::nullopt}}) {
        auto v = region_view(r);
        ASSERT_TRUE(v.ok()) << v.error;
        views.push_back(*v.value);
    }
    for (const View& view : views) {
        const std::string text = view_to_json(view).dump(2);
        SCOPED_TRACE(text);
        const auto back = view_from_json(nlohmann::json::parse(text));
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_TRUE(same_view(view, *back.value));
    }
}

TEST(ViewFile, WritesWordsUpperCaseLowWordFirst)
{
    const auto j = view_to_json(preset_view(variants::logwide));
    EXPECT_EQ(j["param_first"], "0083 0000 A000");
    EXPECT_EQ(j["param_end"], "9A83 9999 7999");
    EXPECT_EQ(j["row_base"], "0089 0000 4800");
    EXPECT_EQ(j["divergence_colour"], 14);
    EXPECT_TRUE(view_to_json(preset_view(variants::logfine8))["divergence_colour"].is_null());
}

struct BadField {
    const char* name;
    const char* field;  // changed (or, with a null value, removed)
    const char* value;  // JSON text
    const char* line;
};

void PrintTo(const BadField& b, std::ostream* os) { *os << b.name; }

const BadField bad_fields[] = {
    {"unknown_field", "colour", "1", "unknown field 'colour'"},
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
    if (b.value == nullptr)
        j.erase(b.field);
    else
        j[b.field] = nlohmann::json::parse(b.value);
    const auto view = view_from_json(j);
    EXPECT_FALSE(view.ok());
    EXPECT_EQ(view.error, b.line);
}

INSTANTIATE_TEST_SUITE_P(Fields, ViewFileField, ::testing::ValuesIn(bad_fields),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ViewFile, RefusesWhatIsNotAnObject)
{
    EXPECT_EQ(view_from_json(nlohmann::json::array()).error, "a view is a JSON object, not array");
}

}  // namespace
}  // namespace pd
