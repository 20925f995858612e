// SPDX-License-Identifier: GPL-2.0-or-later
// The outputs a command line names, looked at before anything is written: what must not be
// written at all (a named pipe, a device, a data file, one file named twice) is refused.
#pragma once

#include <string>
#include <vector>

namespace hosts {

// An output a command line names: its option and path.
struct NamedOutput {
  std::string option;
  std::string path;
};

// Why the outputs are refused before anything is written, or "" when they are not: an output
// that is a folder, a named pipe (but the standard output's or error's), a socket or a device
// other than /dev/null; one of the data files the program reads from `data_folders` (the same
// file however spelt, through links or "..", or a name the program would find there as one,
// blind to case); two outputs naming the same file; a file named inside what `out_dir` (--out)
// writes itself (summary.json, screens/, frames/).
std::string RefuseOutputs(const std::vector<NamedOutput>& outputs, const std::string& out_dir,
                          const std::vector<std::string>& data_folders);

}  // namespace hosts
