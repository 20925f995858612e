// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/sdl_keys.h"

namespace hosts::sdl {
namespace {

using Kind = KeyAction::Kind;

// Either Enter counts, so Alt with the keypad's Enter toggles fullscreen as well.
bool IsEnter(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
}

// The keys of the numeric keypad that the PC sends without the E0h prefix (its Enter and / are
// grey keys).
bool OnKeypad(SDL_Scancode scancode) {
  // SDL numbers KP_1 to KP_9, KP_0 and KP_PERIOD in one run, so the range takes the digits and the
  // point; the three operators lie before that run and are named one by one.
  return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD) ||
         scancode == SDL_SCANCODE_KP_MULTIPLY || scancode == SDL_SCANCODE_KP_MINUS ||
         scancode == SDL_SCANCODE_KP_PLUS;
}

// The Latin letter a key types in the host layout; for a letter key of a layout without Latin
// letters, the one on that key in the US layout. 0 if none.
char Letter(SDL_Scancode scancode, SDL_Keycode keycode) {
  // SDL gives a printable key its unshifted character as keycode, so the host layout decides
  // before the position does: on a French layout the key at SDL_SCANCODE_Q gives 'a'.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<char>(keycode);
  // A character beyond ASCII on a letter key is replaced by the key's US letter: Cyrillic 0x444 on
  // SDL_SCANCODE_A gives 'a'. The mask test keeps out keycodes that SDL derives from a scan code,
  // which are large too but no characters. An ASCII sign on such a key, such as a comma, falls
  // through to 0.
  if (keycode >= 0x80 && (keycode & SDLK_SCANCODE_MASK) == 0 && scancode >= SDL_SCANCODE_A &&
      scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  return 0;
}

}  // namespace

std::uint8_t Set1ScanCode(SDL_Scancode scancode) {
  // Letters A..Z in SDL's (USB) order.
  static constexpr std::uint8_t kLetters[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    // The range test above keeps the index within 0..25; C, for example, is index 2 and gives 2Eh.
    return kLetters[scancode - SDL_SCANCODE_A];
  }
  // 1..9, 0: 02h..0Bh.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    // SDL places 0 after 9, as the PC's digit row does, so one offset serves all ten: 5 gives 06h
    // and 0 gives 0Bh.
    return static_cast<std::uint8_t>(0x02 + (scancode - SDL_SCANCODE_1));
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    // F1 to F10 run from 3Bh to 44h. F11 and F12 do not follow on from there, so they have cases
    // of their own below.
    return static_cast<std::uint8_t>(0x3B + (scancode - SDL_SCANCODE_F1));
  }
  // Without the E0h prefix a grey key and its keypad twin give the same code: Home and KP_7 are
  // both 47h. TranslateKeyDown tells them apart through `keypad`, so a key added here may need an
  // entry in OnKeypad too.
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return 0x1C;
    case SDL_SCANCODE_ESCAPE:
      return 0x01;
    case SDL_SCANCODE_BACKSPACE:
      return 0x0E;
    case SDL_SCANCODE_TAB:
      return 0x0F;
    case SDL_SCANCODE_SPACE:
      return 0x39;
    case SDL_SCANCODE_MINUS:
      return 0x0C;
    case SDL_SCANCODE_EQUALS:
      return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET:
      return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET:
      return 0x1B;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
      return 0x2B;
    case SDL_SCANCODE_SEMICOLON:
      return 0x27;
    case SDL_SCANCODE_APOSTROPHE:
      return 0x28;
    case SDL_SCANCODE_GRAVE:
      return 0x29;
    case SDL_SCANCODE_COMMA:
      return 0x33;
    case SDL_SCANCODE_PERIOD:
      return 0x34;
    case SDL_SCANCODE_SLASH:
    case SDL_SCANCODE_KP_DIVIDE:
      return 0x35;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return 0x56;
    case SDL_SCANCODE_CAPSLOCK:
      return 0x3A;
    case SDL_SCANCODE_F11:
      return 0x57;
    case SDL_SCANCODE_F12:
      return 0x58;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
      return 0x1D;
    case SDL_SCANCODE_LSHIFT:
      return 0x2A;
    case SDL_SCANCODE_RSHIFT:
      return 0x36;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
      return 0x38;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return 0x45;
    case SDL_SCANCODE_SCROLLLOCK:
      return 0x46;
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_KP_7:
      return 0x47;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8:
      return 0x48;
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_KP_9:
      return 0x49;
    case SDL_SCANCODE_KP_MINUS:
      return 0x4A;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4:
      return 0x4B;
    case SDL_SCANCODE_KP_5:
      return 0x4C;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6:
      return 0x4D;
    case SDL_SCANCODE_KP_PLUS:
      return 0x4E;
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_KP_1:
      return 0x4F;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2:
      return 0x50;
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_KP_3:
      return 0x51;
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_KP_0:
      return 0x52;
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_PERIOD:
      return 0x53;
    case SDL_SCANCODE_KP_MULTIPLY:
      return 0x37;
    default:
      // Pause also ends here, as it has no case above; TranslateKeyDown gives it its code before
      // asking this table.
      return 0;
  }
}

KeyAction TranslateKeyDown(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers) {
  platform::PcKeyPress press;
  // Pause is recognised by its position or by its meaning in the host layout, and takes the
  // platform's own code, since the table would give 0.
  press.scan = scancode == SDL_SCANCODE_PAUSE || keycode == SDLK_PAUSE ? platform::kScanPause
                                                                       : Set1ScanCode(scancode);
  press.keypad = OnKeypad(scancode);
  // Each KMOD mask covers the left and the right key, so either one sets the flag.
  press.shift = (modifiers & KMOD_SHIFT) != 0;
  press.ctrl = (modifiers & KMOD_CTRL) != 0;
  press.alt = (modifiers & KMOD_ALT) != 0;
  press.num_lock = (modifiers & KMOD_NUM) != 0;
  press.letter = Letter(scancode, keycode);
  // The window's own keys: combinations the program never asks for, as emulators keep them.
  if (press.alt && IsEnter(scancode)) return {Kind::kToggleFullscreen, {}};
  // Ctrl must be held without Alt or Shift, so Ctrl+Shift+F5 still goes to the program. The
  // fullscreen test above has no such limit: Ctrl+Alt+Enter toggles it too.
  if (press.ctrl && !press.alt && !press.shift) {
    if (scancode == SDL_SCANCODE_F5) return {Kind::kScreenshot, {}};
    if (scancode == SDL_SCANCODE_F8) return {Kind::kToggleMute, {}};
  }
  // The translated code is compared, not the SDL one, so a key that is Pause only by the host
  // layout works here as well. With Ctrl also held, the press goes to the program.
  if (press.alt && !press.ctrl && press.scan == platform::kScanPause) {
    return {Kind::kTogglePause, {}};
  }
  // Whatever is left goes on as a PC key, even with `scan` 0 for a key the table does not know.
  return {Kind::kPcKey, press};
}

}  // namespace hosts::sdl
