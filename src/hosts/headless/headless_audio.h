// SPDX-License-Identifier: GPL-2.0-or-later
// The headless backend's sound: rendered in lock-step with the virtual clock, so that after frame
// n exactly round(n x rate / 70.0863) samples exist. The output that the music driver opens is
// pulled here, on the program's thread; while none is open or it is paused, the sound is
// silence.
#pragma once

#include <cstdint>
#include <string>

namespace hosts::headless {

inline constexpr int kAudioRate = 48000;

// Where the sound as heard is written (16-bit stereo WAV, whole or not at all); empty for none.
// False (errno set) when the file cannot be made.
bool SetWavOutput(const std::string& path);
// Renders the sound up to the start of frame n.
void AudioAdvanceToFrame(std::int64_t frame);
// Completes the WAV file at the program's end (a failure is reported and ends the run).
void FinishAudio();

// The number of frames of sound that exist once frame n has begun.
std::int64_t AudioFramesAt(std::int64_t frame);
// Frames of sound rendered so far.
std::int64_t AudioFramesRendered();
// Back to the start: no sound rendered, no output open, no WAV file.
void ResetAudio();

}  // namespace hosts::headless
