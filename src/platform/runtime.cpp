// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/runtime.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace platform {
namespace {

std::size_t memory_budget = kDefaultMemoryBudget;
// Bytes handed out and not yet returned; it must not pass memory_budget, or the unsigned
// subtraction in GetMemory would wrap.
std::size_t memory_used = 0;
std::string standard_output;
EndReason last_end_reason = EndReason::kExit;
bool song_load_answered = false;
std::uint16_t song_load_error = 0;
std::vector<void (*)()> end_hooks;
std::atomic<VerboseSink> verbose_sink{nullptr};
std::atomic<SongPass> song_pass{SongPass::kNotPlaying};
std::atomic<std::int64_t> song_pass_ended_at{0};

}  // namespace

void EndProgram(int code, EndReason reason) {
  throw ProgramExit{code, reason};
}

void OnProgramEnd(void (*hook)()) {
  end_hooks.push_back(hook);
}

EndReason LastEndReason() {
  return last_end_reason;
}

void PowerOn(std::vector<std::string> data_folders) {
  SetDataDirectories(std::move(data_folders));
  NoteSongPass(SongPass::kNotPlaying);
  ResetVga();
  ResetKeyboard();
}

// ProgramExit is the one exception caught here; another leaves before any hook runs. The reason is
// stored before the hooks so that they can read it.
int RunProgram(void (*program)()) {
  int code = 0;
  EndReason reason = EndReason::kExit;
  try {
    program();
    // Closing the console output at the end checks for a break like any write.
    HonourBreak();
  } catch (const ProgramExit& exit) {
    code = exit.code;
    reason = exit.reason;
  }
  last_end_reason = reason;
  while (!end_hooks.empty()) {
    void (*hook)() = end_hooks.back();
    // Taken off the list before the call, so a hook that registers another gets that one run next,
    // and the list is empty for the next run.
    end_hooks.pop_back();
    hook();
  }
  TraceExit(code);
  std::fflush(stdout);
  backend::ProgramEnding(code);
  return code;
}

std::string RuntimeErrorText(std::uint16_t code, std::string_view place) {
  char digits[8];
  // Modulo 1000 keeps three digits: 2 becomes 002 and 1005 becomes 005. The exit code that
  // StopWithError passes on is not cut.
  std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(code % 1000));
  std::string text = "Runtime error ";
  text += digits;
  text += " at ";
  text += place;
  text += '.';
  return text;
}

void StopWithError(std::uint16_t code, std::string_view place) {
  const std::string text = RuntimeErrorText(code, place);
  WriteStandardOutput(text + "\r\n");
  std::fprintf(stderr, "vorn: %.*s: %.*s\n", static_cast<int>(place.size()), place.data(),
               static_cast<int>(DosErrorText(code).size()), DosErrorText(code).data());
  // The report also stands on the text screen, where a person in front of the window sees it.
  WriteUnchecked(text, true);
  backend::ShowRuntimeError();
  EndProgram(code);
}

std::uint8_t* GetMemory(std::size_t bytes) {
  // With the default budget of 593920 bytes and 500000 in use, 93920 more fit and 93921 give
  // nullptr. The count grows only after the allocation succeeds.
  if (bytes > memory_budget - memory_used) return nullptr;
  auto* block = new (std::nothrow) std::uint8_t[bytes];
  if (block) memory_used += bytes;
  return block;
}

void FreeMemory(std::uint8_t* block, std::size_t bytes) {
  if (!block) return;
  delete[] block;
  // `bytes` has to be the size asked of GetMemory. The clamp holds the count at 0 when a block
  // from before SetMemoryBudget, which restarts the count, comes back.
  memory_used -= std::min(bytes, memory_used);
}

void SetMemoryBudget(std::size_t bytes) {
  memory_budget = bytes;
  memory_used = 0;
}

std::size_t MemoryBudget() {
  return memory_budget;
}

void NoteSongPass(SongPass pass, std::int64_t heard_at) {
  // The time goes in first and the pass after it with release, so a thread that reads the pass
  // through SongPassNow (acquire) and then asks SongPassEndedAt finds the time stored with it or a
  // later one.
  song_pass_ended_at.store(heard_at, std::memory_order_relaxed);
  song_pass.store(pass, std::memory_order_release);
}

SongPass SongPassNow() {
  return song_pass.load(std::memory_order_acquire);
}

std::int64_t SongPassEndedAt() {
  return song_pass_ended_at.load(std::memory_order_relaxed);
}

void NoteSongLoadResult(std::uint16_t error) {
  song_load_answered = true;
  song_load_error = error;
}

bool SongLoadAnswered() {
  return song_load_answered;
}

std::uint16_t SongLoadError() {
  return song_load_error;
}

void SetVerboseSink(VerboseSink sink) {
  verbose_sink.store(sink);
}

void SayVerbose(std::string_view line) {
  // Loaded once, so the pointer tested is the one called even if another thread changes the sink
  // in between.
  if (const VerboseSink sink = verbose_sink.load()) sink(line);
}

const std::string& StandardOutput() {
  return standard_output;
}

void WriteStandardOutput(std::string_view text) {
  standard_output += text;
  // A standard output that cannot take it (a closed pipe) is said once; the program goes on to
  // its end and its explanation on standard error.
  static bool failed = false;
  // Cleared so that the message cannot show an older error; EIO stands in when the failed call set
  // none.
  errno = 0;
  if ((std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
       std::fflush(stdout) != 0) &&
      !failed) {
    failed = true;
    std::fprintf(stderr, "vorn: cannot write to standard output: %s\n",
                 std::strerror(errno != 0 ? errno : EIO));
  }
}

}  // namespace platform
