// SPDX-License-Identifier: GPL-2.0-or-later
// The program's end: the exit that unwinds to the entry point, the run-time error stop, the
// conventional memory the program takes its blocks from, and the check at the program's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a run ended, for the runner's report.
enum class EndReason { kExit, kMaxSeconds, kKeysExhausted, kWindowClosed, kSignal, kOutputFailed };

// Thrown to end the program; caught only by RunProgram.
struct ProgramExit {
  int code;
  EndReason reason;
};

[[noreturn]] void EndProgram(int code, EndReason reason = EndReason::kExit);

// Puts the machine as it is at power-on (VGA and keyboard reset), its data files looked for in
// `data_folders` in order. Every host does this before RunProgram.
void PowerOn(std::vector<std::string> data_folders);

// Runs the program from the power-on state; returns its exit code. Honours a pending
// Ctrl-Break when the program returns normally (the console output is closed then).
int RunProgram(void (*program)());

EndReason LastEndReason();

// Registers a function that RunProgram calls when the program ends, however it ends, before the
// backend releases the machine (the music driver stops its sound there). Called in the reverse
// order of registration.
void OnProgramEnd(void (*hook)());

// Writes "Runtime error NNN at PLACE." and CR LF to standard output (and onto the text screen
// in the window), a plain explanation to standard error, and ends the program with the code.
[[noreturn]] void StopWithError(std::uint16_t code, std::string_view place);

// The text written by StopWithError for a code and place (without the line end).
std::string RuntimeErrorText(std::uint16_t code, std::string_view place);

// Conventional memory: blocks come out of a fixed budget like the free memory of a DOS machine
// (about 580 KB by default). nullptr when the request cannot be had.
std::uint8_t* GetMemory(std::size_t bytes);
void FreeMemory(std::uint8_t* block, std::size_t bytes);
void SetMemoryBudget(std::size_t bytes);
std::size_t MemoryBudget();
inline constexpr std::size_t kDefaultMemoryBudget = 580 * 1024;

// How far the song has played, as the music driver playing it tells, for a host that waits for
// the end of its first pass (vorn-capture's @song-end). Safe from the sound's thread.
enum class SongPass {
  kNotPlaying,  // no song plays (yet)
  kPlaying,     // the song plays and has not reached its loop point
  kPlayedOnce,  // the song has played once to its loop point, heard at SongPassEndedAt()
  kUntold,      // a song plays whose loop point its driver cannot tell (a driver of the period)
};
// `heard_at`: with kPlayedOnce, when the loop point is heard (the program's clock in lock-step).
void NoteSongPass(SongPass pass, std::int64_t heard_at = 0);
SongPass SongPassNow();
std::int64_t SongPassEndedAt();

// The music driver's answer to the song load (0 for success), for the runner's report.
void NoteSongLoadResult(std::uint16_t error);
// Whether a song load was answered, and its code.
bool SongLoadAnswered();
std::uint16_t SongLoadError();

// Where the lines that --verbose asks for go: the host names a function that writes one line
// (safe from any thread); without one they go nowhere.
using VerboseSink = void (*)(std::string_view line);
void SetVerboseSink(VerboseSink sink);
void SayVerbose(std::string_view line);

// Everything the program wrote to standard output so far (for the runner's report).
const std::string& StandardOutput();
void WriteStandardOutput(std::string_view text);

}  // namespace platform
