// SPDX-License-Identifier: GPL-2.0-or-later
// The program on a POSIX system: its arguments and environment are the bytes given, taken as
// UTF-8; SIGPIPE and SIGXFSZ are ignored.
#include "hosts/common/program_system.h"

#include <signal.h>

#include <cstdlib>

namespace hosts {

void StartOnSystem(int&, char**&) {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

std::optional<std::string> EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace hosts
