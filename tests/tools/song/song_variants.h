// SPDX-License-Identifier: GPL-2.0-or-later
// The song with parts of it left out, to hear one part alone: only one channel, or only some
// samples of one channel. What sets the song's course (speed, tempo, jumps and breaks) stays in
// every channel, so that a variant plays as long as the song and loops where it loops.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "song_model.h"

namespace song_test {

// Only channel `channel` (0..3) plays.
song::Song OnlyChannel(const song::Song& song, int channel);

// Only the notes of `samples` in channel `channel` play, with the effects that follow them.
song::Song OnlySamples(const song::Song& song, int channel, const std::set<int>& samples);

// The variant's module bytes, as build-song lays it out.
std::vector<std::uint8_t> ModuleOf(const song::Song& song);

}  // namespace song_test
