// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host's side of the seam (platform/backend.h): time moves only when the program
// waits. Every frame that begins while it sleeps is shown (captured when asked for) and the sound
// is rendered up to it; scripted keys arrive at their times.
#include "hosts/headless/headless_backend.h"
#include "hosts/headless/out_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/command_line.h"
#include "hosts/common/output_files.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/sharp_scale.h"
#include "hosts/common/signals.h"
#include "hosts/headless/headless_audio.h"
#include "hosts/headless/headless_backend.h"
#include "hosts/headless/out_folder.h"
#include "hosts/headless/video_frames.h"
#include "hosts/headless/video_writer.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace hosts::headless {
namespace {

struct Headless {
  CaptureOptions options;
  platform::Ticks now = 0;
  std::int64_t next_frame = 1;  // the frame whose start is shown next
  std::size_t next_key = 0;
  std::optional<platform::Ticks> next_key_due;
  platform::Ticks last_press = 0;
  int screens_written = 0;
  bool song_end_said = false;  // why @song-end did not wait was said
  std::vector<std::int64_t> frames_written;
  // The frame last saved as a PNG, as palette indices and their palette.
  IndexedFrame saved_frame;
  std::vector<std::uint8_t> scaled_frame;  // saved_frame at --frame-size
};

Headless state;
OutputFile trace_output;

// SIGINT, SIGTERM and SIGHUP end a run at the next wait, with exit code 128 + the signal (the
// interrupt's own code on Windows) and the summary written; 0 while none has come.
int SignalExitCode() {
  if (const int signal = EndingSignal()) return 128 + signal;
  return TakeInterrupt() ? InterruptExitCode() : 0;
}

bool FrameWanted(std::int64_t frame) {
  return std::any_of(
      state.options.frames.begin(), state.options.frames.end(),
      [frame](const auto& range) { return frame >= range.first && frame <= range.second; });
}

// When a key marked @song-end comes, once that can be known: when the song, played once to its
// loop point, begins again. A song that cannot tell (a driver of the period) or that does not
// play (its load failed) lets the key come at once, which is said.
std::optional<platform::Ticks> SongEndDue() {
  const platform::SongPass pass = platform::SongPassNow();
  if (pass == platform::SongPass::kPlayedOnce) {
    return std::max(platform::SongPassEndedAt(), state.now);
  }
  const bool untold = pass == platform::SongPass::kUntold;
  const bool silent = pass == platform::SongPass::kNotPlaying && platform::SongLoadAnswered() &&
                      platform::SongLoadError() != 0;
  if (!untold && !silent) return std::nullopt;
  if (!state.song_end_said) {
    state.song_end_said = true;
    std::fprintf(stderr, "%s: @song-end: %s; the key comes at once\n", ProgramName(),
                 untold ? "the music driver does not tell where its song loops"
                        : "no song plays (it could not be loaded)");
  }
  return state.now;
}

// The due time of the next script key once it can be known.
void ScheduleNextKey() {
  state.next_key_due.reset();
  if (state.next_key >= state.options.keys.size()) return;
  const ScriptKey& key = state.options.keys[state.next_key];
  switch (key.timing) {
    case ScriptKey::Timing::kAt:
      state.next_key_due = std::max(key.time, state.now);
      break;
    case ScriptKey::Timing::kAfterPrevious:
      state.next_key_due = state.last_press + key.time;
      break;
    case ScriptKey::Timing::kAfterRead:
      // Pressed once the key before it has been read: when the buffer has run empty.
      if (platform::KeysBuffered() == 0) state.next_key_due = state.now;
      break;
    case ScriptKey::Timing::kSongEnd:
      state.next_key_due = SongEndDue();
      break;
  }
}

// Whether the next key waits for the song's first pass, its time not yet known.
bool WaitsForTheSong() {
  return !state.next_key_due && state.next_key < state.options.keys.size() &&
         state.options.keys[state.next_key].timing == ScriptKey::Timing::kSongEnd;
}

void PressNextKey() {
  const ScriptKey& key = state.options.keys[state.next_key];
  if (key.ctrl_break) {
    platform::PressCtrlBreak();
  } else {
    platform::PressKey(key.stroke);
  }
  state.last_press = state.now;
  ++state.next_key;
  ScheduleNextKey();
}

void ShowFrame(std::int64_t frame) {
  AudioAdvanceToFrame(frame);
  // The sound up to this frame may have reached the song's loop point.
  if (WaitsForTheSong()) ScheduleNextKey();
  AddVideoFrame(frame);
  if (state.options.out_dir.empty() || !FrameWanted(frame)) return;
  // After a failed output nothing more is written; the run ends at the next wait.
  if (FirstOutputFailure()) return;
  CaptureIndexedFrame(frame, state.saved_frame);
  const IndexedFrame& shown = state.saved_frame;
  PalettePicture picture{shown.width, shown.height, shown.indices.data(), shown.palette.data(),
                         shown.text ? 16 : 256};
  // --frame-size: every frame the same size, each pixel the display's pixel under it.
  if (state.options.frame_width > 0) {
    ScaleSharp(shown.indices.data(), shown.width, shown.height, state.options.frame_width,
               state.options.frame_height, state.scaled_frame);
    picture.width = state.options.frame_width;
    picture.height = state.options.frame_height;
    picture.indices = state.scaled_frame.data();
  }
  char name[32];
  std::snprintf(name, sizeof name, "/frames/%06lld.png", static_cast<long long>(frame));
  const std::string path = state.options.out_dir + name;
  OutputFile file;
  if (!OpenOutput(path, file) || !WritePng(file.stream, picture) || !CommitOutput(file)) {
    const int error = errno;
    DiscardOutput(file);
    OutputFailedWithError("--frames", path, error);
    return;
  }
  state.frames_written.push_back(frame);
}

// Writes a small file whole, or reports it as the output `option` that failed. After a failure
// only the summary is written.
bool WriteWhole(const std::string& option, const std::string& path, const std::string& bytes,
                bool after_failure = false) {
  if (FirstOutputFailure() && !after_failure) return false;
  OutputFile file;
  if (!OpenOutput(path, file) ||
      std::fwrite(bytes.data(), 1, bytes.size(), file.stream) != bytes.size() ||
      !CommitOutput(file)) {
    const int error = errno;
    DiscardOutput(file);
    OutputFailedWithError(option, path, error);
    return false;
  }
  return true;
}

void WriteScreen(const std::string& base) {
  std::string text;
  std::string attr;
  for (int row = 0; row < platform::kTextRows; ++row) {
    std::string line;
    std::string attributes;
    for (int column = 0; column < platform::kTextColumns; ++column) {
      const platform::TextCell cell = platform::TextAt(row, column);
      line += static_cast<char>(cell.character);
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", cell.attribute);
      attributes += hex;
    }
    std::string utf8 = platform::Cp437ToUtf8(line);
    while (!utf8.empty() && utf8.back() == ' ') utf8.pop_back();
    text += utf8 + '\n';
    attr += attributes + '\n';
  }
  if (WriteWhole("--out", base + ".txt", text)) WriteWhole("--out", base + ".attr", attr);
}

std::string JsonEscape(std::string_view s) {
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

const char* EndedName(platform::EndReason reason) {
  switch (reason) {
    case platform::EndReason::kMaxSeconds:
      return "max-seconds";
    case platform::EndReason::kKeysExhausted:
      return "keys-exhausted";
    case platform::EndReason::kWindowClosed:
      return "window-closed";
    case platform::EndReason::kSignal:
      return "signal";
    case platform::EndReason::kOutputFailed:
      return "output-failed";
    case platform::EndReason::kExit:
      break;
  }
  return "exit";
}

std::string JsonText(const std::string& s) {
  return "\"" + JsonEscape(s) + "\"";
}

// The length of the well-formed UTF-8 character at s[i], or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  const auto second = static_cast<unsigned char>(s[i + 1]);
  // Overlong forms, the surrogates and code points past U+10FFFF are not characters.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
    return 0;
  }
  return length;
}

// A file's path as JSON text: its UTF-8 characters as they are, any other byte escaped.
std::string JsonPath(const std::string& path) {
  std::string out = "\"";
  for (std::size_t i = 0; i < path.size();) {
    if (const std::size_t length = Utf8Length(path, i); length > 0) {
      out.append(path, i, length);
      i += length;
    } else {
      out += JsonEscape(std::string_view(path).substr(i, 1));
      ++i;
    }
  }
  return out + "\"";
}

// summary.json, the run's last output: how it ended, and which output failed if one did.
void WriteSummary(int program_exit_code) {
  const OutputFailure* failed = FirstOutputFailure();
  std::string summary;
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.9f", platform::ToSeconds(state.now));
  summary += "{\"exit_code\":" + std::to_string(RunExitCode(program_exit_code)) + ",\"ended\":\"" +
             EndedName(platform::LastEndReason()) +
             "\",\"retraces\":" + std::to_string(platform::RetracesBegun(state.now)) +
             ",\"virtual_seconds\":" + seconds + ",\"song_error\":" +
             (platform::SongLoadAnswered() ? std::to_string(platform::SongLoadError()) : "null");
  summary += ",\"failed_output\":" + (failed ? JsonText(failed->option) : "null") +
             ",\"failed_path\":" + (failed ? JsonPath(failed->path) : "null") +
             ",\"failed_because\":" + (failed ? JsonText(failed->reason) : "null");
  summary += ",\"frames_written\":[";
  for (std::size_t i = 0; i < state.frames_written.size(); ++i) {
    if (i > 0) summary += ',';
    summary += std::to_string(state.frames_written[i]);
  }
  summary += "],\"stdout\":" + JsonText(platform::StandardOutput()) + "}\n";
  // The summary itself failing is the failure it would have named when nothing failed before.
  WriteWhole("--out", state.options.out_dir + "/summary.json", summary, true);
}

}  // namespace

void Configure(const CaptureOptions& options) {
  state = Headless{};
  state.options = options;
  ScheduleNextKey();
}

bool StartTrace(const std::string& path) {
  if (!OpenOutput(path, trace_output)) return false;
  platform::TraceInto(trace_output.stream);
  return true;
}

int RunExitCode(int program_exit_code) {
  return FirstOutputFailure() ? kOutputFailedExitCode : program_exit_code;
}

}  // namespace hosts::headless

namespace platform::backend {

using hosts::headless::state;

platform::Ticks Now() {
  return state.now;
}

void SleepUntil(platform::Ticks t, bool wake_on_key) {
  if (wake_on_key) {
    // The program waits for a key: with none left in the script, the run ends.
    if (state.next_key >= state.options.keys.size())
      platform::EndProgram(125, platform::EndReason::kKeysExhausted);
    if (!state.next_key_due) state.next_key_due = state.now;
  }
  for (;;) {
    if (const int code = hosts::headless::SignalExitCode())
      platform::EndProgram(code, platform::EndReason::kSignal);
    if (const int error = platform::TraceWriteError()) {
      hosts::OutputFailedWithError("--trace", state.options.trace_path, error);
    }
    if (hosts::FirstOutputFailure()) {
      platform::EndProgram(hosts::kOutputFailedExitCode, platform::EndReason::kOutputFailed);
    }
    const platform::Ticks frame_at = platform::FrameStart(state.next_frame);
    const platform::Ticks key_at = state.next_key_due.value_or(INT64_MAX);
    const platform::Ticks event_at = std::min(frame_at, key_at);
    if (event_at <= t && event_at <= state.options.max_time) {
      state.now = std::max(state.now, event_at);
      if (frame_at <= key_at) {
        hosts::headless::ShowFrame(state.next_frame++);
      } else {
        hosts::headless::PressNextKey();
        if (wake_on_key) return;
      }
      continue;
    }
    if (t > state.options.max_time) {
      state.now = state.options.max_time;
      platform::EndProgram(124, platform::EndReason::kMaxSeconds);
    }
    state.now = std::max(state.now, t);
    return;
  }
}

void KeyRequested() {
  if (state.options.out_dir.empty() || platform::VideoMode() != platform::kTextMode) return;
  char name[32];
  std::snprintf(name, sizeof name, "/screens/%03d", ++state.screens_written);
  hosts::headless::WriteScreen(state.options.out_dir + name);
}

void KeyRead(std::uint8_t) {
  if (!state.next_key_due) hosts::headless::ScheduleNextKey();
  // A key due now (it waited for this read) is pressed at once.
  if (state.next_key_due && *state.next_key_due <= state.now) SleepUntil(state.now, false);
}

void ProgramEnding(int exit_code) {
  using namespace hosts;
  using namespace hosts::headless;
  FinishAudio();
  FinishVideo();
  if (trace_output.stream != nullptr) {
    // The run's --trace: complete, it is moved into place.
    platform::CloseTrace();
    const int error = platform::TraceWriteError();
    if (error != 0 || !CommitOutput(trace_output)) {
      const int why = error != 0 ? error : errno;
      DiscardOutput(trace_output);
      OutputFailedWithError("--trace", state.options.trace_path, why);
    }
  } else {
    // A trace opened by its path (a test's) is closed as it was opened.
    platform::CloseTrace();
  }
  if (!state.options.out_dir.empty()) {
    WriteScreen(state.options.out_dir + "/screens/final");
    WriteSummary(exit_code);
    ReleaseOutFolder(state.options.out_dir, state.frames_written, state.screens_written);
  }
  RemoveTemporaries();
}

void ShowRuntimeError() {}

}  // namespace platform::backend
