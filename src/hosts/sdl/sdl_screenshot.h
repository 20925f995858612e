// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl+F5: a screenshot of the display as it stands.
#pragma once

#include <string>

namespace hosts::sdl {

// Saves the displayed picture at its own size (320x200, or 720x400 in text mode) as a PNG file
// named by the date and time, in the folder $XDG_PICTURES_DIR names or else the current one;
// one line on standard error says where it went, or why it could not be saved.
void SaveScreenshot();

// The folder screenshots go to.
std::string ScreenshotFolder();

}  // namespace hosts::sdl
