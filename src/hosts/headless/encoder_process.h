// SPDX-License-Identifier: GPL-2.0-or-later
// The video's encoder (ffmpeg) as a program of its own, one at a time: found, started with its
// standard input a pipe from this program, its standard output nothing and what it says kept
// aside, and waited for. It runs apart from the console or terminal this program runs in, so
// that a Ctrl+C there reaches this program alone, which then ends the video where the show
// stopped. Each system's way is a file of its own: encoder_process.cpp (POSIX: fork and exec)
// and encoder_process_windows.cpp (CreateProcessW).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hosts::headless {

// Whether there is an encoder to start: ffmpeg on the PATH (on Windows, ffmpeg.exe beside the
// program or on the PATH).
bool HaveEncoder();
// Where to get one, for the line that refuses --video without it.
const char* HowToGetEncoder();

// Starts the encoder with these arguments (after its own name); false with why in `error`.
bool StartEncoder(const std::vector<std::string>& arguments, std::string& error);

enum class Sent {
  kAll,      // everything was taken
  kStopped,  // the encoder stopped taking them (it is gone)
  kGivenUp,  // a second signal came while it was slow to take them (the first ended the show)
};
// Writes to the encoder's standard input.
Sent SendToEncoder(const std::uint8_t* data, std::size_t size);
// Ends the encoder's input: it then completes its file.
void CloseEncoderInput();

// The encoder could not be run (its program was not there, or not a program).
inline constexpr int kEncoderNotRun = 127;
// Waits for the encoder to end and returns its exit code, or -1 when it was stopped or ended
// otherwise. With `stop`, or when a second signal comes while it finishes, it is stopped at
// once and `stopped` is set.
int WaitForEncoder(bool stop, bool& stopped);

// What the encoder said (on its standard error), its last 64 KiB.
std::string EncoderLog();
// Lets go of what is kept of the encoder's run (its log).
void ForgetEncoder();

}  // namespace hosts::headless
