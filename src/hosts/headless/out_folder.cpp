// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/out_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "hosts/common/echo.h"
#include "hosts/common/temporary_names.h"

namespace hosts::headless {
namespace {

// The lock: a file in the folder, held with flock and holding the holder's process id. It goes
// when the run ends; one a run killed outright left is taken over (its lock went with it).
constexpr const char* kLockName = "/.vorn-capture.lock";

int lock_fd = -1;
std::string lock_path;

// The process id the holder wrote, or "" when it has not yet.
std::string HolderOf(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string_view id(text, n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.remove_suffix(1);
  const bool digits = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  return digits ? std::string(id) : "";
}

// A name that is all digits, then `suffix`: the number, or -1.
long long NumberedName(std::string_view name, std::string_view suffix, std::size_t least_digits) {
  if (name.size() < suffix.size() + least_digits ||
      name.substr(name.size() - suffix.size()) != suffix) {
    return -1;
  }
  const std::string_view digits = name.substr(0, name.size() - suffix.size());
  long long n = -1;
  const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return error == std::errc() && at == digits.data() + digits.size() ? n : -1;
}

// Removes the entries of `folder` that `stale` says are an earlier run's.
template <typename Stale>
void RemoveFrom(const std::string& folder, Stale stale) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    if (!stale(std::string_view(entry->d_name))) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
  }
  ::closedir(listing);
}

void GiveUpLock() {
  if (lock_fd < 0) return;
  // Removed while held: a run that opened it meanwhile finds its lock on a file gone, and
  // takes the folder afresh.
  ::unlink(lock_path.c_str());
  ::close(lock_fd);
  lock_fd = -1;
}

}  // namespace

std::string TakeOutFolder(const std::string& out_dir) {
  const std::string why_not = "--out: '" + EchoPath(out_dir) + "' ";
  lock_path = out_dir + kLockName;
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int fd =
        ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return why_not + "cannot be locked: " + std::strerror(errno);
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_nlink > 1) {
      ::close(fd);
      return why_not + "cannot be locked: its lock is not a file of its own";
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      std::string holder;
      // The holder writes its id just after it has the lock.
      for (int look = 0; look < 20 && holder.empty(); ++look) {
        holder = HolderOf(fd);
        if (holder.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ::close(fd);
      if (error != EWOULDBLOCK) return why_not + "cannot be locked: " + std::strerror(error);
      return why_not + "is in use by another run" + (holder.empty() ? "" : ", process " + holder);
    }
    // The lock counts only on the file that is there now (a run that ended may have removed it).
    struct stat there {};
    if (::stat(lock_path.c_str(), &there) != 0 || there.st_ino != held.st_ino ||
        there.st_dev != held.st_dev) {
      ::close(fd);
      continue;
    }
    const std::string id = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) {
      const int error = errno;
      ::unlink(lock_path.c_str());
      ::close(fd);
      return why_not + "cannot be locked: " + std::strerror(error);
    }
    lock_fd = fd;
    static const bool registered = std::atexit(GiveUpLock) == 0;
    (void)registered;
    for (const char* own : {"", "/screens", "/frames"}) RemoveStaleTemporaries(out_dir + own);
    return "";
  }
  return why_not + "cannot be locked: it changes under the lock";
}

void ReleaseOutFolder(const std::string& out_dir, const std::vector<std::int64_t>& frames,
                      int screens) {
  if (lock_fd < 0) return;
  RemoveFrom(out_dir + "/frames", [&frames](std::string_view name) {
    const long long n = NumberedName(name, ".png", 6);
    return n >= 0 && std::find(frames.begin(), frames.end(), n) == frames.end();
  });
  RemoveFrom(out_dir + "/screens", [screens](std::string_view name) {
    const long long n = std::max(NumberedName(name, ".txt", 3), NumberedName(name, ".attr", 3));
    return n > screens;
  });
  GiveUpLock();
}

}  // namespace hosts::headless
