// SPDX-License-Identifier: GPL-2.0-or-later
// The hosts' sound output: a device that pulls 16-bit stereo frames from a function, paused
// until asked to play. SDL's output (the window's and the terminal's) opens a real device (or,
// when there is none, plays into nothing at the real pace as the host's clock goes); the
// headless host pulls the function on the program's thread in lock-step with the virtual clock;
// the web page pulls it on the program's thread too, in the program's waits, ahead of the real
// pace; the stub host has none.
#pragma once

#include <cstdint>

namespace platform {

// Fills `frames` frames (left, right) at the device's rate. `heard_at` is when the first of
// them is heard, in nanoseconds of the monotonic clock; in lock-step it is the virtual time.
using AudioPull = void (*)(std::int16_t* out, int frames, std::int64_t heard_at);

// The `heard_at` of frames that nothing hears (no device, or the sound muted): they are pulled
// on the host's thread as its clock reaches them, and the music's levels are those of the moment.
inline constexpr std::int64_t kHeardNowhere = INT64_MIN;

struct AudioDevice {
  int rate = 48000;
  int buffer_frames = 0;     // frames pulled at a time (0 in lock-step: as many as the clock asks)
  std::int64_t latency = 0;  // nanoseconds from a pull to the hearing of its first frame
  bool lock_step = false;    // pulled on the program's thread, by the virtual clock
  bool real = false;         // a device that sounds (not nothing, not a file)
  // Pulled in the program's waits, on its thread, at least once a frame and also for no frames
  // at all; there is no thread of the output's own, and `heard_at` is on the program's clock.
  bool pulled_in_waits = false;
};

// Opens the output, paused, with `pull` as its source; fills `device`. False when no output
// at all can be had.
bool OpenAudioOutput(AudioPull pull, AudioDevice& device);
// Pauses or resumes the pulling. Once a pause has returned, `pull` is not running and is not
// called again until resumed.
void PauseAudioOutput(bool pause);
// Closes the output; `pull` is never called again. Nothing when none is open.
void CloseAudioOutput();

}  // namespace platform
