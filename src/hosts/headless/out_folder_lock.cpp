// SPDX-License-Identifier: GPL-2.0-or-later
// The --out folder's lock on a POSIX system: flock on the lock file, which holds the holder's
// process id. A lock file another run removed while this one opened it is not the one there
// now, and is opened again.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "hosts/headless/out_folder_lock.h"

namespace hosts::headless {
namespace {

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

}  // namespace

std::string LockFolderFile(const std::string& path) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return std::string("cannot be locked: ") + std::strerror(errno);
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_nlink > 1) {
      ::close(fd);
      return "cannot be locked: its lock is not a file of its own";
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
      if (error != EWOULDBLOCK) return std::string("cannot be locked: ") + std::strerror(error);
      return "is in use by another run" + (holder.empty() ? "" : ", process " + holder);
    }
    // The lock counts only on the file that is there now (a run that ended may have removed it).
    struct stat there {};
    if (::stat(path.c_str(), &there) != 0 || there.st_ino != held.st_ino ||
        there.st_dev != held.st_dev) {
      ::close(fd);
      continue;
    }
    const std::string id = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) {
      const int error = errno;
      ::unlink(path.c_str());
      ::close(fd);
      return std::string("cannot be locked: ") + std::strerror(error);
    }
    lock_fd = fd;
    lock_path = path;
    return "";
  }
  return "cannot be locked: it changes under the lock";
}

void UnlockFolderFile() {
  if (lock_fd < 0) return;
  // Removed while held: a run that opened it meanwhile finds its lock on a file gone, and
  // takes the folder afresh.
  ::unlink(lock_path.c_str());
  ::close(lock_fd);
  lock_fd = -1;
}

}  // namespace hosts::headless
