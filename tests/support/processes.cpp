// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/capture_run.h"

namespace vorn_test {

using namespace std::chrono_literals;

// Starts a program with fork and exec, its output going to two files, and follows it with waitpid.
// Running collects the exit status once and keeps it in exit_code_; Wait polls through Running,
// and the destructor kills and collects a program that is still going. Out and Err read the files
// afresh at each call, so they also work while the program runs.
Background::Background(const std::vector<std::string>& argv, const std::string& folder,
                       const Launch& launch)
    : out_path_(folder + "/stdout.txt"), err_path_(folder + "/stderr.txt") {
  pid_ = ::fork();
  // Both sides make the group, so that it is there whichever runs first.
  if (launch.own_process_group && pid_ >= 0) ::setpgid(pid_, 0);
  // The parent leaves here, also when fork failed and pid_ is -1. All that follows runs in the
  // child, which must end in exec or _exit and never return into the test.
  if (pid_ != 0) return;
  const int devnull = ::open("/dev/null", O_RDONLY);
  ::dup2(devnull, 0);
  const int out = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // The test's own signal handling is not handed on.
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) ::signal(s, SIG_DFL);
  // _exit skips the exit handlers and buffered output copied from the test process. 126 marks a
  // folder that could not be entered, 127 below a program that could not be started.
  if (!launch.cwd.empty() && ::chdir(launch.cwd.c_str()) != 0) ::_exit(126);
  for (const std::string& e : launch.env) {
    if (!e.empty() && e[0] == '-') {
      ::unsetenv(e.c_str() + 1);
    } else {
      ::putenv(const_cast<char*>(e.c_str()));
    }
  }
  // This has to come after the loop that resets the signals, or SIGXFSZ would be back at its
  // default. An ignored signal stays ignored across exec.
  if (launch.file_size_limit >= 0) {
    // A write past the limit then fails (EFBIG) instead of killing the program.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(launch.file_size_limit),
                       static_cast<rlim_t>(launch.file_size_limit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

Background::~Background() {
  // Running collects a program that has already ended, so the kill goes only to one not yet waited
  // for. The waitpid after it leaves no zombie.
  if (Running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool Background::Running() {
  // Once the status is collected the pid may belong to another process, so it is not waited for
  // again.
  if (pid_ <= 0 || exit_code_) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  if (r == pid_) {
    // A program killed by SIGKILL (9) gives 137, as a shell reports it.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    // waitpid itself failed; storing -1 ends the polling in Wait.
    exit_code_ = -1;
  }
  return false;
}

std::optional<int> Background::Wait(double seconds) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(seconds));
  while (Running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
  return exit_code_;
}

void Background::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

void Background::SignalGroup(int signal) const {
  // A negative pid addresses the process group of that number, which the child leads only when
  // started with own_process_group.
  if (pid_ > 0) ::kill(-pid_, signal);
}

std::string Background::Out() const {
  return ReadFile(out_path_);
}

std::string Background::Err() const {
  return ReadFile(err_path_);
}

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    if (::access((dirs.substr(at, end - at) + "/" + tool).c_str(), X_OK) == 0) return true;
    // Steps over the colon. For "/usr/bin:/bin" the starts are 0 and 9, then 14, which is past the
    // size of 13 and ends the loop.
    at = end + 1;
  }
  return false;
}

}  // namespace vorn_test
