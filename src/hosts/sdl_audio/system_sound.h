// SPDX-License-Identifier: GPL-2.0-or-later
// What lies under SDL's sound output on each system: on Linux, ALSA, whose own messages are
// written to standard error unless told otherwise; on Windows, SDL's own outputs alone.
#pragma once

namespace hosts::sdl_audio {

// Keeps the system's sound library quiet on standard error from now on.
void QuietSystemSound();

}  // namespace hosts::sdl_audio
