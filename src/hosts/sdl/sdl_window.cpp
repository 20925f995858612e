// SPDX-License-Identifier: GPL-2.0-or-later
// The window and its drawing: each frame that begins is shown kept at 4:3 and letterboxed.
// Presenting never waits for the screen's refresh, and only what changed in the picture is drawn
// again, so a still picture costs next to nothing. The way of drawing is chosen without loading
// a graphics library into the process: where no graphics processor is known, the window is
// drawn on the processor into its own surface.
#include "hosts/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/program_clock.h"
#include "hosts/common/real_clock.h"
#include "hosts/sdl/frame_changes.h"
#include "hosts/sdl/frame_scaling.h"
#include "hosts/sdl/sdl_display_server.h"
#include "hosts/sdl/sdl_drawing.h"
#include "hosts/sdl/window_icon.h"
#include "platform/backend.h"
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

#if defined(__SANITIZE_THREAD__)
// The X library unlocks its display's lock once more than it locked it when its connection
// breaks in the middle of a call (the display lost); that is the library's, not the program's.
extern "C" const char* __tsan_default_suppressions() {
  return "mutex:libX11.so\n";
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

struct Window {
  WindowSettings settings;
  // The window's size and state when it opens.
  int open_width = 960;
  int open_height = 720;
  bool open_fullscreen = false;

  SDL_Window* window = nullptr;
  // With a renderer (a graphics processor's, or SDL's software one), it draws the window;
  // without one, the window's surface takes the picture enlarged on the processor.
  SDL_Renderer* renderer = nullptr;
  bool draws_on_surface = false;
  bool fullscreen = false;
  int windowed_width = 0;
  int windowed_height = 0;

  // The pictures of the two modes as the window shows them, what changed in them since the last
  // drawing, and what the next drawing must draw: the whole picture after a change of mode, the
  // whole window after a new window size, an exposure, the fullscreen toggle or a drawing that
  // failed.
  GraphicsPicture graphics;
  TextPicture text;
  TileChanges changes;
  std::vector<Rect> changed;
  bool shows_text = false;
  Redraw redraw = Redraw::kWindow;
  std::int64_t last_frame = -1;

  std::FILE* frame_log = nullptr;

  // What the title says.
  bool paused = false;
  bool muted = false;
  bool ended = false;
};

Window state;

// "VORN", "VORN (paused)", "VORN (muted)", "VORN (paused, muted)"; once the program has ended,
// what closes the window.
std::string Title() {
  if (state.ended) return "VORN \u2014 ended, any key closes";
  std::string marks;
  if (state.paused) marks = "paused";
  if (state.muted) marks += marks.empty() ? "muted" : ", muted";
  return marks.empty() ? "VORN" : "VORN (" + marks + ")";
}

// One line a frame taken: its number, when its present began and was done (nanoseconds of the
// program's clock), and whether anything was drawn.
void LogFrame(std::int64_t frame, platform::Ticks began, platform::Ticks done, bool drawn) {
  if (state.frame_log == nullptr) return;
  std::fprintf(state.frame_log, "%lld %lld %lld %d\n", static_cast<long long>(frame),
               static_cast<long long>(began), static_cast<long long>(done), drawn ? 1 : 0);
}

// The frame log's head, once the clock has started.
void BeginFrameLog() {
  if (state.frame_log == nullptr) return;
  std::fprintf(state.frame_log,
               "# vorn-loader frame log: frame, present began, present done (ns of the program's "
               "clock), drawn\n# clock 0 at CLOCK_MONOTONIC %lld ns\n",
               static_cast<long long>(RealClockOrigin()));
}

// The log is the host's start's to complete (hosts::RunShow); the window writes no more to it.
void CloseFrameLog() {
  state.frame_log = nullptr;
}

// Shows the frame running at `now` when it begins: only the newest one, however many began
// since the last look.
void PresentDue(platform::Ticks now) {
  const std::int64_t frame = platform::FramesBegun(now) - 1;
  const bool frame_begun = frame != state.last_frame;
  if (!frame_begun && state.redraw == Redraw::kChanged) return;
  state.last_frame = frame;
  const bool text = platform::VideoMode() != platform::kGraphicsMode;
  if (text != state.shows_text) state.redraw = std::max(state.redraw, Redraw::kPicture);
  state.shows_text = text;
  if (text) {
    UpdateTextPicture(frame, state.text, state.changes);
  } else {
    UpdateGraphicsPicture(state.graphics, state.changes);
  }
  const Redraw redraw = state.redraw;
  bool drawn = false;
  if (redraw != Redraw::kChanged || state.changes.any) {
    state.changed.clear();
    if (redraw == Redraw::kChanged) ChangedRects(state.changes, state.changed);
    const platform::DisplayImage& picture = text ? state.text.image : state.graphics.image;
    const bool done = state.draws_on_surface
                          ? DrawOnSurface(picture, state.changed, redraw)
                          : DrawWithRenderer(picture, state.changed, redraw != Redraw::kChanged);
    // What could not be drawn is drawn with the rest next time.
    state.redraw = done ? Redraw::kChanged : Redraw::kWindow;
    drawn = done;
  }
  // The frame that began while this one was drawn shows the same picture (the program has not
  // run since): it is not drawn again at once, and the next frame is shown at its own start.
  const platform::Ticks after = platform::backend::Now();
  state.last_frame = platform::FramesBegun(after) - 1;
  LogFrame(frame, now, after, drawn);
}

const char* Named(Drawing drawing) {
  return drawing == Drawing::kGpu ? "gpu" : drawing == Drawing::kSurface ? "surface" : "auto";
}

// The way of drawing: what was asked for, or, for `auto`, what the display server says of the
// machine. `why` says what decided it.
Drawing ChooseDrawing(std::string& why) {
  const Drawing asked = state.settings.drawing;
  if (asked != Drawing::kAuto) {
    why = std::string("--renderer ") + Named(asked);
    return asked;
  }
  const char* render_driver = std::getenv("SDL_RENDER_DRIVER");
  if (render_driver != nullptr && *render_driver != '\0') {
    why = std::string("SDL_RENDER_DRIVER names ") + render_driver;
    // SDL's software renderer draws on the processor into the window's surface: the surface
    // drawing gives the same pixels at a fraction of its cost, and keeps to the frames in large
    // windows where it falls behind (--renderer gpu still takes it).
    if (SDL_strcasecmp(render_driver, "software") == 0) {
      why += ", drawn the same on the processor without it";
      return Drawing::kSurface;
    }
    return Drawing::kGpu;
  }
  std::string found;
  const bool gpu = GraphicsProcessorKnown(state.window, found);
  why = gpu ? found : "no graphics processor known: " + found;
  return gpu ? Drawing::kGpu : Drawing::kSurface;
}

// Draws with one of SDL's renderers (SDL picks a graphics processor's where it has one); false
// when none can be had.
bool StartRenderer() {
  state.renderer = SDL_CreateRenderer(state.window, -1, 0);
  if (state.renderer == nullptr) return false;
  StartRendererDrawing(state.renderer, state.window);
  return true;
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

void Say(const std::string& how, const std::string& why) {
  if (state.settings.verbose) {
    std::fprintf(stderr, "vorn-loader: drawing %s (%s)\n", how.c_str(), why.c_str());
  }
}

// Gives back the drawing, the renderer, the window and SDL's video.
void ReleaseWindow() {
  StopRendererDrawing();
  StopSurfaceDrawing();
  if (state.renderer) SDL_DestroyRenderer(state.renderer);
  if (state.window) SDL_DestroyWindow(state.window);
  state.renderer = nullptr;
  state.window = nullptr;
  state.draws_on_surface = false;
  CheckLeaksBeforeQuit();
  SDL_Quit();
}

// The display server takes a title that is not plain ASCII (the ended title's dash) only in a
// locale that has its characters: the program's own stays the C locale but for this call.
void SetTitle(const std::string& title) {
  const char* held = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = held != nullptr ? held : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  SDL_SetWindowTitle(state.window, title.c_str());
  std::setlocale(LC_CTYPE, before.c_str());
}

}  // namespace

void SetWindowSettings(const WindowSettings& settings, std::FILE* frame_log) {
  state.settings = settings;
  state.frame_log = frame_log;
}

void ChooseWindow(int width, int height, bool fullscreen) {
  state.open_width = width;
  state.open_height = height;
  state.open_fullscreen = fullscreen;
}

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
  state.redraw = Redraw::kWindow;
}

void MarkTitle(TitleMark mark, bool on) {
  switch (mark) {
    case TitleMark::kPaused:
      state.paused = on;
      break;
    case TitleMark::kMuted:
      state.muted = on;
      break;
    case TitleMark::kEnded:
      state.ended = on;
      break;
  }
  if (state.window) SetTitle(Title());
}

bool OpenWindow() {
  DisplayChoice display;
  if (!ChooseDisplay(display)) return false;
  const bool driver_chosen = display.driver_chosen;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window's surface is the display server's own image of the window (shared memory where
  // it can), never a texture of a graphics library: SDL's software renderer draws into it too.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  auto fail = [](const char* what) {
    std::fprintf(stderr, "vorn-loader: %s: %s; vorn-capture runs the loader headless\n", what,
                 SDL_GetError());
    ReleaseWindow();
    return false;
  };
  const std::string cannot_open = "cannot open the display (" + display.named + ")";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return fail(driver_chosen ? "no display to open a window on" : cannot_open.c_str());
  }
  if (const char* current = SDL_GetCurrentVideoDriver();
      !driver_chosen && current != nullptr &&
      (std::strcmp(current, "offscreen") == 0 || std::strcmp(current, "dummy") == 0)) {
    SDL_SetError("only SDL's %s driver answered", current);
    return fail(cannot_open.c_str());
  }
  // Hidden until the way of drawing is settled (a renderer may make the window again).
  state.window = SDL_CreateWindow(Title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  state.open_width, state.open_height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN |
                                      (state.open_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!state.window) return fail("cannot open a window");
  SetIcon(state.window);
  std::string why;
  const Drawing drawing = ChooseDrawing(why);
  if (drawing == Drawing::kGpu && StartRenderer()) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(state.renderer, &info);
    Say(std::string("with SDL's ") + (info.name ? info.name : "") + " renderer", why);
  } else {
    if (drawing == Drawing::kGpu)
      why += "; SDL has no renderer here: " + std::string(SDL_GetError());
    state.draws_on_surface = StartSurfaceDrawing(state.window);
    if (!state.draws_on_surface) {
      if (!StartRenderer()) return fail("cannot draw in the window");
      Say("with SDL's software renderer", "the window has no surface of its own");
    } else {
      Say(std::string("on the processor into the window's surface (") + SurfaceFormatName() + ")",
          why);
    }
  }
  SDL_SetWindowMinimumSize(state.window, 320, 240);
  SDL_ShowWindow(state.window);
  if (state.open_fullscreen) {
    // Alt+Enter goes back to the window at its size.
    state.fullscreen = true;
    state.windowed_width = state.open_width;
    state.windowed_height = state.open_height;
    SDL_ShowCursor(SDL_DISABLE);
  }
  WatchDisplayConnection(state.window);
  SDL_StartTextInput();
  state.redraw = Redraw::kWindow;
  state.last_frame = -1;
  StartClock();
  BeginFrameLog();
  return true;
}

void PresentIfDue(platform::Ticks now) {
  if (state.renderer || state.draws_on_surface) PresentDue(now);
}

void RedrawWindow() {
  state.redraw = Redraw::kWindow;
}

void RendererReset() {
  ForgetRendererTextures();
  state.redraw = Redraw::kWindow;
}

bool WindowOpen() {
  return state.window != nullptr;
}

bool HoldsLastScreen() {
  return WindowOpen() && !state.settings.exit_at_end && !DisplayConnectionLost();
}

void CloseWindow() {
  CloseFrameLog();
  if (DisplayConnectionLost()) {
    // Nothing more is asked of a display server that went away or of a window destroyed from
    // outside (SDL would wait for events about it that never come); the process's end takes
    // what is left.
    state.renderer = nullptr;
    state.window = nullptr;
    state.draws_on_surface = false;
    CheckLeaksBeforeQuit();
    return;
  }
  ReleaseWindow();
}

}  // namespace hosts::sdl
