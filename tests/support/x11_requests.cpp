// SPDX-License-Identifier: GPL-2.0-or-later
// The requests tests make of an X server directly (the rest goes through xdotool).
#include "support/virtual_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vorn_test {

// Makes three one-off requests of an X server: whether it answers, that a window close, and what
// icon a window carries. Each function opens its own connection from the display name and closes
// it before returning, so no state is shared and the calls may come in any order. A display that
// can't be opened gives false, or an icon left as constructed.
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
  // Window managers ask a window to close with this client message; the program behind it may
  // still clean up or decline.
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server hands the event to the client that created the window.
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
  XCloseDisplay(x);
  // True means the display was reached, not that the window has closed.
  return true;
}

WindowIcon IconOfWindow(const std::string& display, unsigned long window) {
  WindowIcon icon;
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return icon;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The property holds width, height and the pixels, one 32-bit value (a long here) each.
  if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32 && count >= 2) {
    // For format 32 Xlib returns an array of long, even where a long has 64 bits, hence the cast
    // and the mask below.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    icon.width = static_cast<int>(values[0]);
    icon.height = static_cast<int>(values[1]);
    for (unsigned long i = 2; i < count; ++i) {
      icon.argb.push_back(static_cast<std::uint32_t>(values[i] & 0xFFFFFFFFu));
    }
  }
  // Xlib allocates the buffer, so it is released on the path that rejects the property too.
  if (data != nullptr) XFree(data);
  XCloseDisplay(x);
  return icon;
}

}  // namespace vorn_test
