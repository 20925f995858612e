// SPDX-License-Identifier: GPL-2.0-or-later
// The encoder on a POSIX system: found on the PATH, forked into a session of its own (out of the
// terminal's, whose Ctrl+C is for this program), its standard input a pipe with room for a few
// frames, its standard error a file in memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "hosts/common/signals.h"
#include "hosts/headless/encoder_process.h"

namespace hosts::headless {
namespace {

pid_t encoder = -1;
int stream_fd = -1;  // the encoder's standard input
int log_fd = -1;     // what the encoder says, kept in memory

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Moves fd to `target` in the encoder's process, clearing close-on-exec.
void MoveFd(int fd, int target) {
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

}  // namespace

bool HaveEncoder() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (folder.empty()) folder = ".";
    const std::string program = folder + "/ffmpeg";
    struct stat st {};
    if (::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(program.c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

const char* HowToGetEncoder() {
  return "apt-get install ffmpeg";
}

bool StartEncoder(const std::vector<std::string>& arguments, std::string& error) {
  int stream[2];
  CloseFd(log_fd);
  log_fd = ::memfd_create("vorn-capture-encoder-log", MFD_CLOEXEC);
  if (log_fd < 0 || ::pipe2(stream, O_CLOEXEC) != 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    CloseFd(log_fd);
    return false;
  }
  // Room for a few frames in the pipe, so that this program and the encoder run side by side.
  ::fcntl(stream[1], F_SETPIPE_SZ, 1 << 20);
  std::vector<const char*> args = {"ffmpeg"};
  for (const std::string& argument : arguments) args.push_back(argument.c_str());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    ::close(stream[0]);
    ::close(stream[1]);
    CloseFd(log_fd);
    return false;
  }
  if (pid == 0) {
    // Out of the terminal's session: its Ctrl+C is for this program, which ends the video.
    ::setsid();
    ::signal(SIGPIPE, SIG_DFL);
    const int stream_in = ::fcntl(stream[0], F_DUPFD, 10);
    const int log = ::fcntl(log_fd, F_DUPFD, 10);
    const int null = ::open("/dev/null", O_WRONLY);
    MoveFd(stream_in, 0);
    if (null >= 0) MoveFd(null, 1);
    MoveFd(log, 2);
    ::execvp(args[0], const_cast<char* const*>(args.data()));
    ::_exit(kEncoderNotRun);
  }
  ::close(stream[0]);
  encoder = pid;
  stream_fd = stream[1];
  return true;
}

Sent SendToEncoder(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(stream_fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (SignalsCaught() >= 2) return Sent::kGivenUp;
    } else {
      return Sent::kStopped;
    }
  }
  return Sent::kAll;
}

void CloseEncoderInput() {
  CloseFd(stream_fd);
}

int WaitForEncoder(bool stop, bool& stopped) {
  stopped = stop || SignalsCaught() >= 2;
  if (stopped) ::kill(encoder, SIGKILL);
  int status = 0;
  for (;;) {
    if (::waitpid(encoder, &status, 0) == encoder) break;
    if (errno != EINTR) {
      encoder = -1;
      return -1;
    }
    if (SignalsCaught() >= 2 && !stopped) {
      stopped = true;
      ::kill(encoder, SIGKILL);
    }
  }
  encoder = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string EncoderLog() {
  std::string log;
  if (log_fd >= 0 && ::lseek(log_fd, 0, SEEK_SET) == 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(log_fd, buffer, sizeof buffer)) > 0) {
      log.append(buffer, static_cast<std::size_t>(n));
      if (log.size() > 65536) log.erase(0, log.size() - 65536);
    }
  }
  return log;
}

void ForgetEncoder() {
  CloseFd(log_fd);
}

}  // namespace hosts::headless
