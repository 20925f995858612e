// SPDX-License-Identifier: GPL-2.0-or-later
// The analogue side of each card, shared by both drivers: the output filters of the Sound
// Blaster (a second-order low-pass at 3.8 kHz), the Sound Blaster Pro (3.2 kHz on each side)
// and the PC speaker (a first-order high-pass at 120 Hz and a second-order low-pass at
// 4.3 kHz), run at the output rate on the 8-bit scale, and the conversion to 16 bits.
//
// The filters' coefficients come from our own series, not the math library, so the same input
// gives the same samples bit for bit on any machine.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace music {

enum class SoundCard { kSoundBlaster, kSoundBlasterPro, kPcSpeaker };

// Second-order Butterworth low-pass (bilinear transform); off when its corner is out of reach.
struct LowPass {
  bool on = false;
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  void Design(double corner, int rate);
  double Run(double x) {
    if (!on) return x;
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// First-order high-pass (bilinear transform).
struct HighPass {
  bool on = false;
  double b0 = 0, a1 = 0;
  double x1 = 0, y1 = 0;

  void Design(double corner, int rate);
  double Run(double x) {
    if (!on) return x;
    const double y = b0 * x - b0 * x1 - a1 * y1;
    x1 = x;
    y1 = y;
    return y;
  }
};

// One side of a card's output.
struct OutputChannel {
  HighPass high;
  LowPass low;
  double Run(double x) { return low.Run(high.Run(x)); }
};

// The two sides of `card`'s output at `rate` (unfiltered when `filters` is false).
std::array<OutputChannel, 2> CardChannels(SoundCard card, int rate, bool filters = true);

// A level on the 8-bit scale as a 16-bit sample: rounded to nearest (halves away from zero),
// clipped. Inline, on every sample: the integer part and the exact remainder give what the
// math library's lround gives, without its call.
inline std::int16_t ToOutput(double v) {
  const double scaled = std::clamp(v * 256.0, -32768.0, 32767.0);
  if (!(scaled == scaled)) return 0;  // not a number: what lround's result cut to 16 bits is
  int whole = static_cast<int>(scaled);
  const double rest = scaled - whole;  // exact: |scaled| is far below 2^52
  if (rest >= 0.5) ++whole;
  if (rest <= -0.5) --whole;
  return static_cast<std::int16_t>(whole);
}

}  // namespace music
