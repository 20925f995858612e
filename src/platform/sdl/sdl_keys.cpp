/*
 * Translates SDL key-down events into the character and scan code pairs of the PC keyboard buffer,
 * and typed text into code page 437. TranslateKeyDown sorts each press by its modifiers and hands
 * it to the rules for Alt, Ctrl or neither, with the codes of a function or cursor key looked up
 * beforehand. A key that types a character yields kAwaitText with its scan code alone; the
 * character comes later as text, which TextToCp437 converts. Scan codes go by the key's physical
 * position, control characters mostly by the host layout. Nothing is kept between calls but a
 * lookup table.
 */
#include "platform/sdl/sdl_keys.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/trace.h"

namespace platform::sdl {
namespace {

using Kind = KeyAction::Kind;

KeyAction Stroke(std::uint8_t character, std::uint8_t scan) {
  return {Kind::kStroke, {character, scan}};
}

constexpr KeyAction kNothing{};

// The buffer's scan codes of a function or cursor key: alone (or with Shift for the cursor
// keys), with Shift, with Ctrl, with Alt.
struct ExtendedCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// Works on its own copy of the scancode, which the keypad step rewrites so that both kinds of
// cursor key share one table: with Num Lock off keypad 7 becomes Home and gives 47h, 47h, 77h,
// 97h. With Num Lock on it reaches the default and gives nullopt, which leaves it to type its
// digit.
std::optional<ExtendedCodes> ExtendedKey(SDL_Scancode scancode, bool num_lock) {
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    // SDL numbers F1 to F10 in sequence, as the four code columns do: F10 has i = 9 and gives 44h,
    // 5Dh, 67h and 71h.
    const auto i = static_cast<std::uint8_t>(scancode - SDL_SCANCODE_F1);
    return ExtendedCodes{static_cast<std::uint8_t>(0x3B + i), static_cast<std::uint8_t>(0x54 + i),
                         static_cast<std::uint8_t>(0x5E + i), static_cast<std::uint8_t>(0x68 + i)};
  }
  // The keypad's digits are cursor keys while Num Lock is off.
  if (!num_lock) {
    switch (scancode) {
      case SDL_SCANCODE_KP_7:
        scancode = SDL_SCANCODE_HOME;
        break;
      case SDL_SCANCODE_KP_8:
        scancode = SDL_SCANCODE_UP;
        break;
      case SDL_SCANCODE_KP_9:
        scancode = SDL_SCANCODE_PAGEUP;
        break;
      case SDL_SCANCODE_KP_4:
        scancode = SDL_SCANCODE_LEFT;
        break;
      case SDL_SCANCODE_KP_6:
        scancode = SDL_SCANCODE_RIGHT;
        break;
      case SDL_SCANCODE_KP_1:
        scancode = SDL_SCANCODE_END;
        break;
      case SDL_SCANCODE_KP_2:
        scancode = SDL_SCANCODE_DOWN;
        break;
      case SDL_SCANCODE_KP_3:
        scancode = SDL_SCANCODE_PAGEDOWN;
        break;
      case SDL_SCANCODE_KP_0:
        scancode = SDL_SCANCODE_INSERT;
        break;
      case SDL_SCANCODE_KP_PERIOD:
        scancode = SDL_SCANCODE_DELETE;
        break;
      default:
        break;
    }
  }
  switch (scancode) {
    case SDL_SCANCODE_F11:
      return ExtendedCodes{0x85, 0x87, 0x89, 0x8B};
    case SDL_SCANCODE_F12:
      return ExtendedCodes{0x86, 0x88, 0x8A, 0x8C};
    case SDL_SCANCODE_HOME:
      return ExtendedCodes{0x47, 0x47, 0x77, 0x97};
    case SDL_SCANCODE_UP:
      return ExtendedCodes{0x48, 0x48, 0x8D, 0x98};
    case SDL_SCANCODE_PAGEUP:
      return ExtendedCodes{0x49, 0x49, 0x84, 0x99};
    case SDL_SCANCODE_LEFT:
      return ExtendedCodes{0x4B, 0x4B, 0x73, 0x9B};
    case SDL_SCANCODE_RIGHT:
      return ExtendedCodes{0x4D, 0x4D, 0x74, 0x9D};
    case SDL_SCANCODE_END:
      return ExtendedCodes{0x4F, 0x4F, 0x75, 0x9F};
    case SDL_SCANCODE_DOWN:
      return ExtendedCodes{0x50, 0x50, 0x91, 0xA0};
    case SDL_SCANCODE_PAGEDOWN:
      return ExtendedCodes{0x51, 0x51, 0x76, 0xA1};
    case SDL_SCANCODE_INSERT:
      return ExtendedCodes{0x52, 0x52, 0x92, 0xA2};
    case SDL_SCANCODE_DELETE:
      return ExtendedCodes{0x53, 0x53, 0x93, 0xA3};
    default:
      return std::nullopt;
  }
}

// Pause is in the list because alone it enters nothing; TranslateKeyDown takes Ctrl+Pause before
// it asks here.
bool ModifierOrLock(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_APPLICATION:
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_PAUSE:
      return true;
    default:
      return false;
  }
}

bool IsEnter(SDL_Scancode scancode) {
  return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
}

// The Latin letter a key types in the host layout; for a letter key of a layout without Latin
// letters, the one on that key in the US layout. 0 if none.
SDL_Keycode Letter(SDL_Scancode scancode, SDL_Keycode keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) return keycode;
  // A key code of 80h or more without the scancode mask is a character outside ASCII, such as the
  // Cyrillic one on the C key, which counts as c so that Ctrl+C works there. An ASCII character
  // that is no letter gives 0, as the apostrophe does on the Q key of Dvorak.
  if (keycode >= 0x80 && (keycode & SDLK_SCANCODE_MASK) == 0 && scancode >= SDL_SCANCODE_A &&
      scancode <= SDL_SCANCODE_Z) {
    return SDLK_a + (scancode - SDL_SCANCODE_A);
  }
  return 0;
}

// A key that types a character in the host layout (its text event follows): one whose key code
// is a character, or the keypad's digits and operators (while Num Lock is off its digits are
// cursor keys, taken before this).
bool TypesText(SDL_Scancode scancode, SDL_Keycode keycode) {
  // Keypad key codes carry SDLK_SCANCODE_MASK, so the test below would refuse them. Keypad Enter
  // lies between the two ranges in SDL's numbering and is left out.
  if ((scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PLUS) ||
      (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD)) {
    return true;
  }
  return (keycode & SDLK_SCANCODE_MASK) == 0 && keycode >= 0x20 && keycode != SDLK_DELETE;
}

KeyAction WithCtrl(SDL_Scancode scancode, SDL_Keycode keycode, const ExtendedCodes* extended) {
  const std::uint8_t scan = Set1ScanCode(scancode);
  if (extended) return Stroke(0, extended->ctrl);
  // The letter comes before the other cases: z gives 26 (1Ah), and c is turned into a break before
  // it could become 03h. The switch below then goes by key code, so the layout decides which key
  // is the bracket, while `scan` still names the physical key.
  const SDL_Keycode letter = Letter(scancode, keycode);
  if (letter == SDLK_c) return {Kind::kBreak, {}};
  if (letter != 0) return Stroke(static_cast<std::uint8_t>(letter - SDLK_a + 1), scan);
  if (IsEnter(scancode)) return Stroke(0x0A, 0x1C);
  switch (keycode) {
    case SDLK_BACKSPACE:
      return Stroke(0x7F, scan);
    case SDLK_ESCAPE:
    case SDLK_LEFTBRACKET:
      return Stroke(0x1B, scan);
    case SDLK_BACKSLASH:
      return Stroke(0x1C, scan);
    case SDLK_RIGHTBRACKET:
      return Stroke(0x1D, scan);
    case SDLK_6:
      return Stroke(0x1E, scan);
    case SDLK_MINUS:
      return Stroke(0x1F, scan);
    case SDLK_2:
      return Stroke(0x00, scan);
    case SDLK_SPACE:
      return Stroke(0x20, scan);
    default:
      return kNothing;
  }
}

KeyAction WithAlt(SDL_Scancode scancode, SDL_Keycode keycode, const ExtendedCodes* extended) {
  // Ahead of everything else, since 1Ch would pass the last test below and enter the buffer
  // instead of switching the window.
  if (IsEnter(scancode)) return {Kind::kToggleFullscreen, {}};
  if (extended) return Stroke(0, extended->alt);
  const std::uint8_t scan = Set1ScanCode(scancode);
  // The top row 1..0, -, = (scan codes 02h..0Dh) gives 78h..83h.
  if (scan >= 0x02 && scan <= 0x0D) return Stroke(0, static_cast<std::uint8_t>(scan + 0x76));
  if (keycode == SDLK_SPACE) return Stroke(0x20, scan);
  if (scancode == SDL_SCANCODE_TAB) return Stroke(0, 0xA5);
  // Letters, punctuation, Esc and Backspace of the main block: 0 and the key's scan code.
  if (scan != 0 && scan < 0x37) return Stroke(0, scan);
  return kNothing;
}

KeyAction Unmodified(SDL_Scancode scancode, SDL_Keycode keycode, bool shift,
                     const ExtendedCodes* extended) {
  const std::uint8_t scan = Set1ScanCode(scancode);
  if (extended) return Stroke(0, shift ? extended->shift : extended->plain);
  if (IsEnter(scancode)) return Stroke(0x0D, 0x1C);
  switch (keycode) {
    case SDLK_ESCAPE:
      return Stroke(0x1B, scan);
    case SDLK_BACKSPACE:
      return Stroke(0x08, scan);
    case SDLK_TAB:
      return Stroke(shift ? 0x00 : 0x09, scan);
    case SDLK_SPACE:
      return Stroke(0x20, scan);
    default:
      break;
  }
  // Character 0 is a placeholder: the scan code waits for the text event that brings the
  // character. Space, Escape, Backspace and Tab were answered above, so they do not get here.
  if (TypesText(scancode, keycode)) return {Kind::kAwaitText, {0, scan}};
  return kNothing;
}

// One character of UTF-8 at s[i]; advances i. Malformed bytes give U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  // The caller must make sure that i < s.size(), as this byte is read without a test. C3h A9h
  // shows the way: the lead leaves 3, which shifts to C0h and takes in 29h, giving E9h (é).
  const auto lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80) return lead;
  int extra;
  char32_t cp;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so the next call starts with it and a
    // good character after a cut one survives.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

// The code points of the upper half of code page 437, as the display shows them.
const std::array<char32_t, 128>& UpperHalf() {
  // Built on the first call and shared by later ones. Index b stands for byte 80h + b, so é, byte
  // 82h, is at index 2; a byte whose conversion is empty holds 0.
  static const std::array<char32_t, 128> table = [] {
    std::array<char32_t, 128> t{};
    for (std::size_t b = 0; b < t.size(); ++b) {
      const std::string utf8 = Cp437ToUtf8(std::string(1, static_cast<char>(0x80 + b)));
      std::size_t i = 0;
      t[b] = utf8.empty() ? 0 : NextCodePoint(utf8, i);
    }
    return t;
  }();
  return table;
}

}  // namespace

// Gives 0 for a key without a code here. Keys that differ on the PC only by the E0h prefix share
// one value, such as the arrows and the keypad's digits, so the result alone cannot tell them
// apart.
std::uint8_t Set1ScanCode(SDL_Scancode scancode) {
  // Letters A..Z in SDL's (USB) order.
  static constexpr std::uint8_t kLetters[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return kLetters[scancode - SDL_SCANCODE_A];
  }
  // 1..9, 0: 02h..0Bh.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return static_cast<std::uint8_t>(0x02 + (scancode - SDL_SCANCODE_1));
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return static_cast<std::uint8_t>(0x3B + (scancode - SDL_SCANCODE_F1));
  }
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
    case SDL_SCANCODE_PRINTSCREEN:
      return 0x37;
    default:
      return 0;
  }
}

KeyAction TranslateKeyDown(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool num_lock = (modifiers & KMOD_NUM) != 0;
  if (ctrl && !alt && (scancode == SDL_SCANCODE_PAUSE || keycode == SDLK_PAUSE)) {
    return {Kind::kBreak, {}};
  }
  if (ModifierOrLock(scancode)) return kNothing;
  const std::optional<ExtendedCodes> extended = ExtendedKey(scancode, num_lock);
  const ExtendedCodes* codes = extended ? &*extended : nullptr;
  // Alt is tested first, so Ctrl+Alt with a key gives the Alt entry, and Ctrl+Alt+C is no break.
  // The KMOD masks cover the left and the right key alike.
  if (alt) return WithAlt(scancode, keycode, codes);
  if (ctrl) return WithCtrl(scancode, keycode, codes);
  return Unmodified(scancode, keycode, shift, codes);
}

std::string TextToCp437(const char* utf8) {
  std::string out;
  const std::string_view s(utf8);
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t cp = NextCodePoint(s, i);
    if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
      continue;
    }
    const auto& upper = UpperHalf();
    // A character found nowhere in the table adds nothing, so the result can be shorter than the
    // text or empty; U+FFFD from malformed bytes goes this way. é is found at index 2 and becomes
    // 82h.
    for (std::size_t b = 0; b < upper.size(); ++b) {
      if (upper[b] == cp) {
        out += static_cast<char>(0x80 + b);
        break;
      }
    }
  }
  return out;
}

}  // namespace platform::sdl
