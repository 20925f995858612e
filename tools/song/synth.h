// SPDX-License-Identifier: GPL-2.0-or-later
// The small synthesiser that turns an instrument's parameters into an 8-bit sample.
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

}  // namespace song
