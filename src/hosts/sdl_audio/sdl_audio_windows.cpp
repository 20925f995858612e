// SPDX-License-Identifier: GPL-2.0-or-later
// Windows under SDL's sound output: SDL's own outputs (WASAPI, DirectSound), which say nothing
// on standard error but through SDL's log.
#include "hosts/sdl_audio/system_sound.h"

namespace hosts::sdl_audio {

void QuietSystemSound() {}

}  // namespace hosts::sdl_audio
