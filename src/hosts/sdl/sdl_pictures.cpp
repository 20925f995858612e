// SPDX-License-Identifier: GPL-2.0-or-later
// Where the window's screenshots go: the user's pictures folder as the desktop names it, and
// the folders after it when that cannot be written. The one place that chooses them.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "hosts/common/option_file.h"
#include "hosts/sdl/sdl_screenshot.h"

namespace hosts::sdl {
namespace {

// user-dirs.dirs is a few lines; anything larger is not one.
constexpr std::size_t kLargestUserDirs = 64 * 1024;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The pictures folder that user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config) names:
// XDG_PICTURES_DIR="$HOME/Pictures" or an absolute path; "" where it names none, or the home
// folder itself (which means none).
std::string UserDirsPictures(const std::string& home) {
  std::string config = Environment("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home.empty() ? "" : home + "/.config";
  if (config.empty()) return "";
  std::vector<std::uint8_t> bytes;
  if (!ReadOptionFile(config + "/user-dirs.dirs", 0, kLargestUserDirs, bytes).empty()) return "";
  const std::string text(bytes.begin(), bytes.end());
  std::string found;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
    std::string value(line.substr(1, line.size() - 2));
    if (value.starts_with("$HOME")) {
      if (home.empty()) continue;
      value = home + value.substr(5);
    }
    if (value.empty() || value[0] != '/') continue;
    // The last line that names it counts.
    found = value;
  }
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found == home ? "" : found;
}

}  // namespace

std::vector<std::string> PicturesFolders() {
  const std::string home = Environment("HOME");
  std::vector<std::string> candidates = {UserDirsPictures(home), Environment("XDG_PICTURES_DIR")};
  std::error_code error;
  if (!home.empty() && std::filesystem::is_directory(home + "/Pictures", error)) {
    candidates.push_back(home + "/Pictures");
  }
  candidates.emplace_back(".");
  std::vector<std::string> folders;
  for (const std::string& candidate : candidates) {
    if (candidate.empty()) continue;
    std::filesystem::path folder = std::filesystem::absolute(candidate, error);
    if (error) folder = candidate;
    const std::string normal = folder.lexically_normal().string();
    const std::string named =
        normal.size() > 1 && normal.back() == '/' ? normal.substr(0, normal.size() - 1) : normal;
    if (std::find(folders.begin(), folders.end(), named) == folders.end()) {
      folders.push_back(named);
    }
  }
  return folders;
}

}  // namespace hosts::sdl
