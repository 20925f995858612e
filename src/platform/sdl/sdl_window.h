// The loader's window: opening it, the signals it answers, and the entry point that runs the
// program in it.
#pragma once

#include <string>
#include <vector>

namespace platform::sdl {

// Opens the window (SDL's video and events only). Without a display, writes one line saying so
// to standard error and returns false.
bool OpenWindow();

// SIGINT counts as Ctrl-Break; SIGTERM and SIGHUP end the program at once with 128 + the signal.
// The handlers only raise flags that the window's sleep looks at.
void CatchSignals();

// Where the data files are looked for: the current folder, the executable's folder, the
// installed data folder.
std::vector<std::string> LoaderDataDirectories();

// Opens the window and runs the program in it; returns the exit code (1 without a display).
int LoaderMain(void (*program)());

}  // namespace platform::sdl
