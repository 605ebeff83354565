// How the page's key events become PC keyboard characters, event by event:
// the same characters as the SDL window's table.

#include "web/keyboard.h"

#include "delivered_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pd::web {
namespace {

using key_test::Delivered;
using key_test::drain;

// No characters and no break request: the expected result for keys that must leave the buffer
// empty.
const Delivered nothing{};
// Names the second member in rows such as {{}, brk}, where no character arrives but a break is
// requested.
constexpr bool brk = true;

// One bit for each key, so that rows can combine them: ctrl | alt is 2 | 4 = 6. The result of | is
// a plain unsigned, which is why KeyCase stores the modifiers as one.
enum Modifiers : unsigned { none = 0, shift = 1, ctrl = 2, alt = 4 };

struct KeyCase {
    const char* name;
    // What the layout makes of the key, in UTF-8: a character, or a name such as "Enter". It
    // decides the letter: "q" from KeyA delivers q, and with Ctrl 17, as q is the 17th letter.
    const char* key;
    // The physical key, whatever the layout. It may be empty, as in the emoji row.
    const char* code;
    unsigned modifiers;
    Delivered expected;
};

// The inner braces hold the characters in order. A key without a character of its own delivers
// two, a 0 and then a code: F1 to F10 count up from 59, so F10 is 59 + 9 = 68, while F11 and F12
// are 133 and 134. Ctrl with Alt is not treated as Ctrl: "@" and the euro sign still arrive as
// characters, but a or c with both delivers neither a control character nor a break. One whole
// character outside ASCII becomes a single '?', whatever its number of bytes; a cut-off sequence
// or two characters deliver nothing.
const KeyCase key_cases[] = {
    // Printable keys: the character the layout and Shift give.
    {"letter", "a", "KeyA", none, {{'a'}}},
    {"shifted_letter", "A", "KeyA", shift, {{'A'}}},
    {"digit", "7", "Digit7", none, {{'7'}}},
    {"shifted_digit", "!", "Digit1", shift, {{'!'}}},
    {"space", " ", "Space", none, {{' '}}},
    {"tilde", "~", "Backquote", shift, {{'~'}}},
    {"letter_on_azerty", "q", "KeyA", none, {{'q'}}},
    {"alt_letter", "x", "KeyX", alt, {{'x'}}},
    {"altgr_as_ctrl_alt", "@", "KeyQ", ctrl | alt, {{'@'}}},
    {"ctrl_digit", "1", "Digit1", ctrl, {{'1'}}},
    {"latin_letter", "\xC3\xA9", "Digit2", none, {{'?'}}},       // e acute, two bytes
    {"euro_sign", "\xE2\x82\xAC", "KeyE", ctrl | alt, {{'?'}}},  // three bytes
    {"emoji", "\xF0\x9F\x98\x80", "", none, {{'?'}}},            // four bytes
    // Keys that are one control character.
    {"enter", "Enter", "Enter", none, {{13}}},
    {"keypad_enter", "Enter", "NumpadEnter", none, {{13}}},
    {"ctrl_enter", "Enter", "Enter", ctrl, {{10}}},
    {"escape", "Escape", "Escape", none, {{27}}},
    {"backspace", "Backspace", "Backspace", none, {{8}}},
    {"ctrl_backspace", "Backspace", "Backspace", ctrl, {{127}}},
    {"tab", "Tab", "Tab", none, {{9}}},
    {"shift_tab", "Tab", "Tab", shift, {{0, 15}}},
    // Ctrl+letter by the letter the layout puts there, Ctrl+C excepted.
    {"ctrl_a", "a", "KeyA", ctrl, {{1}}},
    {"ctrl_z", "z", "KeyZ", ctrl, {{26}}},
    {"ctrl_shift_b", "B", "KeyB", ctrl | shift, {{2}}},
    {"ctrl_q_on_azerty", "q", "KeyA", ctrl, {{17}}},
    {"ctrl_alt_a", "a", "KeyA", ctrl | alt, nothing},
    // Break requests.
    {"ctrl_c", "c", "KeyC", ctrl, {{}, brk}},
    {"ctrl_shift_c", "C", "KeyC", ctrl | shift, {{}, brk}},
    {"ctrl_break", "Cancel", "Pause", ctrl, {{}, brk}},
    {"ctrl_pause_named_pause", "Pause", "Pause", ctrl, {{}, brk}},
    {"ctrl_alt_c", "c", "KeyC", ctrl | alt, nothing},
    // Function keys, alone and with Shift, Ctrl and Alt.
    {"f1", "F1", "F1", none, {{0, 59}}},
    {"f10", "F10", "F10", none, {{0, 68}}},
    {"f11", "F11", "F11", none, {{0, 133}}},
    {"f12", "F12", "F12", none, {{0, 134}}},
    {"shift_f1", "F1", "F1", shift, {{0, 84}}},
    {"ctrl_f10", "F10", "F10", ctrl, {{0, 103}}},
    {"alt_f1", "F1", "F1", alt, {{0, 104}}},
    {"alt_f12", "F12", "F12", alt, {{0, 140}}},
    // Cursor and editing keys.
    {"home", "Home", "Home", none, {{0, 71}}},
    {"up", "ArrowUp", "ArrowUp", none, {{0, 72}}},
    {"page_up", "PageUp", "PageUp", none, {{0, 73}}},
    {"left", "ArrowLeft", "ArrowLeft", none, {{0, 75}}},
    {"right", "ArrowRight", "ArrowRight", none, {{0, 77}}},
    {"end", "End", "End", none, {{0, 79}}},
    {"down", "ArrowDown", "ArrowDown", none, {{0, 80}}},
    {"page_down", "PageDown", "PageDown", none, {{0, 81}}},
    {"insert", "Insert", "Insert", none, {{0, 82}}},
    {"delete", "Delete", "Delete", none, {{0, 83}}},
    {"shift_up", "ArrowUp", "ArrowUp", shift, {{0, 72}}},
    {"ctrl_home", "Home", "Home", ctrl, {{0, 119}}},
    {"ctrl_page_up", "PageUp", "PageUp", ctrl, {{0, 132}}},
    {"alt_delete", "Delete", "Delete", alt, {{0, 163}}},
    // The keypad: cursor keys without Num Lock, digits with it.
    {"keypad_8", "ArrowUp", "Numpad8", none, {{0, 72}}},
    {"keypad_period", "Delete", "NumpadDecimal", none, {{0, 83}}},
    {"keypad_8_num_lock", "8", "Numpad8", none, {{'8'}}},
    {"keypad_5", "Clear", "Numpad5", none, nothing},
    // Modifiers, locks, Pause alone, dead keys and unnamed keys deliver nothing.
    {"left_shift", "Shift", "ShiftLeft", shift, nothing},
    {"right_ctrl", "Control", "ControlRight", ctrl, nothing},
    {"alt", "Alt", "AltLeft", alt, nothing},
    {"altgr", "AltGraph", "AltRight", none, nothing},
    {"caps_lock", "CapsLock", "CapsLock", none, nothing},
    {"pause", "Pause", "Pause", none, nothing},
    {"dead_key", "Dead", "BracketLeft", none, nothing},
    {"unidentified", "Unidentified", "", none, nothing},
    {"empty", "", "", none, nothing},
    {"two_characters", "ab", "", none, nothing},
    {"broken_utf8", "\xC3", "", none, nothing},
};

// Makes GoogleTest print the row's name instead of the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTest : public testing::TestWithParam<KeyCase> { };

TEST_P(KeyTest, DeliversWhatAPcDelivers)
{
    const KeyCase& c = GetParam();
    // A new buffer for each row, so no character or break request is left over from another key.
    KeyBuffer keys;
    // The modifier bits are taken apart into the separate flags that the event carries.
    deliver_key_down(keys,
                     {.key = c.key,
                      .code = c.code,
                      .shift = (c.modifiers & shift) != 0,
                      .ctrl = (c.modifiers & ctrl) != 0,
                      .alt = (c.modifiers & alt) != 0});
    // The comparison covers characters and break request together, so a break that also leaves a
    // character behind fails.
    EXPECT_EQ(drain(keys), c.expected);
}

// A failing row shows up under its own name, as in Web/KeyTest.DeliversWhatAPcDelivers/ctrl_c. The
// names must therefore be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Web, KeyTest, testing::ValuesIn(key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pd::web
