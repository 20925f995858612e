// SPDX-License-Identifier: GPL-2.0-or-later
// The program's files on a POSIX system (Linux): paths are bytes, which the program takes as
// UTF-8; the running program's file is /proc/self/exe.
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/system_files.h"

namespace platform {
namespace {

// Links are followed by the stat and fstat calls that supply the mode here, so a link is classed
// by its target.
FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kPlain;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISFIFO(mode)) return FileKind::kNamedPipe;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  return FileKind::kOther;
}

// An open that a signal interrupted is made again.
int Open(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The stream over fd, or nothing (fd closed) with the error.
std::FILE* Stream(int fd, const char* mode, int& error) {
  // On success the stream owns fd, and closing the stream closes it too.
  std::FILE* stream = ::fdopen(fd, mode);
  if (stream == nullptr) {
    // Saved before the close, which may overwrite errno.
    error = errno;
    ::close(fd);
  }
  return stream;
}

}  // namespace

// A null result has two meanings: with error nonzero the open failed; with error 0 something is
// there but is not a plain file, and kind says what.
std::FILE* OpenPlainFile(const std::string& path, FileKind& kind, int& error) {
  kind = FileKind::kOther;
  error = 0;
  // Not blocking: a named pipe without a writer opens at once, and is then refused.
  const int fd = Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    // A socket, or a device without its driver, cannot be opened at all: it is what it is.
    struct stat st {};
    // A regular file that gives ENXIO keeps its error, so a null result never comes with kPlain
    // and error 0 from this branch.
    if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      kind = KindOf(st.st_mode);
      error = 0;
    }
    return nullptr;
  }
  struct stat st {};
  // Asking the descriptor rather than the path judges the very file that was opened, even if the
  // name has since been given to another.
  if (::fstat(fd, &st) != 0) {
    error = errno;
    ::close(fd);
    return nullptr;
  }
  kind = KindOf(st.st_mode);
  if (kind != FileKind::kPlain) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Stream(fd, "rb", error);
}

std::FILE* CreateNewFile(const std::string& path, int& error) {
  error = 0;
  // O_EXCL makes an existing name fail with EEXIST, a dangling link included, so nothing is
  // overwritten. The umask trims 0666: with 022 the file gets 0644.
  const int fd =
      Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return Stream(fd, "wb", error);
}

bool MoveReplacing(const std::string& from, const std::string& to, int& error) {
  // rename swaps the name in one step but only within one file system; across two it fails with
  // EXDEV.
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  error = errno;
  return false;
}

// Links are followed, so a link and its target get the same identity. On failure identity is left
// untouched.
bool IdentifyFile(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  identity.volume = static_cast<std::uint64_t>(st.st_dev);
  identity.index = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

// True only for a pipe that is also this process's stdout or stderr, matched by device and inode,
// so differing path spellings still match.
bool IsStandardStream(const std::string& path) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !S_ISFIFO(named.st_mode)) return false;
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat stream {};
    if (::fstat(fd, &stream) == 0 && stream.st_dev == named.st_dev &&
        stream.st_ino == named.st_ino) {
      return true;
    }
  }
  return false;
}

std::FILE* OpenStandardStream(const std::string& path, int& error) {
  error = 0;
  // Without O_NONBLOCK, opening a pipe that has no reader would wait; with it, the open fails with
  // ENXIO.
  const int fd = Open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Stream(fd, "wb", error);
}

bool IsOwnPlainFile(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself, so a link is refused even when its target is the user's own
  // plain file.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

const char* NullDevice() {
  return "/dev/null";
}

bool IsNullDevice(const std::string& path) {
  struct stat named {};
  struct stat null {};
  // The device number decides, not the name, so a link to the null device or another node for it
  // also counts.
  return ::stat(path.c_str(), &named) == 0 && ::stat("/dev/null", &null) == 0 &&
         S_ISCHR(named.st_mode) && named.st_rdev == null.st_rdev;
}

bool RandomBytes(std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    // getrandom may give fewer bytes than asked: if 300 are wanted and 256 come, the next round
    // asks for 44.
    const ssize_t n = ::getrandom(bytes, count, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string ExecutablePath() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? "" : exe.string();
}

std::uint64_t ProcessId() {
  return static_cast<std::uint64_t>(::getpid());
}

bool ProcessGone(std::uint64_t id) {
  // Signal 0 delivers nothing and only checks the id. EPERM means the process exists under another
  // user, so only ESRCH counts as gone.
  return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

}  // namespace platform
