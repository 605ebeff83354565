// libFuzzer target: the text of a view file. A text refused gets one plain
// line; a view read is one that can be drawn, and it is read back the same
// from the view file written of it.

#include "one_plain_line.h"
#include "views/view.h"
#include "views/view_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const pd::Checked<pd::View> view = pd::view_from_text(text, "fuzz.json");
    if (!view.ok()) {
        pd::fuzz::require_one_plain_line("a view file's refusal", view.error);
        return 0;
    }
    if (!pd::validate_view(*view.value).ok())
        pd::fuzz::finding("a view read from a file cannot be drawn");
    const std::string written = pd::view_to_json(*view.value).dump();
    const pd::Checked<pd::View> again = pd::view_from_text(written, "again.json");
    if (!again.ok() || !pd::same_view(*again.value, *view.value))
        pd::fuzz::finding("the view file written of a view does not read back as that view");
    return 0;
}
