// SPDX-License-Identifier: GPL-2.0-or-later
// Laying the song out as a four-channel "M.K." module, and the rules it has to keep.
#pragma once

#include <cstdint>
#include <vector>

#include "song_model.h"
#include "synth.h"

namespace song {

inline constexpr int kLowestPeriod = 113;
inline constexpr int kHighestPeriod = 856;
inline constexpr std::size_t kMaxFileBytes = 200 * 1024;

// The patterns as stored, numbered 0 .. highest in the order list: undefined numbers are empty,
// and row 00 of the first pattern played carries the start speed and tempo (Fxx) in the last
// channels whose effect is free. Throws SourceError when no channel is free.
std::vector<Pattern> StoredPatterns(const Song& song);

struct PlayReport {
  double seconds = 0.0;  // from the start until the song repeats itself (or ends)
  int loop_order = -1;   // order position the song goes back to, -1 when it just ends
  long rows = 0;
  std::vector<double> order_seconds;  // when each order position first begins (-1: never)
};

// Plays the song through once as a tracker would (speed, tempo, position jumps, pattern
// breaks, pattern delays) and checks on the way that every period stays within 113..856
// (notes, arpeggios, slides), that effect parameters are valid, that jumps and breaks land
// inside the song, and that no pattern loop (E6x) is used. Throws SourceError naming the pattern,
// row and channel.
PlayReport PlaySong(const Song& song);

// The module's bytes. `samples` holds the sample of each of song.instruments, in that order; the
// lines of song.message name the slots without a sample, from the lowest up.
std::vector<std::uint8_t> ModuleBytes(const Song& song, const std::vector<SampleData>& samples);

}  // namespace song
