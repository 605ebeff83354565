#pragma once

#include <cstdint>
#include <string_view>

#include "platform/key_buffer.h"

// How SDL's key events become the characters of a PC keyboard buffer.
//
// Printable characters arrive as text (SDL_TEXTINPUT), so the keyboard layout,
// Shift, Caps Lock and dead keys are applied by the windowing system; one text
// event is one key press, and key repeat sends the text again. Everything that
// has no text comes from the key-down event: Enter, Esc, Backspace, Tab,
// Ctrl+letter, the function, cursor and editing keys, and the break requests.
//
// The values are SDL's, passed as plain integers so that this header needs no
// SDL header.
namespace pd::detail {

struct KeyDown {
    int scancode;             // SDL_Scancode: the key's position
    std::int32_t keycode;     // SDL_Keycode: the key's meaning in the current layout
    std::uint16_t modifiers;  // SDL_Keymod
};

// Delivers what a PC would put in its keyboard buffer for this press, except
// printable characters (see deliver_text). Ctrl+C and Ctrl+Break request a
// break; modifier keys alone deliver nothing.
void deliver_key_down(KeyBuffer& keys, KeyDown press);

// Delivers the characters of one text event (UTF-8): ASCII as itself, any
// other character as '?', so that every key that writes something is a key.
void deliver_text(KeyBuffer& keys, std::string_view utf8);

}  // namespace pd::detail
