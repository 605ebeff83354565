#pragma once

// Runs the real operations of real48/ on raw operand bytes and holds each
// result against the model in reference.h. Shared by the property tests and
// the fuzzer; every check returns an empty string when the operation agrees
// and otherwise a line that names the operands and both results in words.

#include "reference.h"

#include "real48/real48.h"
#include "real48/run_time_error.h"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace pd::differential {

using reference::Bytes;
using reference::Outcome;

enum class Operation { add, subtract, multiply, divide, compare, round_to_int32 };
inline constexpr int operation_count = 6;

inline const char* name_of(Operation op)
{
    switch (op) {
    case Operation::add:
        return "add";
    case Operation::subtract:
        return "subtract";
    case Operation::multiply:
        return "multiply";
    case Operation::divide:
        return "divide";
    case Operation::compare:
        return "compare";
    case Operation::round_to_int32:
        return "round_to_int32";
    }
    return "?";
}

// What the throwing handler below throws.
struct RunTimeErrorRaised {
    int code;
    std::string console_line;
};

// While alive, every run-time error becomes a RunTimeErrorRaised exception,
// so a test can watch errors without leaving the process.
class ThrowOnRunTimeError {
public:
    ThrowOnRunTimeError() : m_scope({&raise, nullptr}) { }

private:
    static void raise(void*, int code, std::string_view console_line)
    {
        throw RunTimeErrorRaised{code, std::string(console_line)};
    }
    ScopedRunTimeErrorHandler m_scope;
};

inline std::string words(const Bytes& b) { return to_words_string(Real48::from_bytes(b)); }

inline std::string describe(const Outcome& o)
{
    return o.error != 0 ? "error " + std::to_string(o.error) : words(o.value);
}

inline std::string describe(std::weak_ordering o) { return o < 0 ? "less" : o > 0 ? "greater" : "equal"; }

template <typename Operation>
Outcome run(Operation operation)
{
    try {
        return reference::result(operation().bytes());
    } catch (const RunTimeErrorRaised& e) {
        return reference::failure(e.code);
    }
}

inline std::string call_text(const char* op, const Bytes& x, const Bytes& y)
{
    return std::string(op) + "(" + words(x) + ", " + words(y) + ")";
}

// add of equal signs is the exact sum rounded; of different signs it is the
// nearest value or one unit larger in magnitude. Either way it is what the
// steps of the addition give.
inline std::string check_sum(const char* op, const Bytes& x, const Bytes& y, const Outcome& actual,
                             const Bytes& x_as_added, const Bytes& y_as_added)
{
    const Outcome steps = reference::add_steps(x_as_added, y_as_added);
    if (actual != steps)
        return call_text(op, x, y) + " = " + describe(actual) + ", the steps give " + describe(steps);
    const Outcome nearest = reference::add_nearest(x_as_added, y_as_added);
    if (actual == nearest)
        return {};
    const bool same_sign = ((x_as_added[5] ^ y_as_added[5]) & 0x80) == 0;
    const bool passed_through = x_as_added[0] == 0 || y_as_added[0] == 0;
    if (!same_sign && !passed_through && nearest.value[0] != 0
        && actual == reference::next_larger_magnitude(nearest.value))
        return {};
    return call_text(op, x, y) + " = " + describe(actual) + ", exact sum rounds to " + describe(nearest)
        + (same_sign ? "" : " (one unit larger is allowed)");
}

inline std::string check_add(const Bytes& x, const Bytes& y)
{
    const Outcome actual = run([&] { return add(Real48::from_bytes(x), Real48::from_bytes(y)); });
    return check_sum("add", x, y, actual, x, y);
}

// x - y must be x + y with y's sign bit inverted, also for y of exponent 0.
inline std::string check_subtract(const Bytes& x, const Bytes& y)
{
    const Outcome actual = run([&] { return subtract(Real48::from_bytes(x), Real48::from_bytes(y)); });
    return check_sum("subtract", x, y, actual, x, reference::with_sign_inverted(y));
}

inline std::string check_exact(const char* op, const Bytes& x, const Bytes& y, const Outcome& actual,
                               const Outcome& expected)
{
    if (actual == expected)
        return {};
    return call_text(op, x, y) + " = " + describe(actual) + ", exact result rounds to " + describe(expected);
}

inline std::string check_multiply(const Bytes& x, const Bytes& y)
{
    const Outcome actual = run([&] { return multiply(Real48::from_bytes(x), Real48::from_bytes(y)); });
    return check_exact("multiply", x, y, actual, reference::multiply(x, y));
}

inline std::string check_divide(const Bytes& x, const Bytes& y)
{
    const Outcome actual = run([&] { return divide(Real48::from_bytes(x), Real48::from_bytes(y)); });
    return check_exact("divide", x, y, actual, reference::divide(x, y));
}

// Numeric order when both operands are canonical, the byte rules otherwise;
// and the order must be antisymmetric.
inline std::string check_compare(const Bytes& x, const Bytes& y)
{
    const std::weak_ordering actual = compare(Real48::from_bytes(x), Real48::from_bytes(y));
    const std::weak_ordering swapped = compare(Real48::from_bytes(y), Real48::from_bytes(x));
    const bool canonical = reference::is_canonical(x) && reference::is_canonical(y);
    const std::weak_ordering expected = canonical ? reference::compare_numbers(x, y) : reference::compare_bytes(x, y);
    if (actual == expected && swapped == 0 <=> expected)
        return {};
    return call_text("compare", x, y) + " = " + describe(actual) + " (swapped " + describe(swapped) + "), "
        + (canonical ? "numeric order gives " : "byte rules give ") + describe(expected);
}

inline std::string check_round_to_int32(const Bytes& x)
{
    reference::IntegerOutcome actual;
    try {
        actual = {0, round_to_int32(Real48::from_bytes(x))};
    } catch (const RunTimeErrorRaised& e) {
        actual = {e.code, 0};
    }
    const reference::IntegerOutcome expected = reference::round_to_int32(x);
    if (actual == expected)
        return {};
    auto text = [](const reference::IntegerOutcome& o) {
        return o.error != 0 ? "error " + std::to_string(o.error) : std::to_string(o.value);
    };
    return "round_to_int32(" + words(x) + ") = " + text(actual) + ", nearest integer gives " + text(expected);
}

// y is ignored by round_to_int32.
inline std::string check(Operation op, const Bytes& x, const Bytes& y)
{
    switch (op) {
    case Operation::add:
        return check_add(x, y);
    case Operation::subtract:
        return check_subtract(x, y);
    case Operation::multiply:
        return check_multiply(x, y);
    case Operation::divide:
        return check_divide(x, y);
    case Operation::compare:
        return check_compare(x, y);
    case Operation::round_to_int32:
        return check_round_to_int32(x);
    }
    return "unknown operation";
}

}  // namespace pd::differential
