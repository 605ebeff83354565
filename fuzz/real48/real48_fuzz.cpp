// libFuzzer target: every Real48 operation on raw operand bytes, held
// against the exact model that the property tests use.
//
// Input: one byte choosing the operation, then six bytes of x and six of y
// in memory order (missing bytes count as 0; round_to_int32 ignores y).

#include "differential.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const pd::differential::ThrowOnRunTimeError throw_on_error;

    std::uint8_t input[13] = {};
    for (std::size_t i = 0; i < size && i < sizeof input; ++i)
        input[i] = data[i];
    const auto op = static_cast<pd::differential::Operation>(input[0] % pd::differential::operation_count);
    pd::reference::Bytes x;
    pd::reference::Bytes y;
    for (std::size_t i = 0; i < 6; ++i) {
        x[i] = input[1 + i];
        y[i] = input[7 + i];
    }
    const std::string problem = pd::differential::check(op, x, y);
    if (!problem.empty()) {
        std::fprintf(stderr, "mismatch: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
