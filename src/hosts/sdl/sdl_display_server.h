// SPDX-License-Identifier: GPL-2.0-or-later
// What the display server says about the machine: whether a graphics processor draws for it,
// asked without loading a graphics library.
#pragma once

#include <string>

struct SDL_Window;

namespace hosts::sdl {

// Whether the display server is known to draw with a graphics processor: on X11, it offers
// direct rendering (DRI3 or DRI2) or the graphics driver's own extension (NV-GLX); elsewhere, a
// render node of the kernel's graphics drivers can be opened. `why` names what was found (or
// not), for the --verbose line.
bool GraphicsProcessorKnown(SDL_Window* window, std::string& why);

}  // namespace hosts::sdl
