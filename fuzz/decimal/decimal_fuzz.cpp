// libFuzzer target: parse_real48 on any bytes. A text it refuses gets one
// plain line; a value it reads is the value it reads again from the
// shortest decimal writing that names it exactly (its 17-digit reading).

#include "one_plain_line.h"
#include "real48/parse.h"
#include "real48/real48.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const pd::ParsedReal48 parsed = pd::parse_real48(text);
    if (!parsed.ok()) {
        pd::fuzz::require_one_plain_line("parse_real48's refusal", parsed.error);
        return 0;
    }
    const pd::ParsedReal48 again = pd::parse_real48(pd::to_decimal_string(parsed.value));
    if (!again.ok() || again.value.words() != parsed.value.words())
        pd::fuzz::finding("parse_real48 does not read back its value's own decimal writing");
    return 0;
}
