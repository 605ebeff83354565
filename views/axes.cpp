/*
 * Finds round tick positions for a view's two axes. param_ticks and start_ticks hand their range,
 * pixel count and coordinate mapping to ticks, which picks the step in double. Each tick's label
 * is then built from integers as exact decimal text, and that text, read back as Real48, decides
 * the pixel, so rounding in the step's arithmetic cannot shift a tick away from its label.
 */
#include "views/axes.h"

#include "real48/parse.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>

namespace pd {
namespace {

// The exact decimal text of n * 10^e, without trailing zeros after a point
// (built by appending: an insert in place trips a false overlap warning of
// g++ 12).
std::string decimal(std::int64_t n, int e)
{
    const bool negative = n < 0;
    // Negating as unsigned keeps even the smallest 64-bit value defined.
    const std::string digits
        = std::to_string(negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
    std::string text = negative && digits != "0" ? "-" : "";
    if (e >= 0) {
        text += digits;
        if (digits != "0")
            text.append(static_cast<std::size_t>(e), '0');
        return text;
    }
    const auto places = static_cast<std::size_t>(-e);
    // Zeros in front guarantee a digit before the point: n = -4, e = -3 pads "4" to "0004", which
    // splits into "0" and "004" and gives "-0.004".
    const std::string padded = digits.size() <= places ? std::string(places - digits.size() + 1, '0') + digits : digits;
    std::string whole = padded.substr(0, padded.size() - places);
    std::string fraction = padded.substr(padded.size() - places);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    text += whole;
    if (!fraction.empty())
        text += "." + fraction;
    return text;
}

// Approximately, to choose the step; the ticks' places are exact.
double approximately(Real48 x) { return std::stod(to_decimal_string(x)); }

using Mapping = std::function<std::optional<std::int16_t>(Real48)>;

std::vector<Tick> ticks(Real48 low, Real48 high, int pixels, int spacing, int cell, const Mapping& map)
{
    const double lo = approximately(low);
    const double hi = approximately(high);
    const double range = hi - lo;
    // Written as a negation so that a NaN range is turned away along with an empty or reversed
    // one.
    if (!(range > 0) || pixels <= 0)
        return {};
    // Steps are tried in ascending order, so the first to pass is the smallest. With a range of 1
    // over 500 pixels and a spacing of 60, 0.1 puts ticks 50 pixels apart and fails, while 0.2
    // gives 100 and passes.
    for (int e = -45; e <= 40; ++e) {
        for (const int m : {1, 2, 5}) {
            const double step = m * std::pow(10.0, e);
            const double apart = step / range * pixels;
            if (apart < spacing)
                continue;
            // One multiple more each way: a bound's nearest Real48 can lie
            // beside its decimal, whose tick still falls on the diagram.
            const double first = std::floor(lo / step);
            const double last = std::ceil(hi / step);
            // Below this bound the multiples are exact in a double, and n * m fits easily in 64
            // bits.
            if (std::fabs(first) > 1e15 || std::fabs(last) > 1e15)
                continue;  // too fine a step for these values
            std::vector<std::string> labels;
            std::size_t longest = 0;
            for (auto n = static_cast<std::int64_t>(first); n <= static_cast<std::int64_t>(last); ++n) {
                labels.push_back(decimal(n * m, e));
                longest = std::max(longest, labels.back().size());
            }
            // The longest label plus one blank character must fit between ticks: 4 characters at 8
            // pixels need 40. Otherwise the next larger step is tried.
            if (cell > 0 && apart < static_cast<double>((longest + 1) * static_cast<std::size_t>(cell)))
                continue;
            std::vector<Tick> out;
            for (const std::string& label : labels) {
                const ParsedReal48 value = parse_real48(label);
                if (!value.ok())
                    continue;
                const std::optional<std::int16_t> pixel = map(value.value);
                // Drops the extra multiples that fall outside the diagram.
                if (pixel && *pixel >= 0 && *pixel < pixels)
                    out.push_back({*pixel, label});
            }
            return out;
        }
    }
    return {};
}

}  // namespace

std::vector<Tick> param_ticks(const View& view, int spacing, int cell)
{
    const SweepVariant& v = view.variant;
    return ticks(v.param_first, v.param_end, view.width, spacing, cell,
                 [&v](Real48 x) { return map_coordinate(x, v.column_origin, v.column_scale, nullptr); });
}

std::vector<Tick> start_ticks(const View& view, int spacing)
{
    const SweepVariant& v = view.variant;
    // A cell of 0 switches off the label width test, as these ticks follow one another down the
    // rows.
    return ticks(v.start_first, v.start_end, view.height, spacing, 0,
                 [&view, &v](Real48 x) { return map_coordinate(x, v.row_origin, v.row_scale, &view.row_base); });
}

}  // namespace pd
