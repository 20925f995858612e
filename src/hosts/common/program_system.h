// SPDX-License-Identifier: GPL-2.0-or-later
// What every program meets of the system it runs on, the same way everywhere: its arguments and
// its environment as UTF-8 text, its standard output and error as bytes, unchanged; a write that
// the system would answer with a signal failing instead (a pipe whose reader has gone, SIGPIPE:
// EPIPE; past the files' size limit, SIGXFSZ: EFBIG), so that the program can say what it
// could not write and end as it should (its terminal given back); and its lines reaching the
// console or terminal it was started from. POSIX: program_system.cpp; Windows:
// program_system_windows.cpp.
#pragma once

#include <optional>
#include <string>

namespace hosts {

// What every program does first. Takes the program's arguments (on Windows, replaced by the
// system's own wide-character command line as UTF-8, kept for the program's whole run).
void StartOnSystem(int& argc, char**& argv);

// The value of an environment variable as UTF-8 text; nothing when it is not set.
std::optional<std::string> EnvironmentText(const char* name);

}  // namespace hosts
