// SPDX-License-Identifier: GPL-2.0-or-later
// The window and its drawing.
#pragma once

#include <cstdio>
#include <string>

#include "platform/clock.h"

namespace hosts::sdl {

// How the window is drawn: `kGpu` with one of SDL's renderers (a graphics processor's where SDL
// has one, else SDL's software renderer), `kSurface` on the processor into the window's own
// surface, `kAuto` the renderer where a graphics processor is known (or SDL_RENDER_DRIVER names
// one), else the surface.
enum class Drawing { kAuto, kGpu, kSurface };

struct WindowSettings {
  Drawing drawing = Drawing::kAuto;
  // Names the way of drawing chosen, and why, on standard error.
  bool verbose = false;
  // Where the frame log is written (nothing when empty): a line for each frame the window took.
  std::string frame_log;
  // The window goes as soon as the program ends, instead of holding its last screen until a key.
  bool exit_at_end = false;
};

// The settings the next OpenWindow takes, and the stream the frame log goes into (nullptr for
// none), open until the window closes.
void SetWindowSettings(const WindowSettings& settings, std::FILE* frame_log);
// The window's size and whether it opens fullscreen (before OpenWindow; 960x720 otherwise).
void ChooseWindow(int width, int height, bool fullscreen);

// Opens the window (SDL's video and events only) and starts the clock. Without a display,
// writes one line saying so to standard error and returns false.
bool OpenWindow();
bool WindowOpen();
// Whether the window holds the program's last screen when the program has ended (until a key,
// a click or a close), rather than going at once.
bool HoldsLastScreen();
// Closes the window and SDL (at the program's end).
void CloseWindow();

// Shows the frame running at `now` when it begins (only the newest one, however many began
// since the last look), or when the window must be drawn again.
void PresentIfDue(platform::Ticks now);
// The window must be drawn whole again (exposed, resized, its render targets lost).
void RedrawWindow();
// The renderer lost its textures: everything is made and drawn again.
void RendererReset();
// Alt+Enter: fullscreen on the desktop's resolution, or back to the window.
void ToggleFullscreen();
// What the window's title says besides its name: the pause, the mute, and, once the program has
// ended and the window holds its last screen, that a key closes it.
enum class TitleMark { kPaused, kMuted, kEnded };
// Sets or clears a mark (before the window opens too: the window opens with the title).
void MarkTitle(TitleMark mark, bool on);

}  // namespace hosts::sdl
