// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/card_output.h"

namespace music {
namespace {

// The output filters of each card, in Hz.
constexpr double kSoundBlasterLowPass = 3800.0;
constexpr double kSoundBlasterProLowPass = 3200.0;
constexpr double kSpeakerHighPass = 120.0;
constexpr double kSpeakerLowPass = 4300.0;
// A filter whose corner lies this close to the output's Nyquist frequency is left out.
constexpr double kHighestCorner = 0.45;

constexpr double kPi = 3.14159265358979323846;

// tan by its sine and cosine series: the same digits on every machine, unlike a math library.
double SeriesTan(double x) {
  double sine = 0.0;
  double cosine = 0.0;
  double term_sin = x;
  double term_cos = 1.0;
  for (int n = 0; n < 20; ++n) {
    sine += term_sin;
    cosine += term_cos;
    term_sin *= -x * x / static_cast<double>((2 * n + 2) * (2 * n + 3));
    term_cos *= -x * x / static_cast<double>((2 * n + 1) * (2 * n + 2));
  }
  return sine / cosine;
}

}  // namespace

void LowPass::Design(double corner, int rate) {
  *this = LowPass{};
  if (corner >= kHighestCorner * rate) return;
  const double k = SeriesTan(kPi * corner / rate);
  const double q_inverse = 1.4142135623730951;  // 1 / Q, Q = 1 / sqrt 2
  const double norm = 1.0 / (1.0 + k * q_inverse + k * k);
  b0 = k * k * norm;
  b1 = 2.0 * b0;
  b2 = b0;
  a1 = 2.0 * (k * k - 1.0) * norm;
  a2 = (1.0 - k * q_inverse + k * k) * norm;
  on = true;
}

void HighPass::Design(double corner, int rate) {
  *this = HighPass{};
  if (corner >= kHighestCorner * rate) return;
  const double k = SeriesTan(kPi * corner / rate);
  b0 = 1.0 / (1.0 + k);
  a1 = (k - 1.0) / (k + 1.0);
  on = true;
}

std::array<OutputChannel, 2> CardChannels(SoundCard card, int rate, bool filters) {
  std::array<OutputChannel, 2> channels{};
  if (!filters) return channels;
  for (OutputChannel& channel : channels) {
    switch (card) {
      case SoundCard::kSoundBlaster:
        channel.low.Design(kSoundBlasterLowPass, rate);
        break;
      case SoundCard::kSoundBlasterPro:
        channel.low.Design(kSoundBlasterProLowPass, rate);
        break;
      case SoundCard::kPcSpeaker:
        channel.high.Design(kSpeakerHighPass, rate);
        channel.low.Design(kSpeakerLowPass, rate);
        break;
    }
  }
  return channels;
}

}  // namespace music
