// SPDX-License-Identifier: GPL-2.0-or-later
// Mono PCM WAV files with an optional loop, as the song's rendered samples are kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace song {

struct WavError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A mono sound: samples in [-1, 1], its rate, and a loop of `loop_length` samples from
// `loop_start` (loop_length 0: none). In the file the loop is the first loop of a "smpl" chunk,
// whose end is the last sample played before the loop starts again.
struct WavSound {
  std::vector<double> samples;
  std::uint32_t rate = 0;
  std::uint32_t loop_start = 0;
  std::uint32_t loop_length = 0;
};

// Writes 16-bit mono PCM, each sample rounded to the nearest step and clipped.
void WriteWav(const std::filesystem::path& path, const WavSound& sound);

// Reads 8- or 16-bit mono PCM. Throws WavError naming the file and what is wrong.
WavSound ReadWav(const std::filesystem::path& path);

}  // namespace song
