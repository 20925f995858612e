// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/data_folders.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "hosts/common/program_system.h"
#include "platform/files.h"
#include "platform/system_files.h"

// VORN_DATA_FROM_BINDIR and VORN_DATA_FROM_GAMESDIR (from the build) are the install's paths from
// its programs' folders to its data folder, relative ("../share/vorn"): the programs find their
// data wherever the tree is installed or moved to.

namespace hosts {
namespace {

// The installed data folder as seen from the folder a program is installed in.
std::string InstalledDataFolder(const std::string& program_folder, InstalledIn installed_in) {
  if (program_folder.empty()) return "";
  const char* relative =
      installed_in == InstalledIn::kGames ? VORN_DATA_FROM_GAMESDIR : VORN_DATA_FROM_BINDIR;
  return platform::Utf8Text((platform::Utf8Path(program_folder) / relative).lexically_normal());
}

}  // namespace

std::vector<std::string> DataFolders(const std::string& chosen, InstalledIn installed_in,
                                     bool current_folder) {
  std::vector<std::string> candidates;
  if (!chosen.empty()) {
    candidates.push_back(chosen);
  } else if (const std::optional<std::string> named = EnvironmentText(kDataDirVariable)) {
    candidates.push_back(*named);
  }
  if (current_folder) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    candidates.push_back(error ? "." : platform::Utf8Text(here));
  }
  const std::string beside = platform::ExecutableDirectory();
  candidates.push_back(beside);
  candidates.push_back(InstalledDataFolder(beside, installed_in));
  // The show is installed with the games under /usr and with the other programs elsewhere: from
  // either folder the data is found.
  if (installed_in == InstalledIn::kGames) {
    candidates.push_back(InstalledDataFolder(beside, InstalledIn::kBin));
  }

  std::vector<std::string> folders;
  for (const std::string& folder : candidates) {
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  return folders;
}

}  // namespace hosts
