#pragma once

#include "real48/real48.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pd {

// The map a build iterates.
enum class MapKind : std::uint8_t {
    logistic,   // x -> (x * param) * (1 - x)
    quadratic,  // x -> x * x + param
};

// How a stepped loop value is compared with its bound to end the loop.
enum class EndTest : std::uint8_t {
    greater,           // ends once the value compares greater than the bound
    greater_or_equal,  // ends once it compares greater than or equal to it
};

// Whether a value that stands in `order` to its loop's bound ends the loop.
// Every number type the sweep runs on answers through this one test.
constexpr bool passes(std::partial_ordering order, EndTest test)
{
    return test == EndTest::greater ? order > 0 : order >= 0;
}

// The constants of one program. The six programs run the same sweep and
// differ only in one of these.
struct SweepVariant {
    MapKind map_kind;
    std::int16_t iterations;  // map steps per orbit, 2..20
    Real48 param_first;       // param of the first column
    Real48 param_step;        // added to param after every column
    Real48 param_end;         // bound of the column loop
    EndTest param_end_test;
    Real48 start_first;  // start of the first row of every column
    Real48 start_step;   // added to start after every row
    Real48 start_end;    // bound of the row loop
    EndTest start_end_test;
    Real48 column_origin;            // the param that maps to column 0
    Real48 column_scale;             // columns per unit of param
    Real48 row_origin;               // the start that maps to row 400
    Real48 row_scale;                // rows per unit of start; larger starts lie higher
    bool divergence_test;            // clamp runaway orbit elements and mark their rows
    std::uint8_t divergence_colour;  // colour of that mark
    bool pixel_on_hit;               // map the pixel only when a crossing is found
    bool arithmetic_checks;          // range and overflow checks of indices, colours and pixels
};

// Orbits hold elements 0..20, so a build iterates at least 2 and at most 20 steps.
inline constexpr std::int16_t max_iterations = 20;
inline constexpr std::int16_t min_iterations = 2;

constexpr bool iterations_in_range(const SweepVariant& v)
{
    return v.iterations >= min_iterations && v.iterations <= max_iterations;
}

// What the sweep needs of any variant it runs: no orbit index outside the
// orbit, no colour outside the palette, and loops that start below their
// bounds and step upwards.
constexpr bool well_formed(const SweepVariant& v)
{
    return iterations_in_range(v) && v.divergence_colour <= 15 && compare(v.param_first, v.param_end) < 0
        && compare(v.start_first, v.start_end) < 0 && compare(v.param_step, Real48{}) > 0
        && compare(v.start_step, Real48{}) > 0;
}

namespace variants {

// The logistic map over a wide window: param -5 .. 7.8, start -1 .. 2.
inline constexpr SweepVariant logwide{
    .map_kind = MapKind::logistic,
    .iterations = 8,
    .param_first = Real48::from_words(0x0083, 0x0000, 0xA000),  // -5.0
    .param_step = Real48::from_words(0x717B, 0x0A3D, 0x23D7),   // 0.02
    .param_end = Real48::from_words(0x9A83, 0x9999, 0x7999),    // 7.8
    .param_end_test = EndTest::greater,
    .start_first = Real48::from_words(0x0081, 0x0000, 0x8000),  // -1.0
    .start_step = Real48::from_words(0x717A, 0x0A3D, 0x23D7),   // 0.01
    .start_end = Real48::from_words(0x0082, 0x0000, 0x0000),    // 2.0
    .start_end_test = EndTest::greater,
    .column_origin = Real48::from_words(0x0083, 0x0000, 0xA000),  // -5.0
    .column_scale = Real48::from_words(0x0086, 0x0000, 0x4800),   // 50.0
    .row_origin = Real48::from_words(0x0081, 0x0000, 0x8000),     // -1.0
    .row_scale = Real48::from_words(0x0087, 0x0000, 0x4800),      // 100.0
    .divergence_test = true,
    .divergence_colour = 14,
    .pixel_on_hit = false,
    .arithmetic_checks = false,
};

// The logistic map zoomed on param 3 .. 6.2, start -0.1 .. 2.
inline constexpr SweepVariant logzoom{
    .map_kind = MapKind::logistic,
    .iterations = 8,
    .param_first = Real48::from_words(0x0082, 0x0000, 0x4000),  // 3.0
    .param_step = Real48::from_words(0x7179, 0x0A3D, 0x23D7),   // 0.005
    .param_end = Real48::from_words(0x6683, 0x6666, 0x4666),    // 6.2
    .param_end_test = EndTest::greater,
    .start_first = Real48::from_words(0xCD7D, 0xCCCC, 0xCCCC),  // -0.1
    .start_step = Real48::from_words(0x7179, 0x0A3D, 0x23D7),   // 0.005
    .start_end = Real48::from_words(0x0082, 0x0000, 0x0000),    // 2.0
    .start_end_test = EndTest::greater,
    .column_origin = Real48::from_words(0x0082, 0x0000, 0x4000),  // 3.0
    .column_scale = Real48::from_words(0x0088, 0x0000, 0x4800),   // 200.0
    .row_origin = Real48::from_words(0x0000, 0x0000, 0x0000),     // 0.0
    .row_scale = Real48::from_words(0x0088, 0x0000, 0x4800),      // 200.0
    .divergence_test = true,
    .divergence_colour = 15,
    .pixel_on_hit = false,
    .arithmetic_checks = false,
};

// The quadratic map over a wide window: param -5 .. 7.8, start -1.6 .. 3.
inline constexpr SweepVariant quadwide{
    .map_kind = MapKind::quadratic,
    .iterations = 8,
    .param_first = Real48::from_words(0x0083, 0x0000, 0xA000),  // -5.0
    .param_step = Real48::from_words(0x717B, 0x0A3D, 0x23D7),   // 0.02
    .param_end = Real48::from_words(0x9A83, 0x9999, 0x7999),    // 7.8
    .param_end_test = EndTest::greater,
    .start_first = Real48::from_words(0xCD81, 0xCCCC, 0xCCCC),  // -1.6
    .start_step = Real48::from_words(0x717A, 0x0A3D, 0x23D7),   // 0.01
    .start_end = Real48::from_words(0x0082, 0x0000, 0x4000),    // 3.0
    .start_end_test = EndTest::greater,
    .column_origin = Real48::from_words(0x0083, 0x0000, 0xA000),  // -5.0
    .column_scale = Real48::from_words(0x0086, 0x0000, 0x4800),   // 50.0
    .row_origin = Real48::from_words(0x0081, 0x0000, 0x8000),     // -1.0
    .row_scale = Real48::from_words(0x0087, 0x0000, 0x4800),      // 100.0
    .divergence_test = true,
    .divergence_colour = 14,
    .pixel_on_hit = false,
    .arithmetic_checks = false,
};

// The quadratic map zoomed on param -3.5 .. 2.9, start -0.1 .. 2.
inline constexpr SweepVariant quadzoom{
    .map_kind = MapKind::quadratic,
    .iterations = 8,
    .param_first = Real48::from_words(0x0082, 0x0000, 0xE000),  // -3.5
    .param_step = Real48::from_words(0x717A, 0x0A3D, 0x23D7),   // 0.01
    .param_end = Real48::from_words(0x9A82, 0x9999, 0x3999),    // 2.9
    .param_end_test = EndTest::greater,
    .start_first = Real48::from_words(0xCD7D, 0xCCCC, 0xCCCC),  // -0.1
    .start_step = Real48::from_words(0x7179, 0x0A3D, 0x23D7),   // 0.005
    .start_end = Real48::from_words(0x0082, 0x0000, 0x0000),    // 2.0
    .start_end_test = EndTest::greater,
    .column_origin = Real48::from_words(0x0082, 0x0000, 0xE000),  // -3.5
    .column_scale = Real48::from_words(0x0087, 0x0000, 0x4800),   // 100.0
    .row_origin = Real48::from_words(0x0000, 0x0000, 0x0000),     // 0.0
    .row_scale = Real48::from_words(0x0088, 0x0000, 0x4800),      // 200.0
    .divergence_test = true,
    .divergence_colour = 14,
    .pixel_on_hit = false,
    .arithmetic_checks = false,
};

// The logistic map at fine resolution, 8 steps: param 3.75 .. 4.15, start 0.5 .. 0.75.
inline constexpr SweepVariant logfine8{
    .map_kind = MapKind::logistic,
    .iterations = 8,
    .param_first = Real48::from_words(0x0082, 0x0000, 0x7000),  // 3.75
    .param_step = Real48::from_words(0x7176, 0x0A3D, 0x23D7),   // 0.000625
    .param_end = Real48::from_words(0xCD83, 0xCCCC, 0x04CC),    // 4.15
    .param_end_test = EndTest::greater_or_equal,
    .start_first = Real48::from_words(0x0080, 0x0000, 0x0000),  // 0.5
    .start_step = Real48::from_words(0x7176, 0x0A3D, 0x23D7),   // 0.000625
    .start_end = Real48::from_words(0x0080, 0x0000, 0x4000),    // 0.75
    .start_end_test = EndTest::greater_or_equal,
    .column_origin = Real48::from_words(0x0082, 0x0000, 0x7000),  // 3.75
    .column_scale = Real48::from_words(0x008B, 0x0000, 0x4800),   // 1600.0
    .row_origin = Real48::from_words(0x0080, 0x0000, 0x0000),     // 0.5
    .row_scale = Real48::from_words(0x008B, 0x0000, 0x4800),      // 1600.0
    .divergence_test = false,
    .divergence_colour = 0,
    .pixel_on_hit = true,
    .arithmetic_checks = true,
};

// The logistic map at fine resolution, 16 steps: param 3.75 .. 4.0, start 0.5 .. 0.75.
inline constexpr SweepVariant logfine16{
    .map_kind = MapKind::logistic,
    .iterations = 16,
    .param_first = Real48::from_words(0x0082, 0x0000, 0x7000),  // 3.75
    .param_step = Real48::from_words(0x7176, 0x0A3D, 0x23D7),   // 0.000625
    .param_end = Real48::from_words(0x0083, 0x0000, 0x0000),    // 4.0
    .param_end_test = EndTest::greater_or_equal,
    .start_first = Real48::from_words(0x0080, 0x0000, 0x0000),  // 0.5
    .start_step = Real48::from_words(0x7176, 0x0A3D, 0x23D7),   // 0.000625
    .start_end = Real48::from_words(0x0080, 0x0000, 0x4000),    // 0.75
    .start_end_test = EndTest::greater_or_equal,
    .column_origin = Real48::from_words(0x0082, 0x0000, 0x7000),  // 3.75
    .column_scale = Real48::from_words(0x008B, 0x0000, 0x4800),   // 1600.0
    .row_origin = Real48::from_words(0x0080, 0x0000, 0x0000),     // 0.5
    .row_scale = Real48::from_words(0x008B, 0x0000, 0x4800),      // 1600.0
    .divergence_test = false,
    .divergence_colour = 0,
    .pixel_on_hit = true,
    .arithmetic_checks = true,
};

struct NamedVariant {
    const char* name;
    const SweepVariant* variant;
};

// The six programs, in a fixed order: the one table of their names, which
// every list of them (help texts, messages, the explorer's presets, the
// page) is made from.
inline constexpr NamedVariant all[] = {
    {"logwide", &logwide},   {"logzoom", &logzoom},   {"quadwide", &quadwide},
    {"quadzoom", &quadzoom}, {"logfine8", &logfine8}, {"logfine16", &logfine16},
};

namespace detail {

inline constexpr std::string_view name_separator = ", ";

constexpr std::size_t name_list_length()
{
    std::size_t n = 0;
    for (const NamedVariant& v : all)
        n += std::string_view(v.name).size() + name_separator.size();
    return n - name_separator.size();
}

// The names joined, NUL-terminated, computed once at compile time.
inline constexpr auto name_list = [] {
    std::array<char, name_list_length() + 1> text{};
    std::size_t at = 0;
    for (const NamedVariant& v : all) {
        if (at != 0)
            for (const char c : name_separator)
                text[at++] = c;
        for (const char c : std::string_view(v.name))
            text[at++] = c;
    }
    return text;
}();

}  // namespace detail

// "logwide, logzoom, quadwide, quadzoom, logfine8, logfine16": the names in
// table order (a NUL follows, for interfaces that take a C string).
constexpr std::string_view names() { return {detail::name_list.data(), detail::name_list.size() - 1}; }

// What the six programs share beyond a well-formed variant, checked where
// they are defined: the unchecked builds test for divergence and map every
// row, the checked builds map only their hits; column 0 is the first column.
constexpr bool one_of_the_programs(const SweepVariant& v)
{
    return well_formed(v) && v.pixel_on_hit == !v.divergence_test && v.arithmetic_checks == !v.divergence_test
        && compare(v.column_origin, v.param_first) == 0;
}

static_assert(one_of_the_programs(logwide));
static_assert(one_of_the_programs(logzoom));
static_assert(one_of_the_programs(quadwide));
static_assert(one_of_the_programs(quadzoom));
static_assert(one_of_the_programs(logfine8));
static_assert(one_of_the_programs(logfine16));

}  // namespace variants

}  // namespace pd
