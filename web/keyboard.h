#pragma once

#include <string_view>

#include "platform/key_buffer.h"

// How a browser's key events become the characters of a PC keyboard buffer.
//
// One keydown event is one key press (a held key repeats as further
// keydowns). The event's `key` is what the key means with the layout and the
// modifiers applied: a printable character, or a name such as "Enter",
// "ArrowUp" or "F1". The keypad's keys arrive as digits with Num Lock on and
// as cursor key names with it off, so `key` alone tells them apart; `code`,
// the key's position, is needed only for the Pause key, whose `key` turns into
// "Cancel" when Ctrl is held.
//
// The characters are the same as in the SDL window's table: the two backends
// answer one key alike.
namespace pd::web {

struct KeyEvent {
    std::string_view key;   // KeyboardEvent.key
    std::string_view code;  // KeyboardEvent.code
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// Delivers what a PC would put in its keyboard buffer for this press. Ctrl+C
// and Ctrl+Break request a break; modifier and lock keys alone, dead keys and
// keys the page cannot name deliver nothing.
void deliver_key_down(KeyBuffer& keys, const KeyEvent& press);

}  // namespace pd::web
