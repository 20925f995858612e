// SPDX-License-Identifier: GPL-2.0-or-later
// A host's settings file: the choices of its own command line that a person keeps (the window's
// size, the sound, the setup's answers), as `key = value` lines, taken before the command line,
// which wins. The program itself keeps nothing: only the host's choices are kept here.
//
//   # ~/.config/vorn/vorn-loader.conf
//   window = 1280x960
//   mute = yes
//   answers = 1,1,1,4
//
// A key is an option's name without its dashes; a switch takes yes or no (also true, false, on,
// off, 1, 0); blank lines and lines that begin with # are passed over. A line that is wrong is
// said on standard error with the file's name and its number, and skipped; a file that cannot
// be read is said once and passed over; a file that is not there is no file.
#pragma once

#include <string>
#include <vector>

#include "hosts/common/command_line.h"

namespace hosts {

// The settings file of `program` ("vorn-loader"): $XDG_CONFIG_HOME/vorn/PROGRAM.conf, else
// $HOME/.config/vorn/PROGRAM.conf; "" when neither names a folder.
std::string SettingsFilePath(const char* program);

// The command line of a program with a settings file: `keys` names the options the file may
// set. Reads the command line once to know whether to read the file (--no-config, which is added
// to the options, passes it over; --help and --version end there), then the file, then the
// command line again, over what the file chose. Returns as ReadCommandLine does.
int ReadCommandLineWithSettings(const CommandLine& line, const std::vector<std::string>& keys,
                                int argc, char** argv);

// Takes the settings of the file at `path` (its text `text`) into the options of `rows` that
// `keys` names; each wrong line is said on standard error and skipped. Returns how many lines
// were wrong.
int TakeSettings(const std::string& path, const std::string& text, const std::vector<Option>& rows,
                 const std::vector<std::string>& keys);

}  // namespace hosts
