// libFuzzer target: the text of --size ("WxH"), held against the rule
// written out again: 1 to 6 decimal digits, an x, 1 to 6 decimal digits,
// nothing else; the sides are the numbers written.

#include "one_plain_line.h"
#include "views/region_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

std::optional<long> digits(std::string_view text)
{
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto size_text = pd::read_size_text(text);
    const auto x = text.find('x');
    std::optional<long> width, height;
    if (x != std::string_view::npos) {
        width = digits(text.substr(0, x));
        height = digits(text.substr(x + 1));
    }
    const bool follows_the_rule = width && height;
    if (size_text.has_value() != follows_the_rule)
        pd::fuzz::finding(follows_the_rule ? "read_size_text refuses a size written by the rule"
                                           : "read_size_text takes a text outside the rule");
    if (size_text && (size_text->first != *width || size_text->second != *height))
        pd::fuzz::finding("read_size_text reads other sides than written");
    return 0;
}
