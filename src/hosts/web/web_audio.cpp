// SPDX-License-Identifier: GPL-2.0-or-later
// The web host's sound output, without a thread of its own: at the wakes of the program the
// sound due by then is pulled from the music driver (once a chunk's worth is due; the music's
// levels at every wake) and handed to the page, which plays each chunk at the frame of the audio
// context it belongs to. Without an audio context the sound is pulled at the clock's pace and
// heard nowhere, so that the music still moves.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "hosts/web/web_audio.h"
#include "platform/audio_out.h"

extern "C" {
// In web_host.js.
int PageAudioRate();
double PageAudioFrame();
double PageAudioLatencyMs();
void PageAudioWrite(const float* samples, int frames, double start);
void PageAudioClear();
}

namespace hosts::web {
namespace {

using platform::Ticks;

// How far ahead of the hearing the sound is mixed: more than the longest gap between two wakes.
constexpr int kLeadMs = 100;
// The sound goes to the page in chunks of at least this much: each chunk wakes the page's audio
// thread, which a chunk at every wake of the program would do some 70 times a second.
constexpr int kChunkMs = 40;

struct Output {
  platform::AudioPull pull = nullptr;
  bool paused = true;
  bool context = false;  // the page's audio context hears the sound
  int rate = 48000;
  bool in_step = false;  // `written` counts in the position's frames
  bool position_from_context = false;
  std::int64_t written = 0;  // the frame up to which sound has been pulled
  std::vector<std::int16_t> pcm;
  std::vector<float> samples;
};

Output output;

// The frame being heard now: the audio context's, or the clock's when there is none.
std::int64_t Position(Ticks now, bool& from_context) {
  const double frame = output.context ? PageAudioFrame() : -1.0;
  from_context = frame >= 0;
  if (from_context) return static_cast<std::int64_t>(frame);
  return now / 1000 * output.rate / 1'000'000;
}

}  // namespace

void FeedAudio(Ticks now) {
  if (!output.pull || output.paused) return;
  bool from_context = false;
  const std::int64_t position = Position(now, from_context);
  if (!output.in_step || from_context != output.position_from_context ||
      output.written < position) {
    // A fresh start, or the sound fell behind: it goes on from what is heard now.
    output.written = position;
    output.position_from_context = from_context;
    output.in_step = true;
  }
  const std::int64_t lead = static_cast<std::int64_t>(output.rate) * kLeadMs / 1000;
  const std::int64_t due = position + lead - output.written;
  const int frames = due < static_cast<std::int64_t>(output.rate) * kChunkMs / 1000
                         ? 0
                         : static_cast<int>(std::min<std::int64_t>(due, 2 * lead));
  const double latency_ms = from_context ? PageAudioLatencyMs() : 0.0;
  const Ticks heard_at =
      now + (output.written - position) * platform::kTicksPerSecond / output.rate +
      static_cast<Ticks>(latency_ms * static_cast<double>(platform::kTicksPerMs));
  output.pcm.resize(2 * static_cast<std::size_t>(frames));
  // Pulled even for no frames: the driver gives the levels due by now at every pull.
  output.pull(output.pcm.data(), frames, heard_at);
  if (from_context && frames > 0) {
    output.samples.resize(output.pcm.size());
    for (std::size_t i = 0; i < output.pcm.size(); ++i)
      output.samples[i] = output.pcm[i] / 32768.0f;
    PageAudioWrite(output.samples.data(), frames, static_cast<double>(output.written));
  }
  output.written += frames;
}

}  // namespace hosts::web

namespace platform {

using hosts::web::output;

bool OpenAudioOutput(AudioPull pull, AudioDevice& device) {
  const int rate = PageAudioRate();
  output = hosts::web::Output{};
  output.context = rate > 0;
  output.rate = output.context ? rate : 48000;
  output.pull = pull;
  device.rate = output.rate;
  device.buffer_frames = output.rate * hosts::web::kLeadMs / 1000;
  device.latency = hosts::web::kLeadMs * kTicksPerMs;
  device.lock_step = false;
  device.pulled_in_waits = true;
  device.real = output.context;
  return true;
}

void PauseAudioOutput(bool pause) {
  if (pause == output.paused) return;
  output.paused = pause;
  output.in_step = false;
  // What is mixed ahead and not yet heard is dropped: a stop is heard at once.
  if (pause && output.context) PageAudioClear();
}

void CloseAudioOutput() {
  PauseAudioOutput(true);
  output.pull = nullptr;
}

}  // namespace platform
