// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/temporary_names.h"

#include <dirent.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <mutex>
#include <set>

namespace hosts {
namespace {

// A name's last part must stay within the file system's limit with the random part added.
constexpr std::size_t kLongestKeptName = 200;
// The random part's letters, and how many.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kRandomLetters = 8;
constexpr std::size_t kLongestExtension = 16;

bool Gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string NameBeside(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string extension;
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    extension = name.substr(dot);
    name.resize(dot);
  }
  if (extension.size() > kLongestExtension) extension.clear();
  if (name.size() > kLongestKeptName) name.resize(kLongestKeptName);
  unsigned char random[kRandomLetters] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // No random source: the time and the process still make a name unlikely to be taken, and
    // the file is made only if no file of that name exists.
    const auto mix = static_cast<unsigned long>(std::time(nullptr)) * 2654435761u ^
                     static_cast<unsigned long>(::getpid());
    for (std::size_t i = 0; i < sizeof random; ++i)
      random[i] = static_cast<unsigned char>(mix >> (i * 5));
  }
  std::string part;
  for (const unsigned char r : random) part += kLetters[r % (sizeof kLetters - 1)];
  return folder + "." + name + "-" + std::to_string(::getpid()) + "-" + part + extension;
}

pid_t TemporaryOwner(std::string_view name) {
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
    pid_t pid = 0;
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
  const std::string where = folder.empty() ? "." : folder;
  DIR* listing = ::opendir(where.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const pid_t owner = TemporaryOwner(entry->d_name);
    if (owner == 0 || owner == ::getpid() || !Gone(owner)) continue;
    const std::string path = where + "/" + entry->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
      ::unlink(path.c_str());
    }
  }
  ::closedir(listing);
}

}  // namespace hosts
