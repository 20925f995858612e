// SPDX-License-Identifier: GPL-2.0-or-later
// Where a program looks for its data files (VORN2_2.dat and VORN2_1.dat), the same for every
// host: a folder the user names, the current folder, and the folders that come with the
// executable, so that a build tree, an install to any prefix, and that install moved elsewhere
// all find their data from wherever they are started.
#pragma once

#include <string>
#include <vector>

namespace hosts {

// The environment variable that names a data folder, as --data-dir does.
inline constexpr const char* kDataDirVariable = "VORN_DATA_DIR";

// The folders to look in, in order, each once: `chosen` (--data-dir), or else the folder
// VORN_DATA_DIR names; the current folder (when `current_folder`); the executable's own
// folder (the build tree keeps the data beside the programs); and the installed data folder
// found from the executable's folder (share/vorn beside bin). Folders that are not set are left
// out.
std::vector<std::string> DataFolders(const std::string& chosen, bool current_folder = true);

// The installed data folder as seen from a folder of executables: `bin_folder` followed by the
// install's relative path from its programs to its data ("../share/vorn").
std::string InstalledDataFolder(const std::string& bin_folder);

}  // namespace hosts
