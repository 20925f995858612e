// SPDX-License-Identifier: GPL-2.0-or-later
// The window's two ways of drawing a frame: on the processor into the window's own surface, or
// with one of SDL's renderers (a graphics processor's, or SDL's software renderer). Both are
// handed the display's picture as the window shows it and the rectangles where it changed since
// the last drawing, and draw only there unless told to draw the whole window.
#pragma once

#include <SDL.h>

#include <vector>

#include "hosts/sdl/frame_scaling.h"
#include "platform/display.h"

namespace hosts::sdl {

// What a drawing draws: only where the picture changed; the whole picture (its mode changed, and
// the window still shows what was drawn last); or the whole window (a new size, an exposure, the
// fullscreen toggle, a drawing that failed).
enum class Redraw { kChanged, kPicture, kWindow };

// --- The window's own surface (sdl_surface_drawing.cpp) ---

// Starts drawing `window` on its surface; false when the window has none.
bool StartSurfaceDrawing(SDL_Window* window);
void StopSurfaceDrawing();
// Draws `picture` as `redraw` says (where `changed` says, for kChanged) and sends what was
// drawn to the display server; false when nothing could be drawn (the next drawing must then be
// whole). The whole picture is drawn in bands compared with what the surface holds, and only the
// rows that differ are written and sent (after a change of mode, most of the window stays black).
bool DrawOnSurface(const platform::DisplayImage& picture, const std::vector<Rect>& changed,
                   Redraw redraw);
// The window surface's pixel format (for the --verbose line).
const char* SurfaceFormatName();

// --- SDL's renderers (sdl_renderer_drawing.cpp) ---

// Starts drawing with `renderer`, which draws `window` (nullptr for a renderer of a surface in
// memory, whose drawings are only flushed). The renderer stays the caller's.
void StartRendererDrawing(SDL_Renderer* renderer, SDL_Window* window);
void StopRendererDrawing();
// Whether the renderer is SDL's software renderer (which draws into the window's surface).
bool RendererIsSoftware();
// Draws `picture` as above. With SDL's software renderer, only the window's rows that changed are
// drawn again and sent; with a graphics processor, the textures take what changed and the
// window is drawn whole by the processor.
bool DrawWithRenderer(const platform::DisplayImage& picture, const std::vector<Rect>& changed,
                      bool whole);
// The renderer lost its textures: they are made again at the next (whole) drawing.
void ForgetRendererTextures();
// The rectangles of the output that the last drawing sent (the whole output when it was whole).
const std::vector<SDL_Rect>& RendererRectsSent();

}  // namespace hosts::sdl
