// SPDX-License-Identifier: GPL-2.0-or-later
// Every program's outputs (the capture runner's, the trace, the frame log, the terminal's costs)
// are written whole or not at all: each goes into a new file of a random name beside it, moved
// into place once it is complete. The first output that cannot be written is reported in one
// line; the program then ends with exit code 74 (the capture runner at its next wait, and its
// summary says which output it was).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/common/exit_codes.h"

namespace hosts {

struct OutputFile {
  std::string path;       // where the file goes
  std::string temporary;  // where it is written until complete; empty when written in place
  std::FILE* stream = nullptr;
};

// Opens the file that becomes `path`: a new temporary one beside it, never through a link; or
// the null device itself, or a pipe that is the program's standard output or error, written in
// place. False with errno set when it cannot be made.
bool OpenOutput(const std::string& path, OutputFile& file);
// Completes the file: flushed, closed and moved into place (a temporary that another program
// wrote, its stream closed, is only moved). False with errno set when any of that failed;
// nothing is left behind then.
bool CommitOutput(OutputFile& file);
// Gives the file up: closed, and the temporary removed.
void DiscardOutput(OutputFile& file);

// Whether path names the null device (/dev/null, through links too; NUL on Windows).
bool IsDevNull(const std::string& path);
// Whether path names the pipe that the program's standard output or error is (/dev/stdout,
// /dev/fd/2, ...): an output there is a stream, written as it comes, to the reader already there.
bool IsStandardStream(const std::string& path);

// What failed first, for the summary.
struct OutputFailure {
  std::string option;  // "--wav", "--out", ...
  std::string path;
  std::string reason;  // "No space left on device", ...
};

// Notes a failed output. The first one is reported on standard error ("vorn-capture: --wav:
// cannot write 'PATH': REASON"); later ones only end the run sooner.
void OutputFailed(const std::string& option, const std::string& path, const std::string& reason);
// The same with the reason an errno value gives.
void OutputFailedWithError(const std::string& option, const std::string& path, int error);
// nullptr while every output has been written.
const OutputFailure* FirstOutputFailure();

// Removes every temporary not yet moved into place (also run at the process's exit).
void RemoveTemporaries();
// Forgets the failure and the temporaries (for tests that run the program in the same process).
void ResetOutputs();

}  // namespace hosts
