// The headless backend's sound: rendered in lock-step with the virtual clock, so that after frame
// n exactly round(n x rate / 70.0863) samples exist.
#pragma once

#include <cstdint>
#include <string>

namespace platform::headless {

// Where the sound as heard is written (16-bit stereo WAV); empty for none.
void SetWavOutput(const std::string& path);
// Renders the sound up to the start of frame n.
void AudioAdvanceToFrame(std::int64_t frame);
// Completes the WAV file at the program's end.
void FinishAudio();

}  // namespace platform::headless
