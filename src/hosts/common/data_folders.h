// SPDX-License-Identifier: GPL-2.0-or-later
// Where a program looks for its data files (VORN2_2.dat and VORN2_1.dat), the same for every
// host: a folder the user names, the current folder, and the folders that come with the
// executable, so that a build tree, an install to any prefix, and that install moved elsewhere
// all find their data from wherever they are started.
#pragma once

#include <string>
#include <vector>

namespace hosts {

// The data files the program reads from its data folders: the music driver and the song.
inline constexpr const char* kDataFileNames[] = {"VORN2_2.dat", "VORN2_1.dat"};

// The environment variable that names a data folder, as --data-dir does.
inline constexpr const char* kDataDirVariable = "VORN_DATA_DIR";

// Where a program is installed: with the other programs (bin), or, for the show itself, with the
// games (games, as the file system's layout keeps them under /usr; bin under other prefixes).
enum class InstalledIn { kBin, kGames };

// The folders to look in, in order, each once: `chosen` (--data-dir), or else the folder
// VORN_DATA_DIR names; the current folder (when `current_folder`); the executable's own
// folder (the build tree keeps the data beside the programs); and the installed data folder
// found from the executable's folder (share/vorn beside bin or games). Folders that are not set
// are left out.
std::vector<std::string> DataFolders(const std::string& chosen, InstalledIn installed_in,
                                     bool current_folder = true);

}  // namespace hosts
