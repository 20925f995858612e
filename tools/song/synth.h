// SPDX-License-Identifier: GPL-2.0-or-later
// The small synthesiser that turns an instrument's parameters into an 8-bit sample, and the
// making of a sample from a rendered sound file.
#pragma once

#include <cstdint>
#include <vector>

#include "song_model.h"

namespace song {

// An 8-bit signed sample as the module stores it. Lengths and loop points are in bytes and even;
// a one-shot sample has loop_start 0 and loop_length 2 (one word, the format's "no loop").
struct SampleData {
  std::vector<std::int8_t> data;
  int loop_start = 0;
  int loop_length = 2;
  double pitch_error_cents = 0.0;  // of a looped sample's fundamental against its pitch
};

// Makes the sample of one instrument. Every sample starts with two zero bytes. A looped sample
// has an attack part in which every envelope settles, then a steady loop that holds a whole
// number of cycles of every oscillator, so that its end runs on into its start. Throws
// std::invalid_argument for settings that cannot be made (the message names the instrument).
SampleData Synthesize(const Instrument& instrument);

// The sample of an instrument made from a sound file (instrument.sound_file, a WAV file as
// render-samples writes it): scaled to the instrument's peak and rounded to 8 bits, led by two
// zero bytes, its loop taken from the file and the sound cut at the loop's end; a sound without
// a loop is padded to an even length. Throws std::invalid_argument naming the instrument.
SampleData SampleFromFile(const Instrument& instrument);

// The instrument's sample: SampleFromFile when it has a sound file, else Synthesize.
SampleData MakeSample(const Instrument& instrument);

}  // namespace song
