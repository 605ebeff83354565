#pragma once

#include <optional>
#include <string>
#include <utility>

namespace pd {

// What a library function gives where its input can be wrong: a value, or
// one line that says why there is none, ready for a message ("TOOL: LINE").
// This is the middle one of the three ways the project reports a failure:
// inside the arithmetic an operation's outcome carries its overflow flag;
// above it, functions that check what they are given return Checked; and
// only input and output (files, folders, the display) throw, once caught in
// each program's main.
template <class T>
struct Checked {
    std::optional<T> value;
    std::string error;

    bool ok() const { return value.has_value(); }
    static Checked failure(std::string line) { return {std::nullopt, std::move(line)}; }
};

// The same for a check or an action that has no value: done, or why not.
template <>
struct Checked<void> {
    bool done = true;
    std::string error;

    bool ok() const { return done; }
    static Checked failure(std::string line) { return {false, std::move(line)}; }
};

}  // namespace pd
