#include "platform/sdl/keyboard.h"

#include <SDL.h>

#include <array>

namespace pd::detail {
namespace {

// The PC scan codes a function, cursor or editing key delivers after its 0,
// alone and with Shift, Ctrl or Alt held. 0 means the combination delivers
// nothing.
struct ExtendedKey {
    SDL_Scancode scancode;
    std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ExtendedKey, 22> extended_keys {{
    {SDL_SCANCODE_F1, 59, 84, 94, 104},
    {SDL_SCANCODE_F2, 60, 85, 95, 105},
    {SDL_SCANCODE_F3, 61, 86, 96, 106},
    {SDL_SCANCODE_F4, 62, 87, 97, 107},
    {SDL_SCANCODE_F5, 63, 88, 98, 108},
    {SDL_SCANCODE_F6, 64, 89, 99, 109},
    {SDL_SCANCODE_F7, 65, 90, 100, 110},
    {SDL_SCANCODE_F8, 66, 91, 101, 111},
    {SDL_SCANCODE_F9, 67, 92, 102, 112},
    {SDL_SCANCODE_F10, 68, 93, 103, 113},
    {SDL_SCANCODE_F11, 133, 135, 137, 139},
    {SDL_SCANCODE_F12, 134, 136, 138, 140},
    {SDL_SCANCODE_HOME, 71, 71, 119, 151},
    {SDL_SCANCODE_UP, 72, 72, 141, 152},
    {SDL_SCANCODE_PAGEUP, 73, 73, 132, 153},
    {SDL_SCANCODE_LEFT, 75, 75, 115, 155},
    {SDL_SCANCODE_RIGHT, 77, 77, 116, 157},
    {SDL_SCANCODE_END, 79, 79, 117, 159},
    {SDL_SCANCODE_DOWN, 80, 80, 145, 160},
    {SDL_SCANCODE_PAGEDOWN, 81, 81, 118, 161},
    {SDL_SCANCODE_INSERT, 82, 82, 146, 162},
    {SDL_SCANCODE_DELETE, 83, 83, 147, 163},
}};

// With Num Lock off the keypad is a second set of cursor and editing keys.
constexpr SDL_Scancode keypad_as_cursor(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_KP_7: return SDL_SCANCODE_HOME;
    case SDL_SCANCODE_KP_8: return SDL_SCANCODE_UP;
    case SDL_SCANCODE_KP_9: return SDL_SCANCODE_PAGEUP;
    case SDL_SCANCODE_KP_4: return SDL_SCANCODE_LEFT;
    case SDL_SCANCODE_KP_6: return SDL_SCANCODE_RIGHT;
    case SDL_SCANCODE_KP_1: return SDL_SCANCODE_END;
    case SDL_SCANCODE_KP_2: return SDL_SCANCODE_DOWN;
    case SDL_SCANCODE_KP_3: return SDL_SCANCODE_PAGEDOWN;
    case SDL_SCANCODE_KP_0: return SDL_SCANCODE_INSERT;
    case SDL_SCANCODE_KP_PERIOD: return SDL_SCANCODE_DELETE;
    default: return scancode;
    }
}

}  // namespace

void deliver_key_down(KeyBuffer& keys, KeyDown press)
{
    const bool shift = (press.modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (press.modifiers & KMOD_CTRL) != 0;
    const bool alt = (press.modifiers & KMOD_ALT) != 0;
    auto scancode = static_cast<SDL_Scancode>(press.scancode);

    /*------------------------------------------------------------------
    | Break requests.
    *------------------------------------------------------------------*/
    if (ctrl && (scancode == SDL_SCANCODE_PAUSE || (!alt && press.keycode == SDLK_c))) {
        keys.request_break();
        return;
    }

    /*------------------------------------------------------------------
    | Keys that are one control character.
    *------------------------------------------------------------------*/
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        keys.push_char(ctrl ? 10 : 13);
        return;
    case SDL_SCANCODE_ESCAPE:
        keys.push_char(27);
        return;
    case SDL_SCANCODE_BACKSPACE:
        keys.push_char(ctrl ? 127 : 8);
        return;
    case SDL_SCANCODE_TAB:
        if (shift)
            keys.push_extended(15);
        else
            keys.push_char(9);
        return;
    default:
        break;
    }
    if (ctrl && !alt && press.keycode >= SDLK_a && press.keycode <= SDLK_z) {
        keys.push_char(static_cast<std::uint8_t>(press.keycode - SDLK_a + 1));
        return;
    }

    /*------------------------------------------------------------------
    | Function, cursor and editing keys: 0, then the scan code.
    *------------------------------------------------------------------*/
    if ((press.modifiers & KMOD_NUM) == 0)
        scancode = keypad_as_cursor(scancode);
    for (const ExtendedKey& key : extended_keys) {
        if (key.scancode != scancode)
            continue;
        const std::uint8_t code = alt ? key.alt : ctrl ? key.ctrl : shift ? key.shift : key.plain;
        if (code != 0)
            keys.push_extended(code);
        return;
    }
    // Everything else either writes text, which deliver_text handles, or is
    // a key a PC keeps to itself (modifiers, locks, Print Screen, Pause).
}

void deliver_text(KeyBuffer& keys, std::string_view utf8)
{
    for (const char byte : utf8) {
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
