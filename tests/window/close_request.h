// Asking an X window to close, as a window manager's close button does (WM_DELETE_WINDOW).
#pragma once

#include <string>

namespace vorn_test {

// False when the display cannot be opened.
bool RequestWindowClose(const std::string& display, unsigned long window);

}  // namespace vorn_test
