/*
 * Translates SDL key presses and typed text into the characters, extended keys and break requests
 * of a KeyBuffer. A press is tested against break requests, control characters, Ctrl with a
 * letter, and finally the table of extended keys; the first match wins. A press that matches none
 * of them leaves the buffer untouched, and any character it types comes through deliver_text
 * instead.
 */
#include "platform/sdl/keyboard.h"

#include <SDL.h>

#include <array>

#include "platform/extended_keys.h"

namespace pd::detail {
namespace {

// SDL's scan codes of the function, cursor and editing keys.
struct ScancodeKey {
    SDL_Scancode scancode;
    ExtendedKey extended;
};

// The size has to match the list: a spare element would be zero, which is SDL_SCANCODE_UNKNOWN,
// and would match unidentified keys.
constexpr std::array<ScancodeKey, 22> extended_keys{{
    {SDL_SCANCODE_F1, ExtendedKey::f1},          {SDL_SCANCODE_F2, ExtendedKey::f2},
    {SDL_SCANCODE_F3, ExtendedKey::f3},          {SDL_SCANCODE_F4, ExtendedKey::f4},
    {SDL_SCANCODE_F5, ExtendedKey::f5},          {SDL_SCANCODE_F6, ExtendedKey::f6},
    {SDL_SCANCODE_F7, ExtendedKey::f7},          {SDL_SCANCODE_F8, ExtendedKey::f8},
    {SDL_SCANCODE_F9, ExtendedKey::f9},          {SDL_SCANCODE_F10, ExtendedKey::f10},
    {SDL_SCANCODE_F11, ExtendedKey::f11},        {SDL_SCANCODE_F12, ExtendedKey::f12},
    {SDL_SCANCODE_HOME, ExtendedKey::home},      {SDL_SCANCODE_UP, ExtendedKey::up},
    {SDL_SCANCODE_PAGEUP, ExtendedKey::page_up}, {SDL_SCANCODE_LEFT, ExtendedKey::left},
    {SDL_SCANCODE_RIGHT, ExtendedKey::right},    {SDL_SCANCODE_END, ExtendedKey::end},
    {SDL_SCANCODE_DOWN, ExtendedKey::down},      {SDL_SCANCODE_PAGEDOWN, ExtendedKey::page_down},
    {SDL_SCANCODE_INSERT, ExtendedKey::insert},  {SDL_SCANCODE_DELETE, ExtendedKey::del},
}};

// With Num Lock off the keypad is a second set of cursor and editing keys.
constexpr SDL_Scancode keypad_as_cursor(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_KP_7:
        return SDL_SCANCODE_HOME;
    case SDL_SCANCODE_KP_8:
        return SDL_SCANCODE_UP;
    case SDL_SCANCODE_KP_9:
        return SDL_SCANCODE_PAGEUP;
    case SDL_SCANCODE_KP_4:
        return SDL_SCANCODE_LEFT;
    case SDL_SCANCODE_KP_6:
        return SDL_SCANCODE_RIGHT;
    case SDL_SCANCODE_KP_1:
        return SDL_SCANCODE_END;
    case SDL_SCANCODE_KP_2:
        return SDL_SCANCODE_DOWN;
    case SDL_SCANCODE_KP_3:
        return SDL_SCANCODE_PAGEDOWN;
    case SDL_SCANCODE_KP_0:
        return SDL_SCANCODE_INSERT;
    case SDL_SCANCODE_KP_PERIOD:
        return SDL_SCANCODE_DELETE;
    // Keypad 5 ends up here too; it has no entry in extended_keys, so it delivers nothing from
    // deliver_key_down.
    default:
        return scancode;
    }
}

}  // namespace

void deliver_key_down(KeyBuffer& keys, KeyDown press)
{
    // Each KMOD mask covers the left and the right key, so one common bit is enough.
    const bool shift = (press.modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (press.modifiers & KMOD_CTRL) != 0;
    const bool alt = (press.modifiers & KMOD_ALT) != 0;
    auto scancode = static_cast<SDL_Scancode>(press.scancode);

    /*------------------------------------------------------------------
    | Break requests.
    *------------------------------------------------------------------*/
    if (ctrl && (scancode == SDL_SCANCODE_PAUSE || (!alt && press.keycode == SDLK_c))) {
        // This has to come before the Ctrl and letter step, which would turn Ctrl+C into character
        // 3. Pause counts with or without Alt, C only without it.
        keys.request_break();
        return;
    }

    /*------------------------------------------------------------------
    | Keys that are one control character.
    *------------------------------------------------------------------*/
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        // Enter on the main keys and on the keypad gives 13, or 10 with Ctrl.
        keys.push_char(ctrl ? 10 : 13);
        return;
    case SDL_SCANCODE_ESCAPE:
        keys.push_char(27);
        return;
    case SDL_SCANCODE_BACKSPACE:
        keys.push_char(ctrl ? 127 : 8);
        return;
    case SDL_SCANCODE_TAB:
        // Shift+Tab has no character of its own, so it goes out as an extended key with scan code
        // 15.
        if (shift)
            keys.push_extended(15);
        else
            keys.push_char(9);
        return;
    default:
        break;
    }
    // SDL key codes for letters are lower case even with Shift held, so one range is enough.
    // Ctrl+A gives 1 and Ctrl+Z gives 26. With Alt also held, the press falls through to the
    // table.
    if (ctrl && !alt && press.keycode >= SDLK_a && press.keycode <= SDLK_z) {
        keys.push_char(static_cast<std::uint8_t>(press.keycode - SDLK_a + 1));
        return;
    }

    /*------------------------------------------------------------------
    | Function, cursor and editing keys: 0, then the scan code.
    *------------------------------------------------------------------*/
    if ((press.modifiers & KMOD_NUM) == 0)
        scancode = keypad_as_cursor(scancode);
    // With Num Lock on, keypad digits kept their own scan codes and match nothing here, so they
    // count only as text.
    for (const ScancodeKey& key : extended_keys) {
        if (key.scancode != scancode)
            continue;
        push_extended_key(keys, key.extended, shift, ctrl, alt);
        return;
    }
    // Everything else either writes text, which deliver_text handles, or is
    // a key a PC keeps to itself (modifiers, locks, Print Screen, Pause).
}

// Yields at most one key per character: the two bytes C3 A9 become a single '?', from the first
// byte. Control codes below 0x20 and 0x7F are dropped, as deliver_key_down already delivers Enter,
// Tab and the like.
void deliver_text(KeyBuffer& keys, std::string_view utf8)
{
    for (const char byte : utf8) {
        // Plain char may be signed, and bytes from 0x80 up would then be negative and fail the
        // comparisons below.
        const auto b = static_cast<unsigned char>(byte);
        if (b >= 0x80 && b < 0xC0)
            continue;  // continuation byte of a character already delivered
        if (b >= 0x80)
            keys.push_char('?');  // no equivalent in the PC's character set here
        else if (b >= 0x20 && b != 0x7F)
            keys.push_char(b);
    }
}

}  // namespace pd::detail
