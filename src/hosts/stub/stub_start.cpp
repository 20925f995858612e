// SPDX-License-Identifier: GPL-2.0-or-later
// The stub host's start. A real host reads its command line here (hosts/common/command_line.h;
// hosts/common/show_options.h has the rows the show's programs share), opens its window or
// terminal and its sound, and runs the show between hosts::RunShow's trace and power-on
// (hosts/common/show_start.h).
#include "hosts/stub/stub_host.h"

#include "platform/files.h"
#include "platform/runtime.h"

namespace hosts::stub {

int HostMain(int, char**, void (*program)()) {
  // The data files beside the program (a real host looks where hosts/common/data_folders.h
  // says).
  platform::PowerOn({platform::ExecutableDirectory()});
  return platform::RunProgram(program);
}

}  // namespace hosts::stub
