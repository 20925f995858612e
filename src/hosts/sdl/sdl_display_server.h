// SPDX-License-Identifier: GPL-2.0-or-later
// What the display server says about the machine, and the watch on its connection: whether a
// graphics processor draws for it (asked without loading a graphics library), and whether the
// connection or the window went away under the program.
#pragma once

#include <string>

struct SDL_Window;
union SDL_Event;

namespace hosts::sdl {

// The display the window goes on.
struct DisplayChoice {
  bool driver_chosen = false;  // the user chose SDL's video driver (SDL_VIDEODRIVER)
  std::string named;           // the display, as messages name it ("DISPLAY=:0")
};

// Chooses SDL's video driver before SDL starts: the one the user chose, else the display the
// environment names and no other (SDL would otherwise go on through its drivers to one that
// shows nothing, offscreen, and the show would run unseen). False, said in one line on standard
// error, when there is no display to open a window on.
bool ChooseDisplay(DisplayChoice& choice);

// Whether the display server is known to draw with a graphics processor: on X11, it offers
// direct rendering (DRI3 or DRI2) or the graphics driver's own extension (NV-GLX); elsewhere, a
// render node of the kernel's graphics drivers can be opened. `why` names what was found (or
// not), for the --verbose line.
bool GraphicsProcessorKnown(SDL_Window* window, std::string& why);

// Watches the window's connection from now on: a connection that breaks (the server ended or
// dropped the program) and errors about a window or drawable that is gone (destroyed from
// outside) only mark the display lost, quietly, instead of ending the process in the middle of
// a call. Every later call on a broken connection returns at once.
void WatchDisplayConnection(SDL_Window* window);
// A system event of the window's (SDL_SYSWMEVENT): its destruction from outside marks the display
// lost.
void NoteSystemEvent(const SDL_Event& event);
bool DisplayConnectionLost();

}  // namespace hosts::sdl
