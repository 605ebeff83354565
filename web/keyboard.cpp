#include "web/keyboard.h"

#include <array>
#include <cstdint>

namespace pd::web {
namespace {

// The PC scan codes a function, cursor or editing key delivers after its 0,
// alone and with Shift, Ctrl or Alt held. 0 means the combination delivers
// nothing.
struct ExtendedKey {
    std::string_view key;
    std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ExtendedKey, 22> extended_keys {{
    {"F1", 59, 84, 94, 104},
    {"F2", 60, 85, 95, 105},
    {"F3", 61, 86, 96, 106},
    {"F4", 62, 87, 97, 107},
    {"F5", 63, 88, 98, 108},
    {"F6", 64, 89, 99, 109},
    {"F7", 65, 90, 100, 110},
    {"F8", 66, 91, 101, 111},
    {"F9", 67, 92, 102, 112},
    {"F10", 68, 93, 103, 113},
    {"F11", 133, 135, 137, 139},
    {"F12", 134, 136, 138, 140},
    {"Home", 71, 71, 119, 151},
    {"ArrowUp", 72, 72, 141, 152},
    {"PageUp", 73, 73, 132, 153},
    {"ArrowLeft", 75, 75, 115, 155},
    {"ArrowRight", 77, 77, 116, 157},
    {"End", 79, 79, 117, 159},
    {"ArrowDown", 80, 80, 145, 160},
    {"PageDown", 81, 81, 118, 161},
    {"Insert", 82, 82, 146, 162},
    {"Delete", 83, 83, 147, 163},
}};

// The one character `key` holds, as a code point; -1 when it holds a name
// ("Enter", "Dead", "Unidentified") or nothing.
long single_character(std::string_view key)
{
    if (key.empty())
        return -1;
    const auto lead = static_cast<unsigned char>(key[0]);
    std::size_t length = 1;
    long value = lead;
    if (lead >= 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0x80) {
        return -1;  // not the start of a character
    }
    if (key.size() != length)
        return -1;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(key[i]);
        if ((next & 0xC0) != 0x80)
            return -1;
        value = (value << 6) | (next & 0x3F);
    }
    return value;
}

bool is_letter(long c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_break(const KeyEvent& press)
{
    if (!press.ctrl)
        return false;
    if (press.code == "Pause" || press.key == "Pause" || press.key == "Cancel")
        return true;
    return !press.alt && (press.key == "c" || press.key == "C");
}

}  // namespace

void deliver_key_down(KeyBuffer& keys, const KeyEvent& press)
{
    if (is_break(press)) {
        keys.request_break();
        return;
    }

    /*------------------------------------------------------------------
    | Keys that are one control character.
    *------------------------------------------------------------------*/
    if (press.key == "Enter") {
        keys.push_char(press.ctrl ? 10 : 13);
        return;
    }
    if (press.key == "Escape") {
        keys.push_char(27);
        return;
    }
    if (press.key == "Backspace") {
        keys.push_char(press.ctrl ? 127 : 8);
        return;
    }
    if (press.key == "Tab") {
        if (press.shift)
            keys.push_extended(15);
        else
            keys.push_char(9);
        return;
    }

    /*------------------------------------------------------------------
    | Function, cursor and editing keys: 0, then the scan code.
    *------------------------------------------------------------------*/
    for (const ExtendedKey& key : extended_keys) {
        if (key.key != press.key)
            continue;
        const std::uint8_t code = press.alt ? key.alt : press.ctrl ? key.ctrl : press.shift ? key.shift : key.plain;
        if (code != 0)
            keys.push_extended(code);
        return;
    }

    /*------------------------------------------------------------------
    | Printable keys. Ctrl+letter is a control character (nothing with
    | Alt as well); every other printable key is its character, which is
    | how the characters of AltGr (Ctrl+Alt on some systems) arrive.
    *------------------------------------------------------------------*/
    const long c = single_character(press.key);
    if (c < 0x20 || c == 0x7F)
        return;
    if (press.ctrl && is_letter(c)) {
        if (!press.alt)
            keys.push_char(static_cast<std::uint8_t>(c & 0x1F));
        return;
    }
    keys.push_char(c < 0x80 ? static_cast<std::uint8_t>(c) : '?');  // '?': not in the PC's character set here
}

}  // namespace pd::web
