// SPDX-License-Identifier: GPL-2.0-or-later
// Programs started from tests in the background (to be signalled, or looked at while they run),
// and the tools found on the PATH.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vorn_test {

// How a program is started: environment entries ("NAME=value", or "-NAME" to remove one), its
// working folder, and a limit on the size of the files it writes (the writes past it fail).
struct Launch {
  std::vector<std::string> env;
  std::string cwd;
  long file_size_limit = -1;
  // In a process group of its own, as a terminal starts a command (see SignalGroup).
  bool own_process_group = false;
};

// A program started in the background, its standard output and error going to files.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const std::string& folder,
             const Launch& launch = {});
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Running();
  // The exit code (128 + signal when killed), or nothing while still running after `seconds`.
  std::optional<int> Wait(double seconds);
  void Signal(int signal) const;
  // The signal to the program's whole process group, as a terminal's Ctrl+C sends it (with
  // own_process_group).
  void SignalGroup(int signal) const;
  std::string Out() const;
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::string out_path_;
  std::string err_path_;
};

// Whether a program of that name is on the PATH.
bool OnPath(const std::string& tool);

}  // namespace vorn_test
