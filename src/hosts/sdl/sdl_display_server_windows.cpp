// SPDX-License-Identifier: GPL-2.0-or-later
// The display server's side of the window on Windows: the desktop is always there, every
// Windows since 7 composes it with Direct3D (on the graphics processor, or on the processor
// where the machine has none, as fast), and a window closed from outside comes as SDL's own
// event.
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "hosts/sdl/sdl_display_server.h"

namespace hosts::sdl {

bool ChooseDisplay(DisplayChoice& choice) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  choice.driver_chosen = driver != nullptr && *driver != '\0';
  choice.named = "the Windows desktop";
  if (!choice.driver_chosen)
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "windows", SDL_HINT_OVERRIDE);
  return true;
}

bool GraphicsProcessorKnown(SDL_Window*, std::string& why) {
  why = "Windows draws its desktop with Direct3D";
  return true;
}

void WatchDisplayConnection(SDL_Window*) {}

void NoteSystemEvent(const SDL_Event&) {}

bool DisplayConnectionLost() {
  return false;
}

}  // namespace hosts::sdl
