// SPDX-License-Identifier: GPL-2.0-or-later
// What a host asks of the SDL sound output beyond the platform's seam (platform/audio_out.h):
// which device to play on, how loud, muting, holding it still, and the list of devices. When no
// device opens, the output says so in one line on standard error ("PROGRAM: no audio device
// (REASON); the show runs silent") and plays into nothing at the real pace.
#pragma once

#include "hosts/common/show_options.h"

namespace hosts::sdl_audio {

// Before the output opens, after the command line: keeps SDL's log and ALSA's error messages
// off standard error from now on (when there is no sound the output says so itself, once;
// SDL's own diagnostics otherwise come in a dozen lines), and takes the choices. With
// `list_devices`, names the devices SDL can play on instead, one a line on standard output,
// and returns the exit code to end with; otherwise -1.
int StartSound(const SoundChoices& choices, bool list_devices);

// Mutes, or unmutes, what is heard; the music plays on (and its levels move). Returns whether
// the sound is muted now.
bool ToggleMute();

// Holds the sound still (the window's pause): nothing is pulled from the music until it is let
// go, whether or not the program has the output playing.
void HoldSound(bool hold);

// Where nothing hears the sound (no device, or muted), the music is pulled here, on the host's
// thread, up to the present moment: the host calls this at each wake of its clock. Nothing runs
// for the sound between wakes.
void CatchUpUnheardSound();

}  // namespace hosts::sdl_audio
