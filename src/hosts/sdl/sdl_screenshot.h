// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl+F5: a screenshot of the display as it stands.
#pragma once

#include <string>
#include <vector>

namespace hosts::sdl {

// Saves the displayed picture at its own size (320x200, or 720x400 in text mode) as a PNG file
// named by the date and time, and beside it a copy at 4:3 with sharp pixels (1280x960, or
// 1440x1080 in text mode), in the first of the pictures folders that takes them; one line on
// standard error says where they went (and which folders could not be written), or why they
// could not be saved.
void SaveScreenshot();

// The folders a screenshot may go to, best first, each once and absolute: the pictures folder
// that user-dirs.dirs names ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs),
// the one $XDG_PICTURES_DIR names, ~/Pictures where it is there, and the current folder
// (sdl_pictures.cpp); on Windows, the user's Pictures known folder and the current folder
// (sdl_pictures_windows.cpp).
std::vector<std::string> PicturesFolders();

}  // namespace hosts::sdl
