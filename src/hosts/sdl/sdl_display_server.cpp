// SPDX-License-Identifier: GPL-2.0-or-later
// The display server's side of the window on Linux (X11 or Wayland): chosen from the
// environment, asked what draws for it, and watched for going away.
#include "hosts/sdl/sdl_display_server.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#define VORN_X11 1
#endif

namespace hosts::sdl {
namespace {

// Raised from the display library's handlers, looked at by the next look at the events.
volatile std::sig_atomic_t lost = 0;

// A render node (/dev/dri/renderD128 and on) that can be opened: a kernel graphics driver that
// a graphics library would draw with.
bool RenderNodeOpens(std::string& why) {
  for (int n = 128; n < 136; ++n) {
    const std::string node = "/dev/dri/renderD" + std::to_string(n);
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      why = node + " opens";
      return true;
    }
  }
  why = "no render node opens in /dev/dri";
  return false;
}

#ifdef VORN_X11
Window watched_window = 0;
XErrorHandler earlier_error_handler = nullptr;

// The server is gone, or dropped the program: nothing more is sent or read on the connection
// (each later call on it returns at once), and the program ends at its next look at the events.
int OnConnectionBroken(Display*) {
  lost = 1;
  return 0;
}

void OnConnectionBrokenExit(Display*, void*) {
  lost = 1;
}

// The window (or the surface it is drawn from) destroyed from outside: whatever is asked of it
// fails with one of these. Other errors are handled as before.
int OnError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    lost = 1;
    return 0;
  }
  return earlier_error_handler != nullptr ? earlier_error_handler(display, error) : 0;
}
#endif

bool WindowInfo(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE;
}

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

bool ChooseDisplay(DisplayChoice& choice) {
  choice.driver_chosen = Variable("SDL_VIDEODRIVER") != nullptr;
  if (!choice.driver_chosen && Variable("DISPLAY") == nullptr &&
      Variable("WAYLAND_DISPLAY") == nullptr) {
    std::fputs(
        "vorn-loader: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is "
        "set); vorn-capture runs the loader headless\n",
        stderr);
    return false;
  }
  std::string drivers;
  for (const auto& [variable, sdl_driver] :
       {std::pair{"WAYLAND_DISPLAY", "wayland"}, std::pair{"DISPLAY", "x11"}}) {
    const char* value = Variable(variable);
    if (value == nullptr) continue;
    drivers += (drivers.empty() ? "" : ",") + std::string(sdl_driver);
    choice.named += (choice.named.empty() ? "" : ", ") + std::string(variable) + "=" + value;
  }
  if (!choice.driver_chosen) {
    // Over the environment: SDL_VIDEODRIVER may stand there empty.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  }
  return true;
}

bool GraphicsProcessorKnown(SDL_Window* window, std::string& why) {
  SDL_SysWMinfo info;
  if (!WindowInfo(window, info)) return RenderNodeOpens(why);
#ifdef VORN_X11
  if (info.subsystem == SDL_SYSWM_X11) {
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
      int opcode = 0;
      int event = 0;
      int error = 0;
      if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error)) {
        why = std::string("the X server offers ") + extension;
        return true;
      }
    }
    why = "the X server offers neither DRI3, DRI2 nor NV-GLX";
    return false;
  }
#endif
  return RenderNodeOpens(why);
}

void WatchDisplayConnection(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!WindowInfo(window, info)) return;
#ifdef VORN_X11
  if (info.subsystem != SDL_SYSWM_X11) return;
  watched_window = info.info.x11.window;
  XSetIOErrorHandler(OnConnectionBroken);
  XSetIOErrorExitHandler(info.info.x11.display, OnConnectionBrokenExit, nullptr);
  earlier_error_handler = XSetErrorHandler(OnError);
  // The window's destruction is told by an event of the display server's own.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

void NoteSystemEvent(const SDL_Event& event) {
#ifdef VORN_X11
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = message->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched_window) lost = 1;
#else
  (void)event;
#endif
}

bool DisplayConnectionLost() {
  return lost != 0;
}

}  // namespace hosts::sdl
