#include "web/keyboard.h"

#include <array>
#include <cstdint>

#include "platform/extended_keys.h"

namespace pd::web {
namespace {

// The page's names of the function, cursor and editing keys.
struct NamedKey {
    std::string_view key;
    ExtendedKey extended;
};

constexpr std::array<NamedKey, 22> extended_keys{{
    {"F1", ExtendedKey::f1},
    {"F2", ExtendedKey::f2},
    {"F3", ExtendedKey::f3},
    {"F4", ExtendedKey::f4},
    {"F5", ExtendedKey::f5},
    {"F6", ExtendedKey::f6},
    {"F7", ExtendedKey::f7},
    {"F8", ExtendedKey::f8},
    {"F9", ExtendedKey::f9},
    {"F10", ExtendedKey::f10},
    {"F11", ExtendedKey::f11},
    {"F12", ExtendedKey::f12},
    {"Home", ExtendedKey::home},
    {"ArrowUp", ExtendedKey::up},
    {"PageUp", ExtendedKey::page_up},
    {"ArrowLeft", ExtendedKey::left},
    {"ArrowRight", ExtendedKey::right},
    {"End", ExtendedKey::end},
    {"ArrowDown", ExtendedKey::down},
    {"PageDown", ExtendedKey::page_down},
    {"Insert", ExtendedKey::insert},
    {"Delete", ExtendedKey::del},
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

bool is_letter(long c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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
    for (const NamedKey& key : extended_keys) {
        if (key.key != press.key)
            continue;
        push_extended_key(keys, key.extended, press.shift, press.ctrl, press.alt);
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
