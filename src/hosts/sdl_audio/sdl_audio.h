// SPDX-License-Identifier: GPL-2.0-or-later
// What a host asks of the SDL sound output beyond the platform's seam (platform/audio_out.h):
// which device to play on, how loud, muting, and the list of devices.
#pragma once

#include <string>

namespace hosts::sdl_audio {

struct SoundChoices {
  std::string device;  // SDL's name of the device; empty: the system's default
  int volume = 100;    // percent
  bool muted = false;
};

// Before the output opens.
void ChooseSound(const SoundChoices& choices);

// Mutes, or unmutes, what is heard; the music plays on (and its levels move). Returns whether
// the sound is muted now.
bool ToggleMute();

// Names the devices SDL can play on, one a line on standard output; returns the exit code.
int ListAudioDevices();

}  // namespace hosts::sdl_audio
