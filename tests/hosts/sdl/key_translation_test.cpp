// SPDX-License-Identifier: GPL-2.0-or-later
// The window's keys: what enters the keyboard buffer for a key pressed with the modifiers held.
#include <gtest/gtest.h>

#include "hosts/sdl/sdl_keys.h"
#include "platform/pc_keys.h"

namespace {

using hosts::sdl::KeyAction;
using hosts::sdl::TranslateKeyDown;

// What a key press in the window comes to: the program's entry for a key of the PC keyboard, or
// one of the window's own keys.
enum class Kind {
  // Also the default: a Translated built from empty braces has this kind. It is 0 in the numbers a
  // failed comparison prints, and the rest count up from it, so kStroke is 1, kAwaitText 2 and
  // kBreak 3.
  kNone,       // nothing enters the buffer
  kStroke,     // a stroke enters it
  kAwaitText,  // the character comes with the text event that follows, with the key's scan code
  kBreak,      // Ctrl-Break
  kToggleFullscreen,
  kScreenshot,
  kTogglePause,
  kToggleMute,
};

// The outcome of one key press in a form the table can be compared with. The stroke is filled in
// only for kStroke and kAwaitText; with the other kinds it stays as default-constructed and must
// not be read as a key.
struct Translated {
  Kind kind = Kind::kNone;
  platform::KeyStroke stroke;
};

// Runs the two translation stages in the order a press needs them: the window gets first refusal,
// and only a press it leaves alone is looked up as a PC key. By the table, Ctrl+F5 returns
// kScreenshot from the first switch, while Alt+F5 passes through to the second and comes back as a
// stroke with scan code 0x6C.
Translated Translate(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers) {
  const KeyAction action = TranslateKeyDown(scancode, keycode, modifiers);
  // No default label, so a compiler that warns about unhandled enumerators points here when an
  // action kind is added. Without a case of its own, a new kind would fall through to the PC
  // lookup below.
  switch (action.kind) {
    case KeyAction::Kind::kToggleFullscreen:
      return {Kind::kToggleFullscreen, {}};
    case KeyAction::Kind::kScreenshot:
      return {Kind::kScreenshot, {}};
    case KeyAction::Kind::kTogglePause:
      return {Kind::kTogglePause, {}};
    case KeyAction::Kind::kToggleMute:
      return {Kind::kToggleMute, {}};
    case KeyAction::Kind::kPcKey:
      break;
  }
  // Reached only for kPcKey, the one kind for which the press is used here.
  const platform::PcKeyEntry entry = platform::BiosEntryFor(action.press);
  switch (entry.kind) {
    case platform::PcKeyEntry::Kind::kStroke:
      return {Kind::kStroke, entry.stroke};
    case platform::PcKeyEntry::Kind::kTyped:
      // The stroke is passed on although its character is still to come, because the test checks
      // the scan code in it.
      return {Kind::kAwaitText, entry.stroke};
    case platform::PcKeyEntry::Kind::kBreak:
      return {Kind::kBreak, {}};
    case platform::PcKeyEntry::Kind::kNothing:
      break;
  }
  // Reached for an entry of kind kNothing; the empty braces give kNone through the member's
  // default.
  return {};
}

// One row of the table: the three arguments of a key press, then what must come of it.
struct KeyCase {
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  std::uint16_t modifiers;
  Kind kind;
  // Compared only when kind is kStroke; in other rows the 0 just fills the place. In a kStroke row
  // a 0 is a real expectation, as for F1.
  std::uint8_t character;
  // Compared for kStroke and kAwaitText, and ignored for the other kinds.
  std::uint8_t scan;
};

// Shorthand for the modifiers column. It does not clash with Kind::kNone, since a scoped
// enumerator has to be written with its enum's name.
constexpr std::uint16_t kNone = KMOD_NONE;
constexpr std::uint16_t kNum = KMOD_NUM;

// Scan code and key code are given apart because a layout can make them disagree. On the German
// layout the key at Y types z, so Ctrl+Z there expects 0x1A, z being the 26th letter, but scan
// code 0x15, that of the Y position. In the Cyrillic row the key code 0x0441 is no Latin letter,
// yet Ctrl-Break is still expected, so there the physical C key has to decide.
const KeyCase kKeyCases[] = {
    // Printable keys take their character from the text that follows, their scan code from
    // the physical key.
    {"1", SDL_SCANCODE_1, SDLK_1, kNone, Kind::kAwaitText, 0, 0x02},
    {"Shift+A", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, Kind::kAwaitText, 0, 0x1E},
    {"= key", SDL_SCANCODE_EQUALS, SDLK_EQUALS, kNone, Kind::kAwaitText, 0, 0x0D},
    {"z on a German layout (the Y key)", SDL_SCANCODE_Y, SDLK_z, kNone, Kind::kAwaitText, 0, 0x15},
    {"keypad 8 with Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, kNum, Kind::kAwaitText, 0, 0x48},
    {"keypad +", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kNone, Kind::kAwaitText, 0, 0x4E},
    // Keys that stand for themselves.
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kNone, Kind::kStroke, 0x0D, 0x1C},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kNum, Kind::kStroke, 0x0D, 0x1C},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kNone, Kind::kStroke, 0x1B, 0x01},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, kNone, Kind::kStroke, 0x09, 0x0F},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_RSHIFT, Kind::kStroke, 0x00, 0x0F},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kNone, Kind::kStroke, 0x08, 0x0E},
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, kNone, Kind::kStroke, 0x20, 0x39},
    // Function and cursor keys: 0 and the scan code the BIOS gives them.
    {"F1", SDL_SCANCODE_F1, SDLK_F1, kNone, Kind::kStroke, 0, 0x3B},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, kNone, Kind::kStroke, 0, 0x44},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, kNone, Kind::kStroke, 0, 0x85},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, kNone, Kind::kStroke, 0, 0x86},
    {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, Kind::kStroke, 0, 0x54},
    {"Ctrl+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL, Kind::kStroke, 0, 0x67},
    {"Alt+F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT, Kind::kStroke, 0, 0x8C},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, kNone, Kind::kStroke, 0, 0x48},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kNone, Kind::kStroke, 0, 0x50},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kNone, Kind::kStroke, 0, 0x4B},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kNone, Kind::kStroke, 0, 0x4D},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, kNone, Kind::kStroke, 0, 0x47},
    {"End", SDL_SCANCODE_END, SDLK_END, kNone, Kind::kStroke, 0, 0x4F},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kNone, Kind::kStroke, 0, 0x49},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kNone, Kind::kStroke, 0, 0x51},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, kNone, Kind::kStroke, 0, 0x52},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, kNone, Kind::kStroke, 0, 0x53},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_RCTRL, Kind::kStroke, 0, 0x73},
    {"keypad 8 without Num Lock", SDL_SCANCODE_KP_8, SDLK_KP_8, kNone, Kind::kStroke, 0, 0x48},
    {"keypad . without Num Lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNone, Kind::kStroke, 0,
     0x53},
    // Alt: 0 and the key's scan code.
    {"Alt+X", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, Kind::kStroke, 0, 0x2D},
    {"right Alt+Q", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, Kind::kStroke, 0, 0x10},
    {"Alt+Shift+X", SDL_SCANCODE_X, SDLK_x, KMOD_LALT | KMOD_LSHIFT, Kind::kStroke, 0, 0x2D},
    {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, Kind::kStroke, 0, 0x78},
    {"Alt+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LALT, Kind::kStroke, 0, 0x83},
    // Ctrl+letter: the control character.
    {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, Kind::kStroke, 0x01, 0x1E},
    {"Ctrl+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, Kind::kStroke, 0x1A, 0x2C},
    {"Ctrl+Shift+M", SDL_SCANCODE_M, SDLK_m, KMOD_LCTRL | KMOD_LSHIFT, Kind::kStroke, 0x0D, 0x32},
    {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, Kind::kStroke, 0x0A, 0x1C},
    {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL, Kind::kStroke, 0x7F,
     0x0E},
    {"Ctrl+Z on a German layout (the Y key)", SDL_SCANCODE_Y, SDLK_z, KMOD_LCTRL, Kind::kStroke,
     0x1A, 0x15},
    {"Ctrl+1 (nothing)", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, Kind::kNone, 0, 0},
    // Ctrl-Break.
    {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, Kind::kBreak, 0, 0},
    {"Ctrl+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL, Kind::kBreak, 0, 0},
    {"Ctrl+C on a Cyrillic layout", SDL_SCANCODE_C, 0x0441, KMOD_LCTRL, Kind::kBreak, 0, 0},
    // The window's own keys, and keys that never enter the buffer.
    {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, Kind::kToggleFullscreen, 0, 0},
    {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT, Kind::kToggleFullscreen,
     0, 0},
    {"Ctrl+F5", SDL_SCANCODE_F5, SDLK_F5, KMOD_LCTRL, Kind::kScreenshot, 0, 0},
    {"Ctrl+F8", SDL_SCANCODE_F8, SDLK_F8, KMOD_RCTRL, Kind::kToggleMute, 0, 0},
    {"Alt+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LALT, Kind::kTogglePause, 0, 0},
    // ... and the same keys otherwise held stay the program's.
    {"F5", SDL_SCANCODE_F5, SDLK_F5, kNone, Kind::kStroke, 0, 0x3F},
    {"Alt+F5", SDL_SCANCODE_F5, SDLK_F5, KMOD_LALT, Kind::kStroke, 0, 0x6C},
    {"Shift+F8", SDL_SCANCODE_F8, SDLK_F8, KMOD_LSHIFT, Kind::kStroke, 0, 0x5B},
    {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, Kind::kNone, 0, 0},
    {"right Ctrl alone", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, Kind::kNone, 0, 0},
    {"Alt alone", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, Kind::kNone, 0, 0},
    {"AltGr alone", SDL_SCANCODE_RALT, SDLK_MODE, KMOD_MODE, Kind::kNone, 0, 0},
    {"Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, kNone, Kind::kNone, 0, 0},
    {"Pause alone", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kNone, Kind::kNone, 0, 0},
    {"a media key", SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, kNone, Kind::kNone, 0, 0},
};

// Each row is translated on its own, with no state carried over here, so rows can be added or
// moved freely. The checks are EXPECT rather than ASSERT, so one wrong row does not hide the rows
// after it.
TEST(WindowKeys, EachKeyEntersWhatTheBiosWouldGive) {
  for (const KeyCase& c : kKeyCases) {
    // Adds the row's name to a failure message; otherwise each failure would show the same source
    // line with no hint of the key.
    SCOPED_TRACE(c.what);
    const Translated action = Translate(c.scancode, c.keycode, c.modifiers);
    // Cast to int so that a failure prints plain numbers, as a scoped enum has no printer here.
    EXPECT_EQ(static_cast<int>(action.kind), static_cast<int>(c.kind));
    // The expected kind chooses the checks, not the one returned, so a row with the wrong kind can
    // fail on its stroke as well.
    if (c.kind == Kind::kStroke) {
      EXPECT_EQ(action.stroke.character, c.character);
    }
    // A kAwaitText row is checked for its scan code alone: Shift+A must give 0x1E, while its
    // character is left to the text event, which this test does not send.
    if (c.kind == Kind::kStroke || c.kind == Kind::kAwaitText) {
      EXPECT_EQ(action.stroke.scan, c.scan);
    }
  }
}

}  // namespace
