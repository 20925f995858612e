// SPDX-License-Identifier: GPL-2.0-or-later
#include "sample_shaping.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace song {

namespace {

// Zero crossings of the sinc on each side of its centre.
constexpr double kZeroCrossings = 24.0;
// A larger value lowers the filter's side lobes but widens the transition around the cutoff.
constexpr double kKaiserBeta = 8.0;

// The modified Bessel function of the first kind, order 0, by its series.
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 50; ++k) {
    // Each term follows from the last, giving (x/2)^(2k) / (k!)^2 without computing a factorial.
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

// Falls from 1 at the centre to 0 at the edges. The early return also keeps the square root's
// argument from going negative.
double Kaiser(double x) {  // x in [-1, 1]
  if (x <= -1.0 || x >= 1.0) return 0.0;
  return BesselI0(kKaiserBeta * std::sqrt(1.0 - x * x)) / BesselI0(kKaiserBeta);
}

double Sinc(double x) {
  if (std::abs(x) < 1e-12) return 1.0;
  return std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
}

// Dividing by both energies makes the result independent of loudness. A silent stretch gives -1,
// the worst match. The caller must keep a + n and b + n within the sound.
double Correlation(const std::vector<double>& s, std::size_t a, std::size_t b, std::size_t n) {
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    ab += s[a + i] * s[b + i];
    aa += s[a + i] * s[a + i];
    bb += s[b + i] * s[b + i];
  }
  if (aa <= 0.0 || bb <= 0.0) return -1.0;
  return ab / std::sqrt(aa * bb);
}

}  // namespace

std::vector<double> Resample(const std::vector<double>& sound, double from_rate, double to_rate,
                             double cutoff_hz) {
  const double cutoff = std::min({cutoff_hz, 0.5 * from_rate, 0.5 * to_rate});
  // The sinc crosses zero every 1 / (2 * cutoff) seconds, so a lower cutoff needs a longer filter
  // and more work per output sample.
  const double half_width = kZeroCrossings / (2.0 * cutoff);  // seconds
  const auto count =
      static_cast<std::size_t>(std::floor(static_cast<double>(sound.size()) * to_rate / from_rate));
  std::vector<double> out(count, 0.0);
  // Offsets the sum of the sinc's samples, which grows with from_rate / (2 * cutoff), so that
  // sound below the cutoff keeps its level.
  const double gain = 2.0 * cutoff / from_rate;
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / to_rate;
    const double centre = t * from_rate;
    const auto first = static_cast<long>(std::ceil(centre - half_width * from_rate));
    const auto last = static_cast<long>(std::floor(centre + half_width * from_rate));
    double sum = 0.0;
    // Input beyond either end of the sound counts as silence.
    for (long k = std::max(0L, first); k <= last && k < static_cast<long>(sound.size()); ++k) {
      const double dt = t - static_cast<double>(k) / from_rate;
      sum += sound[static_cast<std::size_t>(k)] * Sinc(2.0 * cutoff * dt) * Kaiser(dt / half_width);
    }
    out[n] = gain * sum;
  }
  return out;
}

void FadeOut(std::vector<double>& sound, std::size_t length) {
  length = std::min(length, sound.size());
  const std::size_t from = sound.size() - length;
  for (std::size_t i = 0; i < length; ++i) {
    // x reaches 1 on the last sample, which becomes zero: a length of 4 gives factors of about
    // 0.85, 0.5, 0.15 and 0.
    const double x = static_cast<double>(i + 1) / static_cast<double>(length);
    sound[from + i] *= 0.5 * (1.0 + std::cos(std::numbers::pi * x));
  }
}

LoopPoints FindLoop(const std::vector<double>& sound, std::size_t start, std::size_t length,
                    std::size_t search, std::size_t window) {
  // The fallback if no candidate fits. Its match of -2 lies below any correlation, so even a
  // silent candidate at -1 replaces it. Clearing the lowest bit rounds down to even: 331 becomes
  // 330.
  LoopPoints best{start & ~std::size_t{1}, length & ~std::size_t{1}, -2.0};
  // Near the beginning of the sound the search starts at the first even position with a full
  // window before it, which also avoids an unsigned subtraction below zero.
  const std::size_t first_start =
      start > search + window ? (start - search) & ~std::size_t{1} : (window + 1) & ~std::size_t{1};
  for (std::size_t s = first_start; s <= start + search; s += 2) {
    const std::size_t shortest = std::max<std::size_t>(2, length > search ? length - search : 2);
    for (std::size_t l = shortest & ~std::size_t{1}; l <= length + search; l += 2) {
      if (s + l > sound.size() || s < window) continue;
      const double match = Correlation(sound, s - window, s + l - window, window);
      // Only a strictly better match replaces the best, so ties keep the earliest start and then
      // the shortest length.
      if (match > best.match) best = {s, l, match};
    }
  }
  return best;
}

void CrossfadeLoop(std::vector<double>& sound, const LoopPoints& loop, std::size_t fade) {
  // Limits the fade so that it reads no earlier than the first sample and does not reach back past
  // the loop's start.
  fade = std::min({fade, loop.start, loop.length});
  const std::size_t end = loop.start + loop.length;
  for (std::size_t i = 0; i < fade; ++i) {
    // w reaches 1 on the loop's last sample, which then equals the one before its start.
    const double w = static_cast<double>(i + 1) / static_cast<double>(fade);
    const std::size_t at = end - fade + i;
    sound[at] = sound[at] * (1.0 - w) + sound[loop.start - fade + i] * w;
  }
  sound.resize(end);
}

void Normalize(std::vector<double>& sound, double peak) {
  double largest = 0.0;
  for (const double v : sound) largest = std::max(largest, std::abs(v));
  // Also covers an empty sound, and avoids dividing by zero below.
  if (largest <= 0.0) return;
  for (double& v : sound) v *= peak / largest;
}

}  // namespace song
