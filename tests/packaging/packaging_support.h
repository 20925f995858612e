// SPDX-License-Identifier: GPL-2.0-or-later
// What the packaging tests share: a whole headless run of an installed or unpacked vorn-capture.
#pragma once

#include <string>
#include <vector>

#include "support/capture_run.h"

namespace vorn_test {

// The setup answered, the picture for three seconds, then a key: the whole show and its end.
inline constexpr const char* kWholeShowKeys = "1 1 1 4 @3s Space";

struct WholeRun {
  ProcessResult process;
  long song_error = -1;  // from the summary; -1 when there is none
};

// What `program --version` says: its name and version, the copyright and the licence, as GNU
// programs give them.
inline std::string VersionText(const std::string& program) {
  return program + " " VORN_VERSION "\nCopyright (C) " VORN_RELEASE_YEAR
                   " The VORN loader's developers\n"
                   "License GPLv2: GNU GPL version 2 "
                   "<https://gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
                   "This is free software: you are free to change and redistribute it.\n"
                   "There is NO WARRANTY, to the extent permitted by law.\n";
}

// Runs `capture` from the root folder with kWholeShowKeys and an output folder named `name`,
// with extra environment entries.
WholeRun RunWholeShow(const std::string& capture, const std::string& name,
                      const std::vector<std::string>& env = {});

}  // namespace vorn_test
