// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/option_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/common/echo.h"

namespace hosts {
namespace {

// What a file that is not a plain one is.
const char* NotPlain(mode_t mode) {
  if (S_ISDIR(mode)) return " is a folder, not a plain file";
  if (S_ISFIFO(mode)) return " is a named pipe, not a plain file";
  if (S_ISSOCK(mode)) return " is a socket, not a plain file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return " is a device, not a plain file";
  return " is not a plain file";
}

std::string Size(std::size_t min_size, std::size_t max_size) {
  if (min_size == max_size) return std::to_string(min_size);
  return "from " + std::to_string(min_size) + " to " + std::to_string(max_size);
}

// Closes the file however the read ends.
struct Closer {
  int fd;
  ~Closer() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads from fd to its end, or to one byte more than `most` (which shows there is more): the
// bytes read, or false with errno set when a read fails.
bool ReadToEnd(int fd, std::size_t most, std::vector<std::uint8_t>& bytes) {
  bytes.resize(most + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

}  // namespace

std::string ReadOptionFile(const std::string& path, std::size_t min_size, std::size_t max_size,
                           std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  const std::string named = "'" + EchoPath(path) + "'";
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return "cannot read " + named + ": " + std::strerror(errno);
  const Closer closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "cannot read " + named + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return named + NotPlain(st.st_mode);
  const auto size = static_cast<std::size_t>(st.st_size);
  if (st.st_size < 0 || size < min_size || size > max_size) {
    return named + " holds " + std::to_string(st.st_size) + " bytes, not " +
           Size(min_size, max_size);
  }
  // One byte more than the size allows shows a file that grew since it was looked at.
  if (!ReadToEnd(fd, max_size, bytes)) return "cannot read " + named + ": " + std::strerror(errno);
  const std::size_t got = bytes.size();
  if (got < min_size || got > max_size) {
    const std::string held = std::to_string(got);
    bytes.clear();
    return named + " changed while it was read (" + held + " bytes, not " +
           Size(min_size, max_size) + ")";
  }
  return "";
}

std::string ReadStandardInput(std::size_t max_size, std::vector<std::uint8_t>& bytes) {
  if (!ReadToEnd(STDIN_FILENO, max_size, bytes)) {
    return std::string("cannot read standard input: ") + std::strerror(errno);
  }
  if (bytes.size() > max_size) {
    bytes.clear();
    return "standard input holds more than " + std::to_string(max_size) + " bytes";
  }
  return "";
}

}  // namespace hosts
