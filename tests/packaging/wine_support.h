// SPDX-License-Identifier: GPL-2.0-or-later
// What the Windows tests share: the Windows zip unpacked and a wine prefix of the tests' own
// (made by the ctest fixture vorn_wine, wine_prefix.cmake), the Windows programs run under wine,
// and the comparison of what two runs wrote.
#pragma once

#include <string>
#include <vector>

#include "support/capture_run.h"
#include "support/processes.h"

namespace vorn_test {

// The unpacked zip's folder (vorn-VERSION-windows-x64, its programs and data inside); "" when
// the fixture made none, and then why in `skip`.
struct WindowsBuild {
  std::string folder;
  std::string skip;
};
const WindowsBuild& UnpackedZip();

// How wine is run for programs that open no window: its prefix, no display, no debug output,
// no sound driver of the machine's, more entries.
Launch UnderWine(std::vector<std::string> more = {}, std::string cwd = "");
// How wine is run for a window on the display the test gives it: the prefix of its own, whose
// desktop is made there, and SDL's Windows driver (not the X11 one the native window's tests
// choose).
Launch UnderWineOnDisplay(std::string cwd);
// The command that runs a Windows program under wine.
std::vector<std::string> WineCommand(std::vector<std::string> argv);

// Runs a Windows program under wine, its standard output and error kept in files in `folder`
// (wine's helpers keep what they inherit: no pipe is read to its end), and waits at most
// `seconds`; the exit code is -1 when it did not end.
ProcessResult RunUnderWine(const std::vector<std::string>& argv, const std::string& folder,
                           const Launch& launch, double seconds = 300);

// The files, by their path from each folder, that are in one folder and not the other, or
// differ in a byte; empty when the two hold the same.
std::vector<std::string> DifferingFiles(const std::string& a, const std::string& b);

}  // namespace vorn_test
