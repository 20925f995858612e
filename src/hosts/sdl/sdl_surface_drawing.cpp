// SPDX-License-Identifier: GPL-2.0-or-later
// The window drawn on the processor into its own surface (the display server's shared-memory
// image of the window, where it has one), only where the picture changed. A surface that takes
// 32-bit 0xRRGGBB pixels is drawn in place; any other is drawn through a 32-bit copy of the
// window, whose changed rectangles are converted into it.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "hosts/sdl/frame_scaling.h"
#include "hosts/sdl/sdl_drawing.h"

namespace hosts::sdl {
namespace {

struct SurfaceDrawing {
  SDL_Window* window = nullptr;
  // The surface as last drawn, and how the picture maps onto it.
  SDL_Surface* surface = nullptr;
  int width = 0;
  int height = 0;
  Scaling scaling;
  // The window drawn in 32 bits, where its surface takes other pixels.
  SDL_Surface* copy = nullptr;
  std::vector<SDL_Rect> updated;
};

SurfaceDrawing state;

// Whether the surface takes the picture's pixels as they are (0xRRGGBB in 32 bits).
bool TakesPixels(const SDL_Surface* surface) {
  const SDL_PixelFormat* format = surface->format;
  return format->BytesPerPixel == 4 && format->Rmask == 0xFF0000U && format->Gmask == 0xFF00U &&
         format->Bmask == 0xFFU && format->Amask == 0 && surface->pitch % 4 == 0;
}

void FreeCopy() {
  if (state.copy != nullptr) SDL_FreeSurface(state.copy);
  state.copy = nullptr;
}

// Where the picture is drawn: the surface itself, or the 32-bit copy of the window (made again
// when the window's size changed). nullptr when neither can be had.
SDL_Surface* Target(SDL_Surface* surface) {
  if (TakesPixels(surface)) {
    FreeCopy();
    return surface;
  }
  if (state.copy == nullptr || state.copy->w != surface->w || state.copy->h != surface->h) {
    FreeCopy();
    state.copy =
        SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
  }
  return state.copy;
}

}  // namespace

bool StartSurfaceDrawing(SDL_Window* window) {
  StopSurfaceDrawing();
  if (SDL_GetWindowSurface(window) == nullptr) return false;
  state.window = window;
  return true;
}

void StopSurfaceDrawing() {
  FreeCopy();
  state = SurfaceDrawing{};
}

const char* SurfaceFormatName() {
  SDL_Surface* surface = state.window ? SDL_GetWindowSurface(state.window) : nullptr;
  return surface ? SDL_GetPixelFormatName(surface->format->format) : "none";
}

bool DrawOnSurface(const platform::DisplayImage& picture, const std::vector<Rect>& changed,
                   bool whole) {
  SDL_Surface* surface = state.window ? SDL_GetWindowSurface(state.window) : nullptr;
  if (surface == nullptr || picture.width == 0) return false;
  SDL_Surface* target = Target(surface);
  if (target == nullptr) return false;
  // A new surface (the window's size changed) is drawn whole, and so is a new mapping.
  whole =
      whole || surface != state.surface || surface->w != state.width || surface->h != state.height;
  const Rect area = PictureArea(surface->w, surface->h);
  if (!(area == state.scaling.area) || picture.width != state.scaling.source_width ||
      picture.height != state.scaling.source_height) {
    PlanScaling(picture.width, picture.height, area, state.scaling);
    whole = true;
  }
  if (!whole && changed.empty()) return true;
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  auto* pixels = static_cast<std::uint32_t*>(target->pixels);
  const int pitch = target->pitch / 4;
  state.updated.clear();
  if (whole) {
    SDL_FillRect(target, nullptr, 0);
    ScaleInto(state.scaling, picture.pixels.data(), area, pixels, pitch);
  } else {
    for (const Rect& piece : changed) {
      const Rect out = OutputRect(state.scaling, piece);
      if (out.w <= 0 || out.h <= 0) continue;
      ScaleInto(state.scaling, picture.pixels.data(), out, pixels, pitch);
      state.updated.push_back({out.x, out.y, out.w, out.h});
    }
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (target != surface) {
    // The copy's pixels converted into the surface's, where they were drawn.
    if (whole) {
      SDL_BlitSurface(target, nullptr, surface, nullptr);
    } else {
      for (SDL_Rect& rect : state.updated) {
        SDL_Rect to = rect;
        SDL_BlitSurface(target, &rect, surface, &to);
      }
    }
  }
  const int sent = whole ? SDL_UpdateWindowSurface(state.window)
                   : state.updated.empty()
                       ? 0
                       : SDL_UpdateWindowSurfaceRects(state.window, state.updated.data(),
                                                      static_cast<int>(state.updated.size()));
  state.surface = surface;
  state.width = surface->w;
  state.height = surface->h;
  return sent == 0;
}

}  // namespace hosts::sdl
