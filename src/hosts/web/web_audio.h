// SPDX-License-Identifier: GPL-2.0-or-later
// The web host's sound output (platform/audio_out.h), without a thread of its own: it is fed in
// the program's waits.
#pragma once

#include "platform/clock.h"

namespace hosts::web {

// Mixes the sound due by `now` and hands it to the page (at every wake of the program).
void FeedAudio(platform::Ticks now);

}  // namespace hosts::web
