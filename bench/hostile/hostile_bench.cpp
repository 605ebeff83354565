// The readers of outside input on long and hostile texts: a decimal number
// of up to a mebibyte of digits, and view files of up to the mebibyte a view
// file may be (a long string, key or number, nesting 100,000 deep, a number
// beyond a double). Bytes per second over the text's length.

#include "real48/parse.h"
#include "views/view_file.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void decimal_digits(benchmark::State& state)
{
    const std::string text = "0." + std::string(static_cast<std::size_t>(state.range(0)), '7');
    for (auto _ : state) {
        const pd::ParsedReal48 parsed = pd::parse_real48(text);
        benchmark::DoNotOptimize(parsed.value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(decimal_digits)->Name("parse_real48/digits")->RangeMultiplier(8)->Range(16, 1 << 20);

const std::string logwide = pd::view_to_json(pd::preset_view(pd::variants::logwide)).dump();

std::string with_field(const std::string& field, const std::string& value)
{
    std::string text = logwide;
    const std::string key = "\"" + field + "\":";
    const auto at = text.find(key) + key.size();
    return text.replace(at, text.find_first_of(",}", at) - at, value);
}

void view_text(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        const auto view = pd::view_from_text(text, "v.json");
        benchmark::DoNotOptimize(view.error.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

const std::size_t fill = pd::max_view_file_bytes - logwide.size() - 16;
BENCHMARK_CAPTURE(view_text, logwide, logwide)->Name("view_from_text/logwide");
BENCHMARK_CAPTURE(view_text, long_string, with_field("map", "\"" + std::string(fill, 'm') + "\""))
    ->Name("view_from_text/mebibyte_string");
BENCHMARK_CAPTURE(view_text, long_key, "{\"" + std::string(fill, 'k') + "\": 1}")->Name("view_from_text/mebibyte_key");
BENCHMARK_CAPTURE(view_text, long_number, with_field("width", "0." + std::string(fill, '7')))
    ->Name("view_from_text/mebibyte_number");
BENCHMARK_CAPTURE(view_text, deep, with_field("map", std::string(100000, '[')))
    ->Name("view_from_text/nested_100000_deep");
BENCHMARK_CAPTURE(view_text, beyond_double, with_field("width", "1e400"))->Name("view_from_text/number_beyond_double");
BENCHMARK_CAPTURE(view_text, spaces, logwide + std::string(fill, ' '))->Name("view_from_text/mebibyte_of_blanks");

}  // namespace
