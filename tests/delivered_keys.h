#pragma once

// What a keyboard buffer hands out after some events, for the tests of the
// window's and the page's keyboards: the characters a program would read and
// whether a break is pending.

#include <ostream>
#include <vector>

namespace pd::key_test {

struct Delivered {
    std::vector<int> characters;
    bool break_requested = false;
    friend bool operator==(const Delivered&, const Delivered&) = default;
};

inline void PrintTo(const Delivered& d, std::ostream* os)
{
    *os << "{";
    for (const int c : d.characters)
        *os << " " << c;
    *os << (d.break_requested ? " break }" : " }");
}

// Takes every waiting character, as a program reading keys would, unless a
// break is pending (which a program sees first).
template <class KeyBuffer>
Delivered drain(KeyBuffer& keys)
{
    Delivered d;
    d.break_requested = keys.break_requested();
    while (!keys.break_requested() && keys.key_waiting())
        d.characters.push_back(keys.take());
    return d;
}

}  // namespace pd::key_test
