// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/echo.h"
#include "hosts/common/temporary_names.h"

namespace hosts {
namespace {

std::optional<OutputFailure> first_failure;
std::vector<std::string> temporaries;  // made and not yet moved into place or removed

void Forget(const std::string& temporary) {
  temporaries.erase(std::remove(temporaries.begin(), temporaries.end(), temporary),
                    temporaries.end());
}

void RemoveAtExit() {
  RemoveTemporaries();
}

}  // namespace

bool IsDevNull(const std::string& path) {
  struct stat named {};
  struct stat null {};
  return ::stat(path.c_str(), &named) == 0 && ::stat("/dev/null", &null) == 0 &&
         S_ISCHR(named.st_mode) && named.st_rdev == null.st_rdev;
}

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

bool OpenOutput(const std::string& path, OutputFile& file) {
  file = OutputFile{};
  file.path = path;
  if (IsDevNull(path)) {
    file.stream = std::fopen("/dev/null", "wb");
    return file.stream != nullptr;
  }
  if (IsStandardStream(path)) {
    // Its reader is there already: the open does not wait for one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.stream = ::fdopen(fd, "wb");
    if (file.stream == nullptr) ::close(fd);
    return file.stream != nullptr;
  }
  static const bool registered = std::atexit(RemoveAtExit) == 0;
  (void)registered;
  // What a run killed outright left here goes first.
  const std::size_t slash = path.rfind('/');
  RemoveStaleTemporaries(slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash));
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string temporary = NameBeside(path);
    const int fd = ::open(temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    temporaries.push_back(temporary);
    file.temporary = temporary;
    file.stream = ::fdopen(fd, "wb");
    if (file.stream == nullptr) {
      const int error = errno;
      ::close(fd);
      DiscardOutput(file);
      errno = error;
      return false;
    }
    return true;
  }
  errno = EEXIST;
  return false;
}

bool CommitOutput(OutputFile& file) {
  bool written = true;
  int error = 0;
  if (file.stream != nullptr) {
    errno = 0;
    written = std::fflush(file.stream) == 0 && std::ferror(file.stream) == 0;
    error = errno != 0 ? errno : EIO;
    const bool closed = std::fclose(file.stream) == 0;
    file.stream = nullptr;
    if (written && !closed) {
      written = false;
      error = errno != 0 ? errno : EIO;
    }
  } else if (file.temporary.empty()) {
    written = false;
    error = EIO;
  }
  if (written && !file.temporary.empty()) {
    if (::rename(file.temporary.c_str(), file.path.c_str()) != 0) {
      written = false;
      error = errno;
    } else {
      Forget(file.temporary);
      file.temporary.clear();
    }
  }
  if (!written) {
    DiscardOutput(file);
    errno = error;
  }
  return written;
}

void DiscardOutput(OutputFile& file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
  if (!file.temporary.empty()) {
    ::unlink(file.temporary.c_str());
    Forget(file.temporary);
    file.temporary.clear();
  }
}

void OutputFailed(const std::string& option, const std::string& path, const std::string& reason) {
  if (first_failure) return;
  first_failure = OutputFailure{option, path, reason};
  std::fprintf(stderr, "%s: %s: cannot write '%s': %s\n", ProgramName(), option.c_str(),
               EchoPath(path).c_str(), reason.c_str());
}

void OutputFailedWithError(const std::string& option, const std::string& path, int error) {
  OutputFailed(option, path, std::strerror(error != 0 ? error : EIO));
}

const OutputFailure* FirstOutputFailure() {
  return first_failure ? &*first_failure : nullptr;
}

void RemoveTemporaries() {
  for (const std::string& temporary : temporaries) ::unlink(temporary.c_str());
  temporaries.clear();
}

void ResetOutputs() {
  RemoveTemporaries();
  first_failure.reset();
}

}  // namespace hosts
