// SPDX-License-Identifier: GPL-2.0-or-later
// The headless backend: time moves only when the program waits. Every frame that begins while
// it sleeps is shown (captured when asked for) and the sound is rendered up to it; scripted keys
// arrive at their times.

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "hosts/common/png_writer.h"
#include "hosts/headless/headless.h"
#include "hosts/headless/headless_audio.h"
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
  platform::DisplayImage image;
};

Headless state;
volatile std::sig_atomic_t pending_signal = 0;

void OnSignal(int signal) {
  pending_signal = signal;
}

bool FrameWanted(std::int64_t frame) {
  return std::any_of(
      state.options.frames.begin(), state.options.frames.end(),
      [frame](const auto& range) { return frame >= range.first && frame <= range.second; });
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
  }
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
  const bool wanted = !state.options.out_dir.empty() && FrameWanted(frame);
  if (!wanted && !VideoOn()) return;
  platform::RenderDisplay(frame, state.image);
  AddVideoFrame(state.image);
  if (!wanted) return;
  char name[32];
  std::snprintf(name, sizeof name, "/frames/%06lld.png", static_cast<long long>(frame));
  if (!WritePng(state.options.out_dir + name, state.image)) {
    std::fprintf(stderr, "vorn-capture: cannot write %s%s\n", state.options.out_dir.c_str(), name);
  }
}

// A file of the run's outputs that could not be written in full.
void CannotWrite(const std::string& path) {
  std::fprintf(stderr, "vorn-capture: cannot write %s in full (is the disk full?)\n", path.c_str());
}

void WriteScreen(const std::string& base) {
  std::ofstream text(base + ".txt", std::ios::binary);
  std::ofstream attr(base + ".attr", std::ios::binary);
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
    text << utf8 << '\n';
    attr << attributes << '\n';
  }
  text.close();
  attr.close();
  // The first screen that fails stands for the rest.
  static bool reported = false;
  if ((!text || !attr) && !reported) {
    reported = true;
    CannotWrite(base + (!text ? ".txt" : ".attr"));
  }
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
    case platform::EndReason::kExit:
      break;
  }
  return "exit";
}

}  // namespace

int PendingSignal() {
  return pending_signal;
}

void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void Configure(const CaptureOptions& options) {
  state = Headless{};
  state.options = options;
  ScheduleNextKey();
}

std::int64_t RetracesSoFar() {
  return platform::RetracesBegun(state.now);
}

}  // namespace hosts::headless

namespace platform::backend {

using hosts::headless::state;

platform::Ticks Now() {
  return state.now;
}

void SleepUntil(platform::Ticks t, bool wake_on_key) {
  for (;;) {
    if (const int signal = hosts::headless::PendingSignal())
      platform::EndProgram(128 + signal, platform::EndReason::kSignal);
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

void WaitForKey() {
  if (state.next_key >= state.options.keys.size())
    platform::EndProgram(125, platform::EndReason::kKeysExhausted);
  if (!state.next_key_due) state.next_key_due = state.now;
  SleepUntil(*state.next_key_due, true);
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
  hosts::headless::FinishAudio();
  std::string video_error;
  if (!hosts::headless::FinishVideo(video_error))
    std::fprintf(stderr, "vorn-capture: %s\n", video_error.c_str());
  if (!platform::CloseTrace()) hosts::headless::CannotWrite(state.options.trace_path);
  if (state.options.out_dir.empty()) return;
  hosts::headless::WriteScreen(state.options.out_dir + "/screens/final");
  std::ofstream summary(state.options.out_dir + "/summary.json", std::ios::binary);
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.9f", platform::ToSeconds(state.now));
  summary << "{\"exit_code\":" << exit_code << ",\"ended\":\""
          << hosts::headless::EndedName(platform::LastEndReason())
          << "\",\"retraces\":" << platform::RetracesBegun(state.now)
          << ",\"virtual_seconds\":" << seconds << ",\"song_error\":";
  if (platform::SongLoadAnswered()) {
    summary << platform::SongLoadError();
  } else {
    summary << "null";
  }
  summary << ",\"stdout\":\"" << hosts::headless::JsonEscape(platform::StandardOutput()) << "\"}\n";
  summary.close();
  if (!summary) hosts::headless::CannotWrite(state.options.out_dir + "/summary.json");
}

void ShowRuntimeError() {}

}  // namespace platform::backend
