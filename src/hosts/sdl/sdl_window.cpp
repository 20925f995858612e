// SPDX-License-Identifier: GPL-2.0-or-later
// The window and its drawing: each frame that begins is shown kept at 4:3 and letterboxed.
// Presenting never waits for the screen's refresh, and a frame whose picture did not change is
// not drawn again, so a still picture costs next to nothing. Without a graphics processor the
// window is drawn on the processor into the window's own surface, and only where the picture
// changed.
#include "hosts/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/frame_changes.h"
#include "hosts/common/frame_scaling.h"
#include "hosts/sdl/sdl_clock.h"
#include "hosts/sdl/window_icon.h"
#include "platform/display.h"
#include "platform/vga.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define VORN_LEAK_CHECK 1

// What the system's libraries leave behind (their allocations for the process's lifetime) is
// not the program's leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n"
         "leak:libSDL2-2.0.so\n"
         "leak:libasound.so\n"
         "leak:libpulse\n"
         "leak:swrast_dri.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:libLLVM\n";
}

// The leak report stays quiet about what it passed over: a run's standard error is its own.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

namespace hosts::sdl {
namespace {

// Under the leak checker, leaks are looked for before SDL unloads the libraries it opened, so
// that what they leave is told by its library.
void CheckLeaksBeforeQuit() {
#ifdef VORN_LEAK_CHECK
  __lsan_do_leak_check();
#endif
}

// The display as it was last drawn, to tell whether a frame changes anything.
struct Shown {
  bool valid = false;
  std::uint8_t mode = 0;
  std::array<platform::DacEntry, 256> dac{};
  std::array<std::uint8_t, platform::kFramebufferSize> framebuffer{};
  std::array<platform::TextCell, platform::kTextColumns * platform::kTextRows> text{};
  std::uint16_t cursor_shape = 0;
  int cursor_row = -1;
  int cursor_column = -1;
  bool cursor_on = false;
  bool blink_on = false;
};

struct Window {
  // The window's size and state when it opens.
  int open_width = 960;
  int open_height = 720;
  bool open_fullscreen = false;

  SDL_Window* window = nullptr;
  // With a graphics processor, a renderer draws the window; without one, the window's surface
  // takes the picture enlarged on the processor.
  SDL_Renderer* renderer = nullptr;
  bool draws_on_surface = false;
  bool targets = false;            // the renderer can draw into textures
  SDL_Texture* picture = nullptr;  // the display at its own size
  int picture_width = 0;
  int picture_height = 0;
  SDL_Texture* scaled = nullptr;  // the display at a whole multiple of its size
  int scaled_width = 0;
  int scaled_height = 0;
  bool fullscreen = false;
  int windowed_width = 0;
  int windowed_height = 0;

  platform::DisplayImage image;
  Shown shown;

  // The surface as last drawn: which mode's picture it shows, how that maps onto it, and
  // whether it must be drawn whole at the next present; the pictures of the two modes, and what
  // changed in them.
  SDL_Surface* surface = nullptr;
  int surface_width = 0;
  int surface_height = 0;
  bool surface_whole = true;
  bool surface_text = false;
  Scaling scaling;
  GraphicsPicture graphics;
  TextPicture text;
  TileChanges changes;
  std::vector<Rect> changed;
  std::vector<SDL_Rect> updated;
  std::int64_t last_frame = -1;
  bool redraw = false;
};

Window state;

// Compares the display with what was drawn last and takes it over; true when they differ.
bool DisplayChanged(std::int64_t frame) {
  Shown& shown = state.shown;
  bool changed = !shown.valid;
  shown.valid = true;
  auto take = [&changed](auto& kept, const auto& now) {
    if (!(kept == now)) {
      kept = now;
      changed = true;
    }
  };
  take(shown.mode, platform::VideoMode());
  take(shown.dac, platform::DacState());
  if (shown.mode == platform::kGraphicsMode) {
    if (std::memcmp(shown.framebuffer.data(), platform::Framebuffer(), shown.framebuffer.size()) !=
        0) {
      std::memcpy(shown.framebuffer.data(), platform::Framebuffer(), shown.framebuffer.size());
      changed = true;
    }
    return changed;
  }
  const platform::TextCell* text = platform::TextBuffer();
  if (!std::equal(shown.text.begin(), shown.text.end(), text)) {
    std::copy(text, text + shown.text.size(), shown.text.begin());
    changed = true;
  }
  // The blink and cursor phases as the text mode is drawn (1/32 and 1/16 of the frame rate);
  // each counts only while something on the screen shows it.
  const bool any_blinking =
      std::any_of(shown.text.begin(), shown.text.end(),
                  [](const platform::TextCell& c) { return (c.attribute & 0x80) != 0; });
  take(shown.blink_on, any_blinking && (frame / 16) % 2 == 0);
  const bool cursor = platform::CursorVisible();
  take(shown.cursor_on, cursor && (frame / 8) % 2 == 0);
  take(shown.cursor_shape, cursor ? platform::CursorShape() : std::uint16_t{0});
  take(shown.cursor_row, cursor ? platform::CursorRow() : -1);
  take(shown.cursor_column, cursor ? platform::CursorColumn() : -1);
  return changed;
}

void DestroyTextures() {
  if (state.picture) SDL_DestroyTexture(state.picture);
  if (state.scaled) SDL_DestroyTexture(state.scaled);
  state.picture = state.scaled = nullptr;
  state.picture_width = state.picture_height = state.scaled_width = state.scaled_height = 0;
}

void Upload() {
  const platform::DisplayImage& image = state.image;
  if (!state.picture || state.picture_width != image.width ||
      state.picture_height != image.height) {
    if (state.picture) SDL_DestroyTexture(state.picture);
    state.picture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_RGB888,
                                      SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
    state.picture_width = state.picture ? image.width : 0;
    state.picture_height = state.picture ? image.height : 0;
  }
  if (!state.picture) return;
  SDL_UpdateTexture(state.picture, nullptr, image.pixels.data(),
                    image.width * static_cast<int>(sizeof(std::uint32_t)));
}

// The display is first enlarged by whole factors with sharp pixels, then smoothly to the 4:3
// area, so that pixels keep even sizes and edges stay crisp at any window size.
void Draw() {
  int out_width = 0;
  int out_height = 0;
  if (SDL_GetRendererOutputSize(state.renderer, &out_width, &out_height) != 0) return;
  const Rect picture_area = PictureArea(out_width, out_height);
  const SDL_Rect area{picture_area.x, picture_area.y, picture_area.w, picture_area.h};
  SDL_Texture* source = state.picture;
  if (source) {
    const int kx = std::max(1, area.w / state.picture_width);
    const int ky = std::max(1, area.h / state.picture_height);
    const bool exact = kx * state.picture_width == area.w && ky * state.picture_height == area.h;
    const bool prescale = !exact && state.targets && (kx > 1 || ky > 1);
    SDL_SetTextureScaleMode(state.picture,
                            exact || prescale ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    if (prescale) {
      const int w = kx * state.picture_width;
      const int h = ky * state.picture_height;
      if (!state.scaled || state.scaled_width != w || state.scaled_height != h) {
        if (state.scaled) SDL_DestroyTexture(state.scaled);
        state.scaled = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_TARGET, w, h);
        state.scaled_width = state.scaled ? w : 0;
        state.scaled_height = state.scaled ? h : 0;
        if (state.scaled) SDL_SetTextureScaleMode(state.scaled, SDL_ScaleModeLinear);
      }
      if (state.scaled && SDL_SetRenderTarget(state.renderer, state.scaled) == 0) {
        SDL_RenderCopy(state.renderer, state.picture, nullptr, nullptr);
        source = state.scaled;
      }
      SDL_SetRenderTarget(state.renderer, nullptr);
      if (source != state.scaled) SDL_SetTextureScaleMode(state.picture, SDL_ScaleModeLinear);
    }
  }
  SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
  SDL_RenderClear(state.renderer);
  if (source) SDL_RenderCopy(state.renderer, source, nullptr, &area);
  SDL_RenderPresent(state.renderer);
}

// Whether the window's surface takes the picture's pixels as they are (0xRRGGBB in 32 bits).
bool SurfaceTakesPixels(const SDL_Surface* surface) {
  const SDL_PixelFormat* format = surface->format;
  return format->BytesPerPixel == 4 && format->Rmask == 0xFF0000U && format->Gmask == 0xFF00U &&
         format->Bmask == 0xFFU && format->Amask == 0 && surface->pitch % 4 == 0;
}

// Draws `image` into the window's surface: the whole window when the surface is new (the
// window's size changed), after exposure, the fullscreen toggle or a change of mode, and
// otherwise only the rectangles where `state.changes` has the picture changed since the
// surface was last drawn.
void DrawOnSurface(const platform::DisplayImage& image) {
  SDL_Surface* surface = SDL_GetWindowSurface(state.window);
  if (surface == nullptr || !SurfaceTakesPixels(surface) || image.width == 0) {
    state.surface_whole = true;
    return;
  }
  bool whole = state.surface_whole || surface != state.surface ||
               surface->w != state.surface_width || surface->h != state.surface_height;
  const Rect area = PictureArea(surface->w, surface->h);
  if (!(area == state.scaling.area) || image.width != state.scaling.source_width ||
      image.height != state.scaling.source_height) {
    PlanScaling(image.width, image.height, area, state.scaling);
    whole = true;
  }
  if (!whole && !state.changes.any) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    state.surface_whole = true;
    return;
  }
  auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
  const int pitch = surface->pitch / 4;
  state.updated.clear();
  if (whole) {
    SDL_FillRect(surface, nullptr, 0);
    ScaleInto(state.scaling, image.pixels.data(), area, pixels, pitch);
  } else {
    ChangedRects(state.changes, state.changed);
    for (const Rect& changed : state.changed) {
      const Rect out = OutputRect(state.scaling, changed);
      if (out.w <= 0 || out.h <= 0) continue;
      ScaleInto(state.scaling, image.pixels.data(), out, pixels, pitch);
      state.updated.push_back({out.x, out.y, out.w, out.h});
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const int sent = whole ? SDL_UpdateWindowSurface(state.window)
                   : state.updated.empty()
                       ? 0
                       : SDL_UpdateWindowSurfaceRects(state.window, state.updated.data(),
                                                      static_cast<int>(state.updated.size()));
  state.surface = surface;
  state.surface_width = surface->w;
  state.surface_height = surface->h;
  state.surface_whole = sent != 0;
}

// The surface's present at a frame's start (`frame_begun`) or when the window needs drawing
// again: the picture of the mode shown is brought up to the display where it changed, and
// drawn where it did (or whole).
void PresentOnSurface(std::int64_t frame, bool frame_begun) {
  const bool text = platform::VideoMode() != platform::kGraphicsMode;
  if (text != state.surface_text) state.surface_whole = true;
  state.surface_text = text;
  if (frame_begun || state.surface_whole) {
    if (text) {
      UpdateTextPicture(frame, state.text, state.changes);
    } else {
      UpdateGraphicsPicture(state.graphics, state.changes);
    }
  } else {
    ResetChanges(state.changes, 0, 0, 1, 1);
  }
  DrawOnSurface(text ? state.text.image : state.graphics.image);
}

// Shows the frame running at `now` when it begins: only the newest one, however many began
// since the last look.
void PresentDue(platform::Ticks now) {
  const std::int64_t frame = platform::FramesBegun(now) - 1;
  const bool frame_begun = frame != state.last_frame;
  state.last_frame = frame;
  if (state.draws_on_surface) {
    if (!frame_begun && !state.redraw) return;
    // Exposure, resizing and the fullscreen toggle draw the whole window again.
    if (state.redraw) state.surface_whole = true;
    state.redraw = false;
    PresentOnSurface(frame, frame_begun);
    return;
  }
  bool draw = state.redraw;
  if (frame_begun && DisplayChanged(frame)) {
    platform::RenderDisplay(frame, state.image);
    Upload();
    draw = true;
  }
  if (!draw) return;
  state.redraw = false;
  Draw();
}

}  // namespace

void ToggleFullscreen() {
  state.fullscreen = !state.fullscreen;
  if (state.fullscreen) {
    SDL_GetWindowSize(state.window, &state.windowed_width, &state.windowed_height);
  }
  SDL_SetWindowFullscreen(state.window, state.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!state.fullscreen) {
    // Back at the size it had (without a window manager SDL keeps the fullscreen size).
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(state.window, &width, &height);
    if (width != state.windowed_width || height != state.windowed_height) {
      SDL_SetWindowSize(state.window, state.windowed_width, state.windowed_height);
    }
  }
  SDL_ShowCursor(state.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  state.redraw = true;
}

void MarkTitlePaused(bool paused) {
  if (state.window) SDL_SetWindowTitle(state.window, paused ? "VORN (paused)" : "VORN");
}

namespace {

// Whether the renderer just made draws through OpenGL running on the processor (as under a
// virtual X server or without a graphics driver).
bool RasterizesInSoftware() {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(state.renderer, &info) != 0 || info.name == nullptr ||
      std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  constexpr unsigned kGlRenderer = 0x1F01;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const auto* name = reinterpret_cast<const char*>(get_string(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (std::strstr(name, software) != nullptr) return true;
  }
  return false;
}

// The program's icon on the window, for the desktop's task bar and window switcher.
void SetIcon(SDL_Window* window) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(kWindowIcon), kWindowIconSize, kWindowIconSize, 32,
      kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

void ChooseWindow(int width, int height, bool fullscreen) {
  state.open_width = width;
  state.open_height = height;
  state.open_fullscreen = fullscreen;
}

bool OpenWindow() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  if ((driver == nullptr || *driver == '\0') && (x_display == nullptr || *x_display == '\0') &&
      (wayland_display == nullptr || *wayland_display == '\0')) {
    std::fputs(
        "vorn-loader: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is "
        "set); vorn-capture runs the loader headless\n",
        stderr);
    return false;
  }
  // Unless the user chose SDL's video driver, the window goes on the display the environment
  // names, and on no other: SDL would otherwise go on through its drivers to one that shows
  // nothing (offscreen), and the show would run unseen.
  const bool driver_chosen = driver != nullptr && *driver != '\0';
  std::string drivers;
  std::string named;
  for (const auto& [variable, sdl_driver] :
       {std::pair{"WAYLAND_DISPLAY", "wayland"}, std::pair{"DISPLAY", "x11"}}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    drivers += (drivers.empty() ? "" : ",") + std::string(sdl_driver);
    named += (named.empty() ? "" : ", ") + std::string(variable) + "=" + value;
  }
  if (!driver_chosen) {
    // Over the environment: SDL_VIDEODRIVER may stand there empty.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  auto fail = [](const char* what) {
    std::fprintf(stderr, "vorn-loader: %s: %s; vorn-capture runs the loader headless\n", what,
                 SDL_GetError());
    if (state.renderer) SDL_DestroyRenderer(state.renderer);
    if (state.window) SDL_DestroyWindow(state.window);
    state.renderer = nullptr;
    state.window = nullptr;
    state.draws_on_surface = false;
    CheckLeaksBeforeQuit();
    SDL_Quit();
    return false;
  };
  const std::string cannot_open = "cannot open the display (" + named + ")";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return fail(driver_chosen ? "no display to open a window on" : cannot_open.c_str());
  }
  if (const char* current = SDL_GetCurrentVideoDriver();
      !driver_chosen && current != nullptr &&
      (std::strcmp(current, "offscreen") == 0 || std::strcmp(current, "dummy") == 0)) {
    SDL_SetError("only SDL's %s driver answered", current);
    return fail(cannot_open.c_str());
  }
  state.window = SDL_CreateWindow(
      "VORN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, state.open_width, state.open_height,
      SDL_WINDOW_RESIZABLE | (state.open_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!state.window) return fail("cannot open a window");
  SetIcon(state.window);
  state.renderer = SDL_CreateRenderer(state.window, -1, 0);
  if (state.renderer && RasterizesInSoftware()) {
    // Drawing on the processor ourselves, only where the picture changed, costs a fraction of
    // what a graphics library emulated on the processor costs.
    SDL_DestroyRenderer(state.renderer);
    state.renderer = nullptr;
  }
  if (!state.renderer) {
    // The window's surface is then the display server's own image of the window (shared
    // memory where it can), not a texture of a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(state.window);
    state.draws_on_surface = surface != nullptr && SurfaceTakesPixels(surface);
    if (!state.draws_on_surface) {
      state.renderer = SDL_CreateRenderer(state.window, -1, SDL_RENDERER_SOFTWARE);
      if (!state.renderer) return fail("cannot draw in the window");
    }
  }
  SDL_SetWindowMinimumSize(state.window, 320, 240);
  SDL_StartTextInput();
  if (state.draws_on_surface) {
    SDL_Surface* surface = SDL_GetWindowSurface(state.window);
    if (surface != nullptr) {
      SDL_FillRect(surface, nullptr, 0);
      SDL_UpdateWindowSurface(state.window);
    }
  } else {
    state.targets = SDL_RenderTargetSupported(state.renderer) == SDL_TRUE;
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    SDL_RenderClear(state.renderer);
    SDL_RenderPresent(state.renderer);
  }
  if (state.open_fullscreen) {
    // Alt+Enter goes back to the window at its size.
    state.fullscreen = true;
    state.windowed_width = state.open_width;
    state.windowed_height = state.open_height;
    SDL_ShowCursor(SDL_DISABLE);
  }
  StartClock();
  return true;
}

void PresentIfDue(platform::Ticks now) {
  if (state.renderer || state.draws_on_surface) PresentDue(now);
}

void RedrawWindow() {
  state.redraw = true;
}

void RendererReset() {
  DestroyTextures();
  state.shown.valid = false;
  state.last_frame = -1;
}

bool WindowOpen() {
  return state.window != nullptr;
}

void CloseWindow() {
  DestroyTextures();
  if (state.renderer) SDL_DestroyRenderer(state.renderer);
  if (state.window) SDL_DestroyWindow(state.window);
  state.renderer = nullptr;
  state.window = nullptr;
  state.draws_on_surface = false;
  state.surface = nullptr;
  CheckLeaksBeforeQuit();
  SDL_Quit();
}

}  // namespace hosts::sdl
