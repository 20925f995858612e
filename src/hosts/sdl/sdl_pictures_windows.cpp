// SPDX-License-Identifier: GPL-2.0-or-later
// Where the window's screenshots go on Windows: the user's Pictures known folder (wherever the
// user moved it, OneDrive's included), then the current folder.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "hosts/sdl/sdl_screenshot.h"
#include "platform/system_files.h"

namespace hosts::sdl {
namespace {

std::filesystem::path KnownPictures() {
  PWSTR folder = nullptr;
  std::filesystem::path found;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &folder))) {
    found = std::filesystem::path(folder);
  }
  ::CoTaskMemFree(folder);
  return found;
}

}  // namespace

std::vector<std::string> PicturesFolders() {
  std::vector<std::string> folders;
  for (const std::filesystem::path& candidate : {KnownPictures(), std::filesystem::path(L".")}) {
    if (candidate.empty()) continue;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(candidate, error);
    if (error) folder = candidate;
    try {
      const std::string named = platform::Utf8Text(folder.lexically_normal());
      if (std::find(folders.begin(), folders.end(), named) == folders.end()) {
        folders.push_back(named);
      }
    } catch (const std::exception&) {
      // A name that is not UTF-16 (a lone surrogate) is passed over.
    }
  }
  return folders;
}

}  // namespace hosts::sdl
