// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/term/term_tty.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace hosts::term {
namespace {

// Into the alternate screen, the cursor hidden, no wrapping at the right edge.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
// Back (after cancelling any sequence cut short): the pen and the cursor's shape reset, wrapping
// and the cursor on, the screen as it was.
constexpr char kLeave[] = "\x18\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1049l";

// The signals that end the program by their own action: faults raised by an instruction, which
// comes again when the handler returns, and the others, raised again.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kOtherEndingSignals[] = {SIGABRT, SIGTRAP, SIGSYS,    SIGQUIT, SIGALRM,
                                       SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
                                       SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int kHeld = 2;  // standard output and error

struct Terminal {
  int fd = -1;
  bool taken = false;
  termios saved{};
  // Standard output (1) and error (2) while held: the original kept in `saved_fd`, the program's
  // writes going to `kept_fd`.
  int saved_fd[kHeld] = {-1, -1};
  int kept_fd[kHeld] = {-1, -1};
  struct sigaction previous[NSIG] {};
};

Terminal terminal;

// Only what a signal handler may call from here on (write, read, lseek, dup2, close, tcsetattr).
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// The terminal as it was: its settings, its screen, its cursor and wrapping.
bool Leave(std::string_view last_screen) {
  if (!terminal.taken) return false;
  terminal.taken = false;
  WriteAll(terminal.fd, kLeave, sizeof kLeave - 1);
  WriteAll(terminal.fd, last_screen.data(), last_screen.size());
  ::tcsetattr(terminal.fd, TCSANOW, &terminal.saved);
  return true;
}

void GiveBack(std::string_view last_screen = {}) {
  if (!Leave(last_screen)) last_screen = {};
  for (int i = 0; i < kHeld; ++i) {
    if (terminal.saved_fd[i] < 0) continue;
    const int target = i + 1;
    ::dup2(terminal.saved_fd[i], target);
    ::close(terminal.saved_fd[i]);
    terminal.saved_fd[i] = -1;
    // What the program wrote meanwhile, now where it belongs (its standard output is on its
    // last screen, when that was written).
    if (i == 0 && !last_screen.empty()) {
      ::close(terminal.kept_fd[i]);
      terminal.kept_fd[i] = -1;
      continue;
    }
    char buffer[4096];
    ::lseek(terminal.kept_fd[i], 0, SEEK_SET);
    for (;;) {
      const ssize_t n = ::read(terminal.kept_fd[i], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      WriteAll(target, buffer, static_cast<std::size_t>(n));
    }
    ::close(terminal.kept_fd[i]);
    terminal.kept_fd[i] = -1;
  }
}

void OnEndingSignal(int signal, siginfo_t* info, void*) {
  GiveBack();
  // The signal's own action (or the handler that was there before, such as a sanitizer's):
  // a fault raised by an instruction comes again when the handler returns; any other signal,
  // and a fault sent from outside, is raised again.
  ::sigaction(signal, &terminal.previous[signal], nullptr);
  const bool fault = std::find(std::begin(kFaultSignals), std::end(kFaultSignals), signal) !=
                     std::end(kFaultSignals);
  if (!fault || info == nullptr || info->si_code <= 0) ::raise(signal);
}

// The settings that take the terminal: raw, each byte read as it comes.
void TakeOver() {
  termios raw = terminal.saved;
  ::cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  terminal.taken = true;
  ::tcsetattr(terminal.fd, TCSANOW, &raw);
  WriteAll(terminal.fd, kEnter, sizeof kEnter - 1);
}

// Whether `fd` is the terminal itself.
bool SameTerminal(int fd) {
  struct stat a {};
  struct stat b {};
  return ::isatty(fd) && ::fstat(fd, &a) == 0 && ::fstat(terminal.fd, &b) == 0 &&
         a.st_rdev == b.st_rdev;
}

void HoldOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  for (int i = 0; i < kHeld; ++i) {
    const int target = i + 1;
    if (!SameTerminal(target)) continue;
    const int kept = ::memfd_create(i == 0 ? "vorn-term-stdout" : "vorn-term-stderr", MFD_CLOEXEC);
    if (kept < 0) continue;
    const int saved = ::fcntl(target, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || ::dup2(kept, target) < 0) {
      ::close(kept);
      if (saved >= 0) ::close(saved);
      continue;
    }
    terminal.saved_fd[i] = saved;
    terminal.kept_fd[i] = kept;
  }
}

void ReleaseAtExit() {
  ReleaseTerminal();
}

}  // namespace

bool FindTerminal(std::string& reason) {
  // The terminal that standard input or output is on, by its own name (so that the streams on
  // it are known as such).
  const char* name = nullptr;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
    if (::isatty(fd) && ::ttyname(fd) != nullptr) {
      name = ::ttyname(fd);
      break;
    }
  }
  if (name == nullptr) {
    reason = "no terminal to run in (standard input and output are not one)";
    return false;
  }
  terminal.fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.fd < 0) {
    reason = "no terminal to run in (";
    reason += name;
    reason += ": ";
    reason += std::strerror(errno);
    reason += ")";
    return false;
  }
  if (::tcgetattr(terminal.fd, &terminal.saved) != 0) {
    reason = "the terminal's settings cannot be read (";
    reason += std::strerror(errno);
    reason += ")";
    ::close(terminal.fd);
    terminal.fd = -1;
    return false;
  }
  return true;
}

void TakeTerminal() {
  HoldOutput();
  static const bool registered = std::atexit(ReleaseAtExit) == 0;
  (void)registered;
  TakeOver();
}

void StepAside() {
  std::fflush(stdout);
  std::fflush(stderr);
  Leave({});
}

void StepBack() {
  if (terminal.taken || terminal.fd < 0) return;
  // What the terminal is set to now is what it is given back as (it may have been changed
  // meanwhile).
  ::tcgetattr(terminal.fd, &terminal.saved);
  TakeOver();
}

void Retake() {
  if (!terminal.taken) return StepBack();
  TakeOver();
}

bool InForeground() {
  return terminal.fd >= 0 && ::tcgetpgrp(terminal.fd) == ::getpgrp();
}

void StopJob(bool whole_job) {
  struct sigaction ours {};
  ::sigaction(SIGTSTP, nullptr, &ours);
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // Here the job stands still until it is continued.
  if (whole_job) {
    ::kill(0, SIGTSTP);
  } else {
    ::raise(SIGTSTP);
  }
  ::sigaction(SIGTSTP, &ours, nullptr);
}

void ReleaseTerminal(std::string_view last_screen) {
  std::fflush(stdout);
  std::fflush(stderr);
  GiveBack(last_screen);
}

int TerminalFd() {
  return terminal.fd;
}

TerminalSize ReadTerminalSize() {
  winsize size{};
  TerminalSize result;
  if (::ioctl(terminal.fd, TIOCGWINSZ, &size) != 0) return result;
  result.columns = size.ws_col;
  result.rows = size.ws_row;
  result.pixel_width = size.ws_xpixel;
  result.pixel_height = size.ws_ypixel;
  return result;
}

bool WriteTerminal(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = ::write(terminal.fd, data, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void CatchEndingSignals() {
  struct sigaction ending {};
  ending.sa_sigaction = OnEndingSignal;
  sigemptyset(&ending.sa_mask);
  ending.sa_flags = SA_SIGINFO | SA_NODEFER;
  for (const int signal : kFaultSignals) ::sigaction(signal, &ending, &terminal.previous[signal]);
  for (const int signal : kOtherEndingSignals) {
    ::sigaction(signal, &ending, &terminal.previous[signal]);
  }
}

}  // namespace hosts::term
