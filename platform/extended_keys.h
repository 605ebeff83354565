#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/key_buffer.h"

namespace pd {

// The function, cursor and editing keys of a PC keyboard: each delivers a 0
// and then a scan code that depends on the modifier held. Every backend names
// its keys its own way and answers them with this one table.
enum class ExtendedKey : std::uint8_t {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    home,
    up,
    page_up,
    left,
    right,
    end,
    down,
    page_down,
    insert,
    del,
};

namespace detail {

// The scan codes alone and with Shift, Ctrl or Alt held, in ExtendedKey's
// order. 0 means the combination delivers nothing.
struct ExtendedScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

inline constexpr std::array<ExtendedScanCodes, 22> extended_scan_codes{{
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {71, 71, 119, 151},    // Home
    {72, 72, 141, 152},    // Up
    {73, 73, 132, 153},    // Page Up
    {75, 75, 115, 155},    // Left
    {77, 77, 116, 157},    // Right
    {79, 79, 117, 159},    // End
    {80, 80, 145, 160},    // Down
    {81, 81, 118, 161},    // Page Down
    {82, 82, 146, 162},    // Insert
    {83, 83, 147, 163},    // Delete
}};

static_assert(static_cast<std::size_t>(ExtendedKey::del) + 1 == extended_scan_codes.size());

}  // namespace detail

// Delivers key's 0 and scan code for the modifiers held; Alt goes before
// Ctrl, Ctrl before Shift.
inline void push_extended_key(KeyBuffer& keys, ExtendedKey key, bool shift, bool ctrl, bool alt)
{
    const detail::ExtendedScanCodes& codes = detail::extended_scan_codes[static_cast<std::size_t>(key)];
    const std::uint8_t code = alt ? codes.alt : ctrl ? codes.ctrl : shift ? codes.shift : codes.plain;
    if (code != 0)
        keys.push_extended(code);
}

}  // namespace pd
