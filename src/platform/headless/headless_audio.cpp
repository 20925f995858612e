/*
 * The three sound calls do nothing, so no WAV file is written.
 */
#include "platform/headless/headless_audio.h"

namespace platform::headless {

void SetWavOutput(const std::string&) {}
void AudioAdvanceToFrame(std::int64_t) {}
void FinishAudio() {}

}  // namespace platform::headless
