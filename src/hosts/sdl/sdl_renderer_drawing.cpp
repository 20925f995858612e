// SPDX-License-Identifier: GPL-2.0-or-later
// The window drawn with one of SDL's renderers. The display's picture is a texture at its own
// size, enlarged by whole factors with sharp pixels into a second texture, then smoothly to the
// 4:3 area, so that pixels keep even sizes and edges stay crisp at any window size. Only the
// picture's changed rectangles are uploaded and enlarged again. A graphics processor then draws
// the window whole; SDL's software renderer draws again only the window's rows that changed, and
// only those are sent to the display server.
#include <SDL.h>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "hosts/sdl/frame_scaling.h"
#include "hosts/sdl/sdl_drawing.h"

namespace hosts::sdl {
namespace {

struct RendererDrawing {
  SDL_Renderer* renderer = nullptr;
  SDL_Window* window = nullptr;
  bool software = false;
  bool targets = false;            // the renderer can draw into textures
  SDL_Texture* picture = nullptr;  // the display at its own size
  int picture_width = 0;
  int picture_height = 0;
  SDL_Texture* scaled = nullptr;  // the display at whole multiples of its size
  int scaled_width = 0;
  int scaled_height = 0;
  int output_width = 0;
  int output_height = 0;
  Scaling scaling;  // where each changed rectangle of the picture reaches in the window
  std::vector<std::pair<int, int>> rows;
  std::vector<SDL_Rect> sent;
};

RendererDrawing state;

// How far (in periods of the smooth step) a piece's edge is looked for where rows look alike.
constexpr int kSearchPeriods = 8;

void DestroyTextures() {
  if (state.picture) SDL_DestroyTexture(state.picture);
  if (state.scaled) SDL_DestroyTexture(state.scaled);
  state.picture = state.scaled = nullptr;
  state.picture_width = state.picture_height = state.scaled_width = state.scaled_height = 0;
}

// A texture of the given size and access, made again when its size changed; true when it was
// made (its content is then to be drawn whole).
bool Keep(SDL_Texture*& texture, int& width, int& height, int w, int h, int access) {
  if (texture != nullptr && width == w && height == h) return false;
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_RGB888, access, w, h);
  width = texture ? w : 0;
  height = texture ? h : 0;
  return true;
}

SDL_Rect ToSdl(const Rect& r) {
  return {r.x, r.y, r.w, r.h};
}

// Whether rows `row` - 1 and `row` of the source texture (`sharp` rows a display row, `picture`
// at the display's size) are alike across the picture's width: where SDL's smooth step starts or
// ends a piece there, the row beyond it would have mixed in the same colours.
bool RowsAlike(const platform::DisplayImage& picture, int sharp, int row) {
  const int above = (row - 1) / sharp;
  const int below = row / sharp;
  if (above == below) return true;
  const std::uint32_t* pixels = picture.pixels.data();
  return std::equal(pixels + above * picture.width, pixels + (above + 1) * picture.width,
                    pixels + below * picture.width);
}

// The area's rows [from, to) that SDL's software renderer draws again for the changed rectangles,
// across the area's width. SDL maps a piece on its own, so a piece's edges are rows of the area
// where the smooth step falls on whole rows of the source texture (every `period` rows of the
// area), and, where the step mixes rows, preferably where the source rows on either side look
// alike (the piece then mixes at its edge what the whole would): the nearest such rows within
// kSearchPeriods periods outside the change, else the nearest edge that falls on whole rows
// (whose row of the window may then lie a few levels from the whole drawing's). Overlapping
// pieces are joined.
void RowsToDraw(const std::vector<Rect>& changed, const Rect& area, int source_height, int sharp,
                bool mixes, const platform::DisplayImage& picture) {
  state.rows.clear();
  const int period = area.h / std::gcd(source_height, area.h);
  // An edge where the source rows on either side look alike, searched outwards from `row`.
  auto edge = [&](int row, int step) {
    for (int k = 0, at = row; mixes && k < kSearchPeriods && at > 0 && at < area.h;
         ++k, at += step) {
      if (RowsAlike(picture, sharp, static_cast<int>(std::int64_t{at} * source_height / area.h))) {
        return at;
      }
    }
    return row;
  };
  for (const Rect& piece : changed) {
    const Rect out = OutputRect(state.scaling, piece);
    if (out.h <= 0) continue;
    const int from = edge((out.y - area.y) / period * period, -period);
    const int to = edge((out.y - area.y + out.h + period - 1) / period * period, period);
    state.rows.emplace_back(std::max(from, 0), std::min(to, area.h));
  }
  std::sort(state.rows.begin(), state.rows.end());
  std::size_t kept = 0;
  for (const auto& rows : state.rows) {
    if (kept > 0 && rows.first <= state.rows[kept - 1].second) {
      state.rows[kept - 1].second = std::max(state.rows[kept - 1].second, rows.second);
    } else {
      state.rows[kept++] = rows;
    }
  }
  state.rows.resize(kept);
}

}  // namespace

void StartRendererDrawing(SDL_Renderer* renderer, SDL_Window* window) {
  StopRendererDrawing();
  state.renderer = renderer;
  state.window = window;
  SDL_RendererInfo info{};
  state.software = SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr &&
                   SDL_strcmp(info.name, "software") == 0;
  state.targets = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
}

void StopRendererDrawing() {
  DestroyTextures();
  state = RendererDrawing{};
}

bool RendererIsSoftware() {
  return state.software;
}

void ForgetRendererTextures() {
  DestroyTextures();
}

const std::vector<SDL_Rect>& RendererRectsSent() {
  return state.sent;
}

bool DrawWithRenderer(const platform::DisplayImage& picture, const std::vector<Rect>& changed,
                      bool whole) {
  if (state.renderer == nullptr || picture.width == 0) return false;
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(state.renderer, &width, &height) != 0) return false;
  const Rect area = PictureArea(width, height);
  if (width != state.output_width || height != state.output_height ||
      !(area == state.scaling.area) || picture.width != state.scaling.source_width ||
      picture.height != state.scaling.source_height) {
    PlanScaling(picture.width, picture.height, area, state.scaling);
    state.output_width = width;
    state.output_height = height;
    whole = true;
  }
  const SharpFactors factors = SharpFactorsFor(picture.width, picture.height, area);
  const bool prescale = !factors.exact && state.targets && (factors.x > 1 || factors.y > 1);
  whole = Keep(state.picture, state.picture_width, state.picture_height, picture.width,
               picture.height, SDL_TEXTUREACCESS_STREAMING) ||
          whole;
  if (state.picture == nullptr) return false;
  if (prescale) {
    if (Keep(state.scaled, state.scaled_width, state.scaled_height, factors.x * picture.width,
             factors.y * picture.height, SDL_TEXTUREACCESS_TARGET)) {
      whole = true;
      if (state.scaled) SDL_SetTextureScaleMode(state.scaled, SDL_ScaleModeLinear);
    }
    if (state.scaled == nullptr) return false;
  } else if (state.scaled != nullptr) {
    SDL_DestroyTexture(state.scaled);
    state.scaled = nullptr;
    state.scaled_width = state.scaled_height = 0;
  }
  state.sent.clear();
  if (!whole && changed.empty()) return true;

  // The texture takes what changed.
  const int pitch = picture.width * static_cast<int>(sizeof(std::uint32_t));
  if (whole) {
    SDL_UpdateTexture(state.picture, nullptr, picture.pixels.data(), pitch);
  } else {
    for (const Rect& piece : changed) {
      const SDL_Rect rect = ToSdl(piece);
      SDL_UpdateTexture(state.picture, &rect,
                        picture.pixels.data() + piece.y * picture.width + piece.x, pitch);
    }
  }
  // The sharp enlargement, where it changed.
  SDL_Texture* source = state.picture;
  SDL_SetTextureScaleMode(state.picture,
                          factors.exact || prescale ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  if (prescale) {
    if (SDL_SetRenderTarget(state.renderer, state.scaled) != 0) return false;
    if (whole) {
      SDL_RenderCopy(state.renderer, state.picture, nullptr, nullptr);
    } else {
      for (const Rect& piece : changed) {
        const SDL_Rect from = ToSdl(piece);
        const SDL_Rect to{piece.x * factors.x, piece.y * factors.y, piece.w * factors.x,
                          piece.h * factors.y};
        SDL_RenderCopy(state.renderer, state.picture, &from, &to);
      }
    }
    SDL_SetRenderTarget(state.renderer, nullptr);
    source = state.scaled;
  }
  const SDL_Rect to_area = ToSdl(area);
  if (whole || !state.software) {
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    SDL_RenderClear(state.renderer);
    SDL_RenderCopy(state.renderer, source, nullptr, &to_area);
    state.sent.push_back({0, 0, width, height});
    if (state.window == nullptr) return SDL_RenderFlush(state.renderer) == 0;
    SDL_RenderPresent(state.renderer);
    return true;
  }
  // SDL's software renderer: the changed rows of the area, across its whole width (where the
  // mapping is the whole's), drawn again and sent alone.
  const int source_width = prescale ? state.scaled_width : state.picture_width;
  const int source_height = prescale ? state.scaled_height : state.picture_height;
  RowsToDraw(changed, area, source_height, prescale ? factors.y : 1, !factors.exact, picture);
  for (const auto& [from, to] : state.rows) {
    const SDL_Rect source_rows{0, from * source_height / area.h, source_width,
                               (to - from) * source_height / area.h};
    const SDL_Rect rows{area.x, area.y + from, area.w, to - from};
    SDL_RenderCopy(state.renderer, source, &source_rows, &rows);
    state.sent.push_back(rows);
  }
  if (SDL_RenderFlush(state.renderer) != 0) return false;
  if (state.window == nullptr || state.sent.empty()) return true;
  return SDL_UpdateWindowSurfaceRects(state.window, state.sent.data(),
                                      static_cast<int>(state.sent.size())) == 0;
}

}  // namespace hosts::sdl
