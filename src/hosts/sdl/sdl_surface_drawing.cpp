// SPDX-License-Identifier: GPL-2.0-or-later
// The window drawn on the processor into its own surface (the display server's shared-memory
// image of the window, where it has one), only where the picture changed. A surface that takes
// 32-bit 0xRRGGBB pixels is drawn in place; any other is drawn through a 32-bit copy of the
// window, whose changed rectangles are converted into it.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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
  // A band of the picture's rows, drawn apart to be compared with the surface.
  std::vector<std::uint32_t> band;
};

// Rows of the area drawn at a time when the whole picture is compared with the surface: a band
// that stays in the cache.
constexpr int kBandRows = 16;
// The rectangles sent after a comparison, at most: runs of changed rows further apart are joined.
constexpr std::size_t kMostSent = 8;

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

// The black bars beside or above and below the picture's area.
void FillBars(SDL_Surface* target, const Rect& area) {
  const SDL_Rect bars[] = {
      {0, 0, target->w, area.y},
      {0, area.y + area.h, target->w, target->h - area.y - area.h},
      {0, area.y, area.x, area.h},
      {area.x + area.w, area.y, target->w - area.x - area.w, area.h},
  };
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(target, &bar, 0);
  }
}

// The whole picture drawn band by band and compared with what the surface holds: only the rows
// that differ are written. The runs of rows written go into `updated` (at most kMostSent
// rectangles across the area, the nearest runs joined).
void DrawCompared(const platform::DisplayImage& picture, std::uint32_t* pixels, int pitch,
                  std::vector<SDL_Rect>& updated) {
  const Rect& area = state.scaling.area;
  const auto width = static_cast<std::size_t>(area.w);
  state.band.resize(width * kBandRows);
  std::vector<SDL_Rect> runs;
  for (int y = 0; y < area.h; y += kBandRows) {
    const int rows = std::min(kBandRows, area.h - y);
    const Rect part{area.x, area.y + y, area.w, rows};
    ScaleRows(state.scaling, picture.pixels.data(), part, state.band.data(), area.w);
    for (int r = 0; r < rows; ++r) {
      const std::uint32_t* made = state.band.data() + static_cast<std::size_t>(r) * width;
      std::uint32_t* shown = pixels + static_cast<std::ptrdiff_t>(area.y + y + r) * pitch + area.x;
      if (std::memcmp(made, shown, width * sizeof(std::uint32_t)) == 0) continue;
      std::memcpy(shown, made, width * sizeof(std::uint32_t));
      const int row = area.y + y + r;
      if (!runs.empty() && runs.back().y + runs.back().h == row) {
        ++runs.back().h;
      } else {
        runs.push_back({area.x, row, area.w, 1});
      }
    }
  }
  // The two runs with the smallest gap between them joined, until few enough are left.
  while (runs.size() > kMostSent) {
    std::size_t closest = 0;
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
      if (runs[i + 1].y - (runs[i].y + runs[i].h) <
          runs[closest + 1].y - (runs[closest].y + runs[closest].h)) {
        closest = i;
      }
    }
    runs[closest].h = runs[closest + 1].y + runs[closest + 1].h - runs[closest].y;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
  }
  updated.insert(updated.end(), runs.begin(), runs.end());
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
                   Redraw redraw) {
  SDL_Surface* surface = state.window ? SDL_GetWindowSurface(state.window) : nullptr;
  if (surface == nullptr || picture.width == 0) return false;
  const bool new_surface = surface != state.surface;
  SDL_Surface* target = Target(surface);
  if (target == nullptr) return false;
  // A new surface (the window's size changed) is drawn whole, window and all.
  if (new_surface || surface->w != state.width || surface->h != state.height) {
    redraw = Redraw::kWindow;
  }
  const Rect area = PictureArea(surface->w, surface->h);
  if (!(area == state.scaling.area) || picture.width != state.scaling.source_width ||
      picture.height != state.scaling.source_height) {
    // A new mapping: the picture is drawn whole (and the window, where the area moved).
    if (!(area == state.scaling.area)) redraw = Redraw::kWindow;
    redraw = std::max(redraw, Redraw::kPicture);
    PlanScaling(picture.width, picture.height, area, state.scaling);
  }
  if (redraw == Redraw::kChanged && changed.empty()) return true;
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
  auto* pixels = static_cast<std::uint32_t*>(target->pixels);
  const int pitch = target->pitch / 4;
  state.updated.clear();
  switch (redraw) {
    case Redraw::kWindow:
      FillBars(target, area);
      ScaleInto(state.scaling, picture.pixels.data(), area, pixels, pitch);
      break;
    case Redraw::kPicture:
      DrawCompared(picture, pixels, pitch, state.updated);
      break;
    case Redraw::kChanged:
      for (const Rect& piece : changed) {
        const Rect out = OutputRect(state.scaling, piece);
        if (out.w <= 0 || out.h <= 0) continue;
        ScaleInto(state.scaling, picture.pixels.data(), out, pixels, pitch);
        state.updated.push_back({out.x, out.y, out.w, out.h});
      }
      break;
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  const bool whole = redraw == Redraw::kWindow;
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
