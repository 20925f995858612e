// SPDX-License-Identifier: GPL-2.0-or-later
#include "song_variants.h"

#include "mod_file.h"
#include "synth.h"

namespace song_test {

namespace {

// The effects that steer the whole song rather than the channel they are in.
bool SteersTheSong(const song::Cell& cell) {
  // In module terms 0xB jumps to a position, 0xD breaks off the pattern and 0xF sets speed or
  // tempo.
  return cell.effect == 0xB || cell.effect == 0xD || cell.effect == 0xF;
}

song::Cell Silenced(const song::Cell& cell) {
  // Starts from a default cell, so note and sample are dropped even where a steering effect is
  // carried over.
  song::Cell quiet;
  if (SteersTheSong(cell)) {
    quiet.effect = cell.effect;
    quiet.param = cell.param;
  }
  return quiet;
}

}  // namespace

song::Song OnlyChannel(const song::Song& song, int channel) {
  song::Song out = song;
  for (song::Pattern& pattern : out.patterns) {
    for (song::Row& row : pattern.rows) {
      for (int c = 0; c < song::kChannels; ++c) {
        if (c != channel)
          row[static_cast<std::size_t>(c)] = Silenced(row[static_cast<std::size_t>(c)]);
      }
    }
  }
  return out;
}

song::Song OnlySamples(const song::Song& song, int channel, const std::set<int>& samples) {
  song::Song out = OnlyChannel(song, channel);
  for (song::Pattern& pattern : out.patterns) {
    // Starts afresh in each pattern: rows ahead of its first note or sample number are silenced.
    bool kept = false;  // whether the note sounding in the channel is one of `samples`
    for (song::Row& row : pattern.rows) {
      song::Cell& cell = row[static_cast<std::size_t>(channel)];
      // A row with neither note nor sample number leaves `kept` alone. With samples {3}, a sample
      // 3 note and the bare effect rows after it stay, until a sample 5 note turns `kept` off.
      if (cell.note >= 0 || cell.sample != 0) kept = samples.contains(cell.sample);
      if (!kept) cell = Silenced(cell);
    }
  }
  return out;
}

std::vector<std::uint8_t> ModuleOf(const song::Song& song) {
  std::vector<song::SampleData> samples;
  // Includes instruments the variant no longer plays, keeping the list in step with
  // song.instruments.
  for (const song::Instrument& ins : song.instruments) samples.push_back(song::MakeSample(ins));
  return song::ModuleBytes(song, samples);
}

}  // namespace song_test
