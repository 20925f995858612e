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

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/png_writer.h"
#include "platform/headless/video_writer.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace platform::headless {
namespace {

// The whole state of a run, shared by the platform::headless helpers and the platform::backend
// calls. Configure replaces it in one go, so a new run starts at time 0 with frame 1 next.
struct Headless {
  CaptureOptions options;
  Ticks now = 0;
  std::int64_t next_frame = 1;  // the frame whose start is shown next
  std::size_t next_key = 0;
  // Empty when the script has run out, or when the next key waits for the buffer to be read empty;
  // SleepUntil then sees no key event.
  std::optional<Ticks> next_key_due;
  Ticks last_press = 0;
  int screens_written = 0;
  DisplayImage image;
};

Headless state;
// The handler only stores the number, which is all it may do at that point; SleepUntil polls it
// and ends the program from normal code.
volatile std::sig_atomic_t pending_signal = 0;

void OnSignal(int signal) {
  pending_signal = signal;
}

// Both ends of a range count: the range 10 to 12 wants frames 10, 11 and 12.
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
      // A time already past becomes now, since the virtual clock cannot go back.
      state.next_key_due = std::max(key.time, state.now);
      break;
    case ScriptKey::Timing::kAfterPrevious:
      state.next_key_due = state.last_press + key.time;
      break;
    case ScriptKey::Timing::kAfterRead:
      // Pressed once the key before it has been read: when the buffer has run empty.
      if (KeysBuffered() == 0) state.next_key_due = state.now;
      break;
  }
}

// Needs a key left in the script; its callers come here only when next_key_due is set or forced.
void PressNextKey() {
  const ScriptKey& key = state.options.keys[state.next_key];
  if (key.ctrl_break) {
    PressCtrlBreak();
  } else {
    PressKey(key.stroke);
  }
  // Must be set before ScheduleNextKey, which counts a "+" time from this press.
  state.last_press = state.now;
  ++state.next_key;
  ScheduleNextKey();
}

void ShowFrame(std::int64_t frame) {
  // Runs for each frame, wanted or not, so the sound keeps up with the clock; only the drawing is
  // skipped when neither a picture nor the video needs it.
  AudioAdvanceToFrame(frame);
  const bool wanted = !state.options.out_dir.empty() && FrameWanted(frame);
  if (!wanted && !VideoOn()) return;
  RenderDisplay(frame, state.image);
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

// Writes two files with a line per text row. The .txt line loses its trailing spaces, while the
// .attr line keeps two hex digits for every column, so column 5's attribute is at characters 10
// and 11.
void WriteScreen(const std::string& base) {
  std::ofstream text(base + ".txt", std::ios::binary);
  std::ofstream attr(base + ".attr", std::ios::binary);
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    std::string attributes;
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell cell = TextAt(row, column);
      line += static_cast<char>(cell.character);
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X", cell.attribute);
      attributes += hex;
    }
    std::string utf8 = Cp437ToUtf8(line);
    while (!utf8.empty() && utf8.back() == ' ') utf8.pop_back();
    text << utf8 << '\n';
    attr << attributes << '\n';
  }
  // Closing writes out what is still buffered, so a full disk shows in the stream state tested
  // below.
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

const char* EndedName(EndReason reason) {
  switch (reason) {
    case EndReason::kMaxSeconds:
      return "max-seconds";
    case EndReason::kKeysExhausted:
      return "keys-exhausted";
    case EndReason::kWindowClosed:
      return "window-closed";
    case EndReason::kSignal:
      return "signal";
    case EndReason::kExit:
      break;
  }
  return "exit";
}

}  // namespace

int PendingSignal() {
  return pending_signal;
}

// The flags stay zero, without SA_RESTART, so a signal can interrupt a blocking read; ReadStream
// reads again after that. The program ends at its next SleepUntil.
void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void Configure(const CaptureOptions& options) {
  state = Headless{};
  // The options must be in place before the first key is scheduled from them.
  state.options = options;
  ScheduleNextKey();
}

std::int64_t RetracesSoFar() {
  return RetracesBegun(state.now);
}

}  // namespace platform::headless

namespace platform::backend {

using headless::state;

Ticks Now() {
  return state.now;
}

// Moves the clock from event to event until t. With t = 100, a frame at 40 and a key at 70, it
// shows the frame, sets the clock to 70 and presses the key; then it returns at 70 if wake_on_key
// is set, else goes on to 100.
void SleepUntil(Ticks t, bool wake_on_key) {
  for (;;) {
    // Follows the shell's convention for a death by signal: SIGINT, number 2, gives exit code 130.
    if (const int signal = headless::PendingSignal()) EndProgram(128 + signal, EndReason::kSignal);
    const Ticks frame_at = FrameStart(state.next_frame);
    const Ticks key_at = state.next_key_due.value_or(INT64_MAX);
    const Ticks event_at = std::min(frame_at, key_at);
    if (event_at <= t && event_at <= state.options.max_time) {
      // A key can be overdue, so the clock takes the later of the two times and never runs
      // backwards.
      state.now = std::max(state.now, event_at);
      // On a tie the frame goes first, so it shows the screen as it was before the key.
      if (frame_at <= key_at) {
        headless::ShowFrame(state.next_frame++);
      } else {
        headless::PressNextKey();
        if (wake_on_key) return;
      }
      continue;
    }
    // Reached only when no event is left up to the time limit, so frames and keys due exactly at
    // the limit are still handled. The clock stops at the limit, not at t.
    if (t > state.options.max_time) {
      state.now = state.options.max_time;
      EndProgram(124, EndReason::kMaxSeconds);
    }
    state.now = std::max(state.now, t);
    return;
  }
}

void WaitForKey() {
  if (state.next_key >= state.options.keys.size()) EndProgram(125, EndReason::kKeysExhausted);
  // A key still waiting for the buffer to empty is made due now, which also gives the next line a
  // value to read.
  if (!state.next_key_due) state.next_key_due = state.now;
  SleepUntil(*state.next_key_due, true);
}

// GetKey calls this on every request, so each text screen the program asks for a key on is kept,
// numbered from 001. The second half of an extended key makes a screen too.
void KeyRequested() {
  if (state.options.out_dir.empty() || VideoMode() != kTextMode) return;
  char name[32];
  std::snprintf(name, sizeof name, "/screens/%03d", ++state.screens_written);
  headless::WriteScreen(state.options.out_dir + name);
}

void KeyRead(std::uint8_t) {
  // The read may have emptied the buffer, which is what a waiting key needs to get its due time.
  if (!state.next_key_due) headless::ScheduleNextKey();
  // A key due now (it waited for this read) is pressed at once.
  if (state.next_key_due && *state.next_key_due <= state.now) SleepUntil(state.now, false);
}

void ProgramEnding(int exit_code) {
  // Sound, video and trace are completed before the out_dir test, since they can be in use without
  // an output folder.
  headless::FinishAudio();
  std::string video_error;
  if (!headless::FinishVideo(video_error))
    std::fprintf(stderr, "vorn-capture: %s\n", video_error.c_str());
  if (!CloseTrace()) headless::CannotWrite(state.options.trace_path);
  if (state.options.out_dir.empty()) return;
  headless::WriteScreen(state.options.out_dir + "/screens/final");
  std::ofstream summary(state.options.out_dir + "/summary.json", std::ios::binary);
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.9f", ToSeconds(state.now));
  summary << "{\"exit_code\":" << exit_code << ",\"ended\":\""
          << headless::EndedName(LastEndReason()) << "\",\"retraces\":" << RetracesBegun(state.now)
          << ",\"virtual_seconds\":" << seconds << ",\"song_error\":";
  // null says that no song load was answered; a number, 0 included, is the answer itself.
  if (SongLoadAnswered()) {
    summary << SongLoadError();
  } else {
    summary << "null";
  }
  summary << ",\"stdout\":\"" << headless::JsonEscape(StandardOutput()) << "\"}\n";
  summary.close();
  if (!summary) headless::CannotWrite(state.options.out_dir + "/summary.json");
}

void ShowRuntimeError() {}

}  // namespace platform::backend
