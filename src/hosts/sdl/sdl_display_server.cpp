// SPDX-License-Identifier: GPL-2.0-or-later
// The display server's side of the window: asked what draws for it.
#include "hosts/sdl/sdl_display_server.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#define VORN_X11 1
#endif

namespace hosts::sdl {
namespace {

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

bool WindowInfo(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE;
}

}  // namespace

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

}  // namespace hosts::sdl
