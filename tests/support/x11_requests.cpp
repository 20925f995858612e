// SPDX-License-Identifier: GPL-2.0-or-later
// The two requests tests make of an X server directly (the rest goes through xdotool).
#include "support/virtual_display.h"

#include <X11/Xlib.h>

namespace vorn_test {

bool DisplayAnswers(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XCloseDisplay(x);
  return true;
}

bool RequestWindowClose(const std::string& display, unsigned long window) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
  XCloseDisplay(x);
  return true;
}

}  // namespace vorn_test
