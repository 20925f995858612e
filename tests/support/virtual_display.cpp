// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vorn_test {

using namespace std::chrono_literals;

// It does not reset when its last client leaves (an xdotool call before the loader connects would
// otherwise leave the loader facing a server that is starting over).
VirtualDisplay::VirtualDisplay(int depth) {
  if (!OnPath("Xvfb")) return;
  int fds[2];
  if (::pipe(fds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = "1280x1024x" + std::to_string(depth);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  pollfd in{fds[0], POLLIN, 0};
  char c;
  while (::poll(&in, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) return;
  // The display number can come before the server listens: wait for its socket.
  const std::string socket = "/tmp/.X11-unix/X" + number;
  struct stat st {};
  for (int i = 0; i < 100 && !(::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)); ++i) {
    std::this_thread::sleep_for(100ms);
  }
  for (int i = 0; i < 100 && !DisplayAnswers(":" + number); ++i) std::this_thread::sleep_for(100ms);
  name_ = ":" + number;
}

void VirtualDisplay::Kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::vector<std::string> WindowEnvironment(const std::string& display,
                                           const std::vector<std::string>& more) {
  // The user's own settings file stays out of the tests (a test that wants one names its own
  // folder in `more`).
  std::vector<std::string> env = {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "-WAYLAND_DISPLAY",
                                  "XDG_CONFIG_HOME=" + NoSettingsFolder()};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

ProcessResult OnDisplay(const std::string& display, std::vector<std::string> argv) {
  return RunProcess(argv, {"DISPLAY=" + display}, "", 30);
}

// SDL may make the window again as it chooses how to draw (a renderer that needs another kind of
// window): the window is the one still standing a moment after it was found.
std::string WaitForWindow(const std::string& display, Background& loader) {
  std::string seen;
  for (int i = 0; i < 300 && loader.Running(); ++i) {
    const auto found = OnDisplay(display, {"xdotool", "search", "--name", "^VORN( |$)"});
    const std::string id =
        found.exit_code == 0 ? found.out.substr(0, found.out.find('\n')) : std::string();
    if (!id.empty() && id == seen) return id;
    if (!id.empty()) {
      OnDisplay(display, {"xdotool", "windowfocus", id});
      std::this_thread::sleep_for(300ms);
    } else {
      std::this_thread::sleep_for(100ms);
    }
    seen = id;
  }
  return "";
}

bool WindowShown(const std::string& display) {
  const auto found = OnDisplay(display, {"xdotool", "search", "--name", "^VORN( |$)"});
  return found.exit_code == 0 && !found.out.empty();
}

void TypeKeys(const std::string& display, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    OnDisplay(display, {"xdotool", "key", key});
    std::this_thread::sleep_for(200ms);
  }
}

}  // namespace vorn_test
