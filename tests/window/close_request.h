// Talking to an X server directly: whether it answers, and asking a window to close as a window
// manager's close button does (WM_DELETE_WINDOW).
#pragma once

#include <string>

namespace vorn_test {

// True once a client can connect to the display.
bool DisplayAnswers(const std::string& display);

// False when the display cannot be opened.
bool RequestWindowClose(const std::string& display, unsigned long window);

}  // namespace vorn_test
