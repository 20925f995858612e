// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/data_folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/files.h"

// The install's path from its programs' folder to its data folder, relative: the programs find
// their data wherever the tree is installed or moved to.
#ifndef VORN_DATA_FROM_BINDIR
#define VORN_DATA_FROM_BINDIR "../share/vorn"
#endif

namespace hosts {

std::string InstalledDataFolder(const std::string& bin_folder) {
  if (bin_folder.empty()) return "";
  return (std::filesystem::path(bin_folder) / VORN_DATA_FROM_BINDIR).lexically_normal().string();
}

std::vector<std::string> DataFolders(const std::string& chosen, bool current_folder) {
  std::vector<std::string> candidates;
  if (!chosen.empty()) {
    candidates.push_back(chosen);
  } else if (const char* named = std::getenv(kDataDirVariable); named != nullptr) {
    candidates.emplace_back(named);
  }
  if (current_folder) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    candidates.push_back(error ? "." : here.string());
  }
  const std::string beside = platform::ExecutableDirectory();
  candidates.push_back(beside);
  candidates.push_back(InstalledDataFolder(beside));

  std::vector<std::string> folders;
  for (const std::string& folder : candidates) {
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  return folders;
}

}  // namespace hosts
