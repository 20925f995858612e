// SPDX-License-Identifier: GPL-2.0-or-later
// The show in the terminal it is started from: the terminal taken over for the run, each frame
// that begins drawn into its cells (the text mode one to one, the picture through chafa, only
// the cells that changed since the last frame sent), its keys read in raw mode and entered, and
// what the run cost.
#pragma once

#include <cstdio>
#include <string>

#include "platform/clock.h"

namespace hosts::term {

struct TermOptions {
  bool sixel = false;      // the picture as sixel graphics even where chafa does not detect them
  std::string stats_path;  // where to write what the run cost (JSON); empty: nowhere
};

// Takes the terminal over and runs the program in it, its costs written into `stats` at the end
// (nullptr: nowhere); returns the exit code (1 without a terminal, after one line on standard
// error saying so).
int RunInTerminal(const TermOptions& options, std::FILE* stats, void (*program)());

// Draws the display once a retrace has begun since it was last drawn, while the program sleeps:
// what the program changed at a retrace is on the terminal before the next one.
void PresentIfDue(platform::Ticks now);

// Takes what happened since the last look: the signals (SIGINT is a Ctrl-Break, SIGTERM and
// SIGHUP end the program), a new size, the keys.
void Pump(platform::Ticks now);

// Whether the text mode is shown in a terminal smaller than its 80x25 cells (the picture fits
// any size), with no break pending: the program's time then stands still.
bool TooSmallForText();
// Says so on the screen, in one line: "make the terminal at least 80x25". Meanwhile only a
// break of the keys typed reaches the program.
void ShowTooSmall();

// Sleeps until t, or until a key or a signal comes.
void SleepTo(platform::Ticks now, platform::Ticks t);

// Gives the terminal back as it was, and writes what the run cost (at the program's end). With
// `keep_last_screen` (the program ended by itself), its last text screen is printed into the
// terminal's normal screen, in its colours, where it stays.
void EndSession(bool keep_last_screen);

}  // namespace hosts::term
