// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/temporary_names.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/system_files.h"

namespace hosts {
namespace {

// A name's last part must stay within the file system's limit with the random part added.
constexpr std::size_t kLongestKeptName = 200;
// The random part's letters, and how many.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kRandomLetters = 8;
constexpr std::size_t kLongestExtension = 16;

}  // namespace

PathParts SplitPath(const std::string& path) {
  const std::filesystem::path whole = platform::Utf8Path(path);
  return {platform::Utf8Text(whole.parent_path()), platform::Utf8Text(whole.filename())};
}

std::string FolderOf(const std::string& path) {
  const std::string folder = SplitPath(path).folder;
  return folder.empty() ? "." : folder;
}

std::string NameBeside(const std::string& path) {
  const PathParts parts = SplitPath(path);
  std::string name = parts.name;
  std::string extension;
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    extension = name.substr(dot);
    name.resize(dot);
  }
  if (extension.size() > kLongestExtension) extension.clear();
  if (name.size() > kLongestKeptName) name.resize(kLongestKeptName);
  std::uint8_t random[kRandomLetters] = {};
  if (!platform::RandomBytes(random, sizeof random)) {
    // No random source: the time and the process still make a name unlikely to be taken, and
    // the file is made only if no file of that name exists.
    const auto mix =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) *
            2654435761u ^
        platform::ProcessId();
    for (std::size_t i = 0; i < sizeof random; ++i)
      random[i] = static_cast<std::uint8_t>(mix >> (i * 5));
  }
  std::string part;
  for (const std::uint8_t r : random) part += kLetters[r % (sizeof kLetters - 1)];
  const std::string hidden =
      "." + name + "-" + std::to_string(platform::ProcessId()) + "-" + part + extension;
  return platform::Utf8Text(platform::Utf8Path(parts.folder) / platform::Utf8Path(hidden));
}

std::uint64_t TemporaryOwner(std::string_view name) {
  if (name.size() < 4 || name[0] != '.') return 0;
  // From the right: the extension (from the last dot, without another), the random part, the
  // process's id, each after a dash.
  std::size_t end = name.size();
  if (const std::size_t dot = name.rfind('.'); dot > 0 && name.size() - dot <= kLongestExtension) {
    end = dot;
  }
  for (const std::size_t cut : {name.size(), end}) {
    if (cut < kRandomLetters + 4) continue;
    const std::size_t random = cut - kRandomLetters;
    bool letters = name[random - 1] == '-';
    for (std::size_t i = random; letters && i < cut; ++i) {
      letters = std::isalnum(static_cast<unsigned char>(name[i])) != 0;
    }
    if (!letters) continue;
    const std::size_t dash = name.rfind('-', random - 2);
    if (dash == std::string_view::npos || dash == 0) continue;
    const std::string_view digits = name.substr(dash + 1, random - 2 - dash);
    std::uint64_t pid = 0;
    const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (!digits.empty() && error == std::errc() && at == digits.data() + digits.size() && pid > 0) {
      return pid;
    }
  }
  return 0;
}

void RemoveStaleTemporaries(const std::string& folder) {
  static std::mutex lock;
  static std::set<std::string> looked_at;
  {
    const std::lock_guard hold(lock);
    if (!looked_at.insert(folder).second) return;
  }
  const std::filesystem::path where = platform::Utf8Path(folder.empty() ? "." : folder);
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(where, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::uint64_t owner = TemporaryOwner(platform::Utf8Text(it->path().filename()));
    if (owner == 0 || owner == platform::ProcessId() || !platform::ProcessGone(owner)) continue;
    const std::string path = platform::Utf8Text(it->path());
    if (platform::IsOwnPlainFile(path)) {
      std::error_code removed;
      std::filesystem::remove(it->path(), removed);
    }
  }
}

}  // namespace hosts
