// libFuzzer target: the text of --param or --start ("A:B"), split as
// sweep-render splits it and made into a small region of either map, as the
// params and as the starts. Every refusal is one plain line; every region
// made is a view that can be drawn.

#include "one_plain_line.h"
#include "views/region_text.h"
#include "views/view.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void check(const pd::RegionText& region)
{
    const pd::Checked<pd::View> view = pd::region_view(region, {32, 24});
    if (!view.ok())
        pd::fuzz::require_one_plain_line("a region's refusal", view.error);
    else if (!pd::validate_view(*view.value).ok())
        pd::fuzz::finding("a region made into a view cannot be drawn");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto range = pd::split_range_text(text);
    if (!range)
        return 0;
    const std::string low(range->first), high(range->second);
    if (low.size() + 1 + high.size() != text.size() || text[low.size()] != ':')
        pd::fuzz::finding("split_range_text lost or moved bytes");
    for (const pd::MapKind map : {pd::MapKind::logistic, pd::MapKind::quadratic}) {
        pd::RegionText region{map, low, high, "0", "1", 8, 14};
        check(region);
        region = {map, "-1", "2", low, high, 8, std::nullopt};
        check(region);
    }
    return 0;
}
