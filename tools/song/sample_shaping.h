// SPDX-License-Identifier: GPL-2.0-or-later
// Shaping a rendered sound into a module sample: a change of rate with a band limit, a fade, and
// a loop whose end runs on into its start. Used by render-samples (docs/song.md).
#pragma once

#include <cstddef>
#include <vector>

namespace song {

// The sound at `to_rate`, low-passed at `cutoff_hz` (below half of both rates) by a windowed
// sinc, so that nothing above the cutoff folds back.
std::vector<double> Resample(const std::vector<double>& sound, double from_rate, double to_rate,
                             double cutoff_hz);

// Fades the last `length` samples out to silence (a raised cosine).
void FadeOut(std::vector<double>& sound, std::size_t length);

struct LoopPoints {
  std::size_t start = 0;
  std::size_t length = 0;
  double match = 0.0;  // correlation of the sound around the start and around the end, -1..1
};

// The even loop start within `search` samples of `start` and the even length within `search` of
// `length` whose surroundings match best: the `window` samples before the loop's end against
// those before its start.
LoopPoints FindLoop(const std::vector<double>& sound, std::size_t start, std::size_t length,
                    std::size_t search, std::size_t window);

// Makes the loop seamless and cuts the sound at its end: the loop's last `fade` samples are
// crossfaded into the `fade` samples that lead up to its start, so that the loop's last sample is
// the one before its start and playing on from the end into the start is continuous.
void CrossfadeLoop(std::vector<double>& sound, const LoopPoints& loop, std::size_t fade);

// Scales the sound so that its largest magnitude is `peak`; a silent sound is left alone.
void Normalize(std::vector<double>& sound, double peak);

}  // namespace song
