// SPDX-License-Identifier: GPL-2.0-or-later
// The window's keys as the PC keyboard gives them: the scan code (set 1) of the physical key and
// the modifiers held, for the platform to enter as the BIOS would; or the window's own keys.
// Printable characters come from the host keyboard layout through SDL's text events.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/pc_keys.h"

namespace hosts::sdl {

// What a key press in the window is: a key of the PC keyboard, or one of the window's own.
struct KeyAction {
  enum class Kind {
    kPcKey,  // `press`, for the program (platform::EnterKey)
    // The window's own keys, which never reach the program:
    kToggleFullscreen,  // Alt+Enter
    kScreenshot,        // Ctrl+F5
    kTogglePause,       // Alt+Pause
    kToggleMute,        // Ctrl+F8
  };
  Kind kind = Kind::kPcKey;
  platform::PcKeyPress press;
};

// The scan code of set 1 that the physical key sends (its make code, without the E0h prefix of
// the grey keys); 0 for keys the PC keyboard does not have.
std::uint8_t Set1ScanCode(SDL_Scancode scancode);

// A key press: its physical key, its meaning in the host layout and the modifiers held.
KeyAction TranslateKeyDown(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers);

}  // namespace hosts::sdl
