// SPDX-License-Identifier: GPL-2.0-or-later
// The programs' command lines, read with getopt_long. A program describes its options in a
// table, one entry an option: its long name, the name of its value (none for a switch), its
// lines in the usage, and what it does with the value. --help and --version come with every
// table, spelt the same in every program.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hosts {

// What an option does with its value (nullptr for an option that takes none): returns "" when
// the value is taken, else why it is not ("'200' is not a whole number from 0 to 100"), which
// is printed after the option's name.
using OptionAction = std::function<std::string(const char* value)>;

struct Option {
  const char* name;        // the long name, without "--"
  const char* value_name;  // "DIR", "WxH", ...; nullptr when the option takes no value
  const char* help;        // its description in the usage; each '\n' begins another line
  OptionAction action;
};

struct CommandLine {
  const char* program;  // "vorn-loader": the usage's and the messages' name
  const char* purpose;  // the usage's line under "usage: PROGRAM [options]"
  std::vector<Option> options;
  const char* more = nullptr;  // printed after the options (keys, environment), or nothing
  // With no argument at all, the usage goes to standard error and the command line is refused.
  bool needs_arguments = false;
};

// Reads the arguments and runs each option's action in their order. Returns -1 when the
// program is to run; otherwise the exit code to end with at once: 0 after --help (the usage on
// standard output) or --version (the program's name and version, its copyright and licence), 74 when standard output
// cannot take them (a closed pipe, said on standard error), 64 after a refusal, said in one line
// on standard error that names what was refused (what it repeats of the command line is cut
// as Echo cuts it).
int ReadCommandLine(const CommandLine& line, int argc, char** argv);

// The program's name for its messages, from the last command line read ("vorn" before any).
const char* ProgramName();
// Says why something is refused, "PROGRAM: message" on standard error; returns the exit code for a
// refused command line, 64 (hosts/common/exit_codes.h).
int Refuse(const std::string& message);

// Ready-made actions.
OptionAction SetSwitch(bool& on);
OptionAction SetText(std::string& text);
// A whole number from low to high.
OptionAction SetWholeNumber(int& number, int low, int high);

}  // namespace hosts
