// SPDX-License-Identifier: GPL-2.0-or-later
// The stub host's sound output (platform/audio_out.h): none, so the show runs silent. A real host
// opens a device here that calls `pull` for its frames (hosts/sdl_audio plays through SDL), or
// pulls it itself in the program's waits (the web page) or in lock-step with a virtual clock
// (the capture runner).
#include "platform/audio_out.h"

namespace platform {

bool OpenAudioOutput(AudioPull, AudioDevice&) {
  return false;
}

void PauseAudioOutput(bool) {}

void CloseAudioOutput() {}

}  // namespace platform
