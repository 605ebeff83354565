// The programs of the test page: the six, and variants that end in a
// run-time error, one at its first pixel and one after hundreds of columns,
// so that the page's error line can be held against the native build's.
#include "web/programs.h"

#include <array>

namespace pd::web {
namespace {

constexpr Real48 w(std::uint16_t w0, std::uint16_t w1, std::uint16_t w2) { return Real48::from_words(w0, w1, w2); }

// logwide with the checks and its columns 645 to the right of the screen's:
// column 32250 first, one further per column, so the column of param 5.36
// (the 519th) is beyond 16 bits and ends the run with error 201.
constexpr SweepVariant far_columns = [] {
    SweepVariant v = variants::logwide;
    v.column_origin = w(0x008A, 0x0000, 0xC500);  // -650.0
    v.arithmetic_checks = true;
    return v;
}();

// logwide over param -5 .. -4 with the checks and its columns 700 to the
// right: the very first pixel's column, 34750, is beyond 16 bits (error 201
// before the first keyboard poll).
constexpr SweepVariant columns_beyond_at_start = [] {
    SweepVariant v = variants::logwide;
    v.param_end = w(0x0083, 0x0000, 0x8000);      // -4.0
    v.column_origin = w(0x008A, 0x0000, 0xAF00);  // -700.0
    v.arithmetic_checks = true;
    return v;
}();

static_assert(well_formed(far_columns) && well_formed(columns_beyond_at_start));

constexpr auto with_test_variants = [] {
    std::array<variants::NamedVariant, std::size(variants::all) + 2> table{};
    std::size_t i = 0;
    for (const auto& program : variants::all)
        table[i++] = program;
    table[i++] = {"checked-far-columns", &far_columns};
    table[i++] = {"checked-first-column", &columns_beyond_at_start};
    return table;
}();

}  // namespace

std::span<const variants::NamedVariant> programs() { return with_test_variants; }

}  // namespace pd::web
