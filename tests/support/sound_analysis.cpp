// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/sound_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "support/capture_run.h"

namespace vorn_test {
namespace {

std::uint32_t Le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

float Sample(const std::string& b, std::size_t at) {
  std::int16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return static_cast<float>(v) / 32768.0F;
}

// The samples less their middle: a centred moving average over `half` samples each side.
std::vector<double> LessMiddle(const std::vector<float>& x, std::size_t half) {
  const std::size_t n = x.size();
  std::vector<double> sums(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) sums[i + 1] = sums[i] + x[i];
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from = i > half ? i - half : 0;
    const std::size_t to = std::min(n, i + half + 1);
    y[i] = x[i] - (sums[to] - sums[from]) / static_cast<double>(to - from);
  }
  return y;
}

// The samples smoothed by a moving average of `width` samples, centred: a low-pass that takes out
// what lies above the notes (the whine of a speaker's pulse widths, the images of a low sample
// rate) and shifts every crossing alike.
std::vector<double> Smoothed(const std::vector<double>& x, std::size_t width) {
  const std::size_t n = x.size();
  std::vector<double> sums(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) sums[i + 1] = sums[i] + x[i];
  std::vector<double> y(n);
  const std::size_t half = width / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from = i > half ? i - half : 0;
    const std::size_t to = std::min(n, i + width - half);
    y[i] = (sums[to] - sums[from]) / static_cast<double>(to - from);
  }
  return y;
}

// Where the signal rises through the middle, to a fraction of a sample: after it has been below
// -hysteresis, the first rise above +hysteresis, placed at the crossing of 0 before it.
std::vector<double> RisingCrossings(const std::vector<double>& y, double hysteresis) {
  std::vector<double> at;
  bool below = false;
  std::size_t last_negative = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    if (y[i] < 0) last_negative = i;
    if (y[i] < -hysteresis) {
      below = true;
    } else if (below && y[i] > hysteresis) {
      below = false;
      const std::size_t k = last_negative;  // y[k] < 0 <= y[k + 1]
      const double a = y[k];
      const double b = y[k + 1];
      at.push_back(static_cast<double>(k) + (b != a ? -a / (b - a) : 0.0));
    }
  }
  return at;
}

}  // namespace

std::optional<Recording> ReadWav(const std::string& path) {
  const std::string b = ReadFile(path);
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    return std::nullopt;
  }
  unsigned channels = 0;
  unsigned bits = 0;
  double rate = 0;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::size_t size = Le32(b, at + 4);
    if (b.compare(at, 4, "fmt ") == 0 && at + 24 <= b.size()) {
      if (Le16(b, at + 8) != 1) return std::nullopt;  // PCM only
      channels = Le16(b, at + 10);
      rate = Le32(b, at + 12);
      bits = Le16(b, at + 22);
    } else if (b.compare(at, 4, "data") == 0) {
      if (bits != 16 || (channels != 1 && channels != 2) || rate <= 0) return std::nullopt;
      const std::size_t end = std::min(b.size(), at + 8 + size);
      Recording r;
      r.rate = rate;
      const std::size_t frame = 2 * channels;
      for (std::size_t i = at + 8; i + frame <= end; i += frame) {
        r.left.push_back(Sample(b, i));
        r.right.push_back(Sample(b, i + frame - 2));
      }
      return r;
    }
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

Recording RawStereo16(const std::string& bytes, double rate) {
  Recording r;
  r.rate = rate;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    r.left.push_back(Sample(bytes, i));
    r.right.push_back(Sample(bytes, i + 2));
  }
  return r;
}

std::vector<float> SideOf(const Recording& recording, Side side) {
  if (side == Side::kLeft) return recording.left;
  if (side == Side::kRight) return recording.right;
  std::vector<float> mix(recording.left.size());
  for (std::size_t i = 0; i < mix.size(); ++i) {
    mix[i] = (recording.left[i] + recording.right[i]) / 2;
  }
  return mix;
}

std::vector<HeardNote> FindNotes(const std::vector<float>& samples, double rate, int min_periods) {
  std::vector<HeardNote> notes;
  // Twice over 0.4 ms: 2.5 kHz and above fall by 20 dB and more, the notes' pitches stay.
  const auto width = std::max<std::size_t>(1, static_cast<std::size_t>(rate * 0.0004));
  const std::vector<double> centred = LessMiddle(samples, static_cast<std::size_t>(rate * 0.005));
  const std::vector<double> y = Smoothed(Smoothed(centred, width), width);
  double loudest = 0;
  for (double v : y) loudest = std::max(loudest, std::fabs(v));
  if (loudest == 0) return notes;
  const std::vector<double> crossings = RisingCrossings(y, loudest / 10);

  auto period_at = [&](std::size_t i) { return crossings[i + 1] - crossings[i]; };
  auto close_note = [&](std::size_t first, std::size_t last) {
    // A first or last period unlike the rest (the step of a speaker turned on, a note cut in
    // its period) is no part of the note.
    auto unlike = [&](std::size_t i) {
      const double mean = (crossings[last] - crossings[first]) / static_cast<double>(last - first);
      return std::fabs(period_at(i) - mean) > 0.12 * mean;
    };
    while (last - first > 2 && unlike(first)) ++first;
    while (last - first > 2 && unlike(last - 1)) --last;
    const int periods = static_cast<int>(last - first);
    if (periods < min_periods) return;
    HeardNote note;
    note.start = crossings[first] / rate;
    note.end = crossings[last] / rate;
    note.periods = periods;
    const auto from = static_cast<std::size_t>(crossings[first]);
    const auto to = std::min(samples.size(), static_cast<std::size_t>(crossings[last]));
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += centred[i] * centred[i];
    note.rms = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
    notes.push_back(note);
  };

  std::size_t first = 0;
  for (std::size_t i = 1; i < crossings.size(); ++i) {
    const double period = crossings[i] - crossings[i - 1];
    const std::size_t count = i - 1 - first;  // whole periods in the note so far
    if (count >= 2) {
      const double mean = (crossings[i - 1] - crossings[first]) / static_cast<double>(count);
      if (std::fabs(period - mean) > 0.25 * mean) {
        // A silence's end or a new pitch: the period between belongs to neither note.
        close_note(first, i - 1);
        first = i;
      }
    }
  }
  if (!crossings.empty()) close_note(first, crossings.size() - 1);
  return notes;
}

std::vector<double> LoudnessOverTime(const std::vector<float>& samples, double rate,
                                     double window_seconds) {
  std::vector<double> out;
  const auto window = std::max<std::size_t>(1, static_cast<std::size_t>(rate * window_seconds));
  for (std::size_t from = 0; from + window <= samples.size(); from += window) {
    double sum = 0;
    for (std::size_t i = from; i < from + window; ++i) sum += double{samples[i]} * samples[i];
    out.push_back(std::sqrt(sum / static_cast<double>(window)));
  }
  return out;
}

}  // namespace vorn_test
