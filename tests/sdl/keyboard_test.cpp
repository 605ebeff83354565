// How SDL key events become PC keyboard characters, event by event.

#include "platform/sdl/keyboard.h"

#include "delivered_keys.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace pd::detail {
namespace {

using key_test::Delivered;
using key_test::drain;

// An empty result: no characters and no break request. It is the expected value for keys that put
// nothing in the buffer themselves, such as printable keys, whose characters come by the text path
// tested further down.
constexpr Delivered nothing{};
// Names the second member of Delivered in the tables, so {{}, brk} reads as no characters but a
// break request.
constexpr bool brk = true;

// One key press and all it should leave in the buffer.
struct KeyDownCase {
    const char* name;
    // The key's place on the keyboard, whatever the layout. It can differ from the keycode:
    // ctrl_q_on_azerty pairs SDL_SCANCODE_A with SDLK_q and expects 17, q being the 17th letter,
    // so the keycode must decide Ctrl+letter.
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    // KMOD_ bits or'ed together. Left and right keys have separate bits, so the rows use both
    // sides to show that either one counts.
    std::uint16_t modifiers;
    // Keys without a character of their own give two entries, a 0 and then a key code: {0, 72} is
    // the up arrow.
    Delivered expected;
};

// Function key codes are not one run: F1 to F10 go from 59 to 59 + 9 = 68, but F11 is 133, not 69.
// With Alt, F1 is 104 and F12 is 140, not 115. The rows therefore cover both sides of the gap.
const KeyDownCase key_down_cases[] = {
    // Keys that are one control character.
    {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, {{13}}},
    {"keypad_enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, {{13}}},
    {"ctrl_enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, {{10}}},
    {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, {{27}}},
    {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, {{8}}},
    {"ctrl_backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_RCTRL, {{127}}},
    {"tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, {{9}}},
    {"shift_tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, {{0, 15}}},
    // Ctrl+letter by the letter the layout puts there (q where a French
    // keyboard has it), Ctrl+C excepted.
    {"ctrl_a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, {{1}}},
    {"ctrl_z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, {{26}}},
    {"ctrl_shift_b", SDL_SCANCODE_B, SDLK_b, KMOD_LCTRL | KMOD_LSHIFT, {{2}}},
    {"ctrl_q_on_azerty", SDL_SCANCODE_A, SDLK_q, KMOD_LCTRL, {{17}}},
    {"ctrl_alt_a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL | KMOD_LALT, nothing},
    // Break requests.
    {"ctrl_c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, {{}, brk}},
    {"right_ctrl_c", SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL, {{}, brk}},
    {"ctrl_break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, {{}, brk}},
    {"ctrl_alt_c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LALT, nothing},
    // Function keys, alone and with Shift, Ctrl and Alt.
    {"f1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, {{0, 59}}},
    {"f10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, {{0, 68}}},
    {"f11", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, {{0, 133}}},
    {"f12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, {{0, 134}}},
    {"shift_f1", SDL_SCANCODE_F1, SDLK_F1, KMOD_RSHIFT, {{0, 84}}},
    {"ctrl_f10", SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL, {{0, 103}}},
    {"alt_f1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, {{0, 104}}},
    {"alt_f12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT, {{0, 140}}},
    // Cursor and editing keys.
    {"home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, {{0, 71}}},
    {"up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, {{0, 72}}},
    {"page_up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, {{0, 73}}},
    {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, {{0, 75}}},
    {"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, {{0, 77}}},
    {"end", SDL_SCANCODE_END, SDLK_END, KMOD_NONE, {{0, 79}}},
    {"down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, {{0, 80}}},
    {"page_down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, {{0, 81}}},
    {"insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, {{0, 82}}},
    {"delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, {{0, 83}}},
    {"shift_up", SDL_SCANCODE_UP, SDLK_UP, KMOD_LSHIFT, {{0, 72}}},
    {"ctrl_home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL, {{0, 119}}},
    {"ctrl_page_up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_LCTRL, {{0, 132}}},
    {"alt_delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_LALT, {{0, 163}}},
    // The keypad: cursor keys without Num Lock, digits (as text) with it.
    {"keypad_8", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, {{0, 72}}},
    {"keypad_period", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, {{0, 83}}},
    {"keypad_8_num_lock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, nothing},
    {"keypad_5", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, nothing},
    // Printable keys come as text; modifiers, locks and Pause alone deliver nothing.
    {"letter", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, nothing},
    {"shifted_digit", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, nothing},
    {"left_shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, nothing},
    {"right_ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, nothing},
    {"alt", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, nothing},
    {"caps_lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_CAPS, nothing},
    {"pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, nothing},
};

class KeyDownTest : public testing::TestWithParam<KeyDownCase> { };

TEST_P(KeyDownTest, DeliversWhatAPcDelivers)
{
    const KeyDownCase& c = GetParam();
    // A new buffer for each row, so no character or break request carries over from another case.
    KeyBuffer keys;
    deliver_key_down(keys, {.scancode = c.scancode, .keycode = c.keycode, .modifiers = c.modifiers});
    // Compares characters and break request together, so a surplus character fails the row as a
    // missing one does.
    EXPECT_EQ(drain(keys), c.expected);
}

// The row's name becomes the end of the test's name, so names must be unique within the table and
// use only letters, digits and underscores; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(Sdl, KeyDownTest, testing::ValuesIn(key_down_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    const char* utf8;
    Delivered expected;
};

// A \x escape takes in every hex digit that follows it. "x\xC3\xA9y" works because y is not one; a
// letter from a to f there would need a split literal. That row has four bytes but three
// characters, hence three results. Character 127 is dropped here, while Ctrl+Backspace delivers it
// as a key press.
const TextCase text_cases[] = {
    {"lower", "a", {{'a'}}},
    {"upper", "A", {{'A'}}},
    {"space", " ", {{' '}}},
    {"tilde", "~", {{'~'}}},
    {"two_characters", "ab", {{'a', 'b'}}},
    {"latin_letter", "\xC3\xA9", {{'?'}}},   // e acute: one character, two bytes
    {"euro_sign", "\xE2\x82\xAC", {{'?'}}},  // three bytes
    {"emoji", "\xF0\x9F\x98\x80", {{'?'}}},  // four bytes
    {"mixed", "x\xC3\xA9y", {{'x', '?', 'y'}}},
    {"control_character", "\x7F", nothing},
    {"empty", "", nothing},
};

class TextTest : public testing::TestWithParam<TextCase> { };

TEST_P(TextTest, DeliversOneCharacterPerCharacter)
{
    const TextCase& c = GetParam();
    KeyBuffer keys;
    deliver_text(keys, c.utf8);
    EXPECT_EQ(drain(keys), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sdl, TextTest, testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pd::detail
