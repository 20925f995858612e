// The capture runner's command line: runs the whole program on the headless backend.
#pragma once

namespace platform::headless {

// Parses the options, runs the program and returns its exit code (2 for a refused command
// line, before the program starts).
int CaptureMain(int argc, char** argv, void (*program)());

}  // namespace platform::headless
