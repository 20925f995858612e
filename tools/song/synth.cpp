// SPDX-License-Identifier: GPL-2.0-or-later
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <string>

#include "notes.h"
#include "wav_file.h"

namespace song {

namespace {

// Renders an instrument to signed 8-bit sample data, either from its oscillators and noises or
// from a sound file. MakeSample picks the route; Synthesize takes the sampling rate from the base
// note and goes to MakeLooped or MakeOneShot. Both add up waveforms harmonic by harmonic, so the
// instrument's filter and the band limit are plain gains on each partial. The routes end in
// Quantize, which scales the loudest point to the asked peak and puts two zero bytes in front, so
// size limits and loop starts count those 2 bytes. Refuse reports what cannot be rendered as
// std::invalid_argument.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kMaxBytes = 2 * 65535;

// Partials fade out between these fractions of the sampling rate, so that nothing reaches the
// Nyquist frequency and a sweeping partial fades instead of switching off.
constexpr double kBandStart = 0.36;
constexpr double kBandEnd = 0.45;

constexpr double kFadeMs = 3.0;  // fade at the end of a one-shot sample

[[noreturn]] void Refuse(const Instrument& ins, const std::string& message) {
  throw std::invalid_argument(ins.where + ": instrument " + std::to_string(ins.number) + ": " +
                              message);
}

// Falls from 1 at t = 0 to exactly 0 at t = span, in an exponential shape; 1 for span 0.
double Fall(double t, double span) {
  if (span <= 0.0) return 1.0;
  const double x = t / span;
  if (x >= 1.0) return 0.0;
  constexpr double kFloor = 0.006737946999085467;  // exp(-5)
  // Taking the floor off and rescaling makes the curve meet 1 and 0 exactly instead of stopping at
  // exp(-5). Halfway, x = 0.5 gives (0.0821 - 0.0067) / 0.9933, about 0.076.
  return (std::exp(-5.0 * x) - kFloor) / (1.0 - kFloor);
}

// With attack 10, decay 100 and sustain 0.5, the level is 0.5 at 5 ms, 1 at 10 ms and 0.5 from 110
// ms on. Attack 0 skips the division, as t_ms is not below 0; decay 0 holds the level at 1.
double AmpEnvelope(const Instrument& ins, double t_ms) {
  if (t_ms < ins.attack_ms) return t_ms / ins.attack_ms;
  return ins.sustain + (1.0 - ins.sustain) * Fall(t_ms - ins.attack_ms, ins.decay_ms);
}

double Cutoff(const Filter& filter, double t_ms) {
  return filter.cutoff_hz + filter.env_hz * Fall(t_ms, filter.decay_ms);
}

// Gain of a two-pole resonant low-pass at frequency f.
double FilterGain(const Filter& filter, double cutoff, double f) {
  if (!filter.on) return 1.0;
  const double r = f / cutoff;
  // At the cutoff r is 1, a is 0 and the gain equals the resonance; far above it the r * r term
  // rules and the gain drops to a quarter with each octave.
  const double a = 1.0 - r * r;
  const double b = r / filter.resonance;
  return 1.0 / std::sqrt(a * a + b * b);
}

double BandWeight(double f, double rate) {
  const double x = f / rate;
  if (x <= kBandStart) return 1.0;
  if (x >= kBandEnd) return 0.0;
  return 0.5 * (1.0 + std::cos(std::numbers::pi * (x - kBandStart) / (kBandEnd - kBandStart)));
}

struct Partial {
  double amp = 0.0;
  double phase = 0.0;
};

// Fourier series of a waveform: the amplitude and phase (of a sine) of harmonic h.
Partial Harmonic(const Oscillator& osc, int h) {
  const double n = h;
  switch (osc.wave) {
    case Wave::kSine:
      return {h == 1 ? 1.0 : 0.0, 0.0};
    case Wave::kSaw:
      return {(h % 2 ? 2.0 : -2.0) / (std::numbers::pi * n), 0.0};
    case Wave::kSquare:
      return {h % 2 ? 4.0 / (std::numbers::pi * n) : 0.0, 0.0};
    case Wave::kTriangle: {
      if (h % 2 == 0) return {0.0, 0.0};
      const double sign = (h / 2) % 2 ? -1.0 : 1.0;
      return {sign * 8.0 / (std::numbers::pi * std::numbers::pi * n * n), 0.0};
    }
    case Wave::kPulse:
      // The phase of a quarter turn makes these cosines. Width 0.5 gives sin(pi * n / 2), which
      // drops the even harmonics as in a square wave. The constant part of the pulse is left out.
      return {2.0 * std::sin(std::numbers::pi * n * osc.width) / (std::numbers::pi * n),
              std::numbers::pi / 2.0};
  }
  return {};
}

// Counts the harmonics up to the upper band edge: at rate 16000 and 440 Hz, 7200 / 440 gives 16.
// At least one is kept, and BandWeight silences it if it lies too high.
int HarmonicCount(double lowest_hz, double rate) {
  return std::max(1, static_cast<int>(std::floor(kBandEnd * rate / lowest_hz)));
}

// A fixed freq_hz wins over pitch, ratio and detune. Otherwise pitch 440 with ratio 2 and detune
// 1200 gives 440 * 2 * 2 = 1760 Hz.
double OscillatorHz(const Instrument& ins, const Oscillator& osc) {
  if (osc.freq_hz > 0.0) return osc.freq_hz;
  if (ins.pitch_hz <= 0.0) Refuse(ins, "an oscillator follows the pitch, but there is no pitch");
  return ins.pitch_hz * osc.ratio * std::pow(2.0, osc.detune_cents / 1200.0);
}

// Deterministic white noise in [-1, 1).
struct NoiseSource {
  // Must not start at 0: shifts and xors of 0 give 0 again, and the output would stay at -1.
  std::uint32_t state;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// A biquad section (low-pass or high-pass, Q 0.707) after the usual cookbook formulas.
struct Biquad {
  // The defaults pass the input through unchanged, which is what MakeBiquad returns for a
  // frequency of 0 or less.
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

Biquad MakeBiquad(bool high, double hz, double rate) {
  Biquad q;
  if (hz <= 0.0) return q;
  // Capped just below half the rate, where w would reach pi and sin(w), and with it alpha, would
  // vanish.
  const double w = kTwoPi * std::min(hz, 0.49 * rate) / rate;
  const double alpha = std::sin(w) / (2.0 * std::numbers::sqrt2 / 2.0);
  const double c = std::cos(w);
  const double a0 = 1.0 + alpha;
  if (high) {
    q.b0 = (1.0 + c) / 2.0 / a0;
    q.b1 = -(1.0 + c) / a0;
  } else {
    q.b0 = (1.0 - c) / 2.0 / a0;
    q.b1 = (1.0 - c) / a0;
  }
  q.b2 = q.b0;
  q.a1 = -2.0 * c / a0;
  q.a2 = (1.0 - alpha) / a0;
  return q;
}

// Returns lead zero bytes followed by the signal, scaled so that its largest magnitude becomes
// peak * 127. The levels of oscillators and noises therefore matter only in relation to each
// other. A silent signal is refused, as the scale would divide by 0.
std::vector<std::int8_t> Quantize(const std::vector<double>& signal, double peak, int lead,
                                  const Instrument& ins) {
  double largest = 0.0;
  for (const double v : signal) largest = std::max(largest, std::abs(v));
  if (largest <= 0.0) Refuse(ins, "the instrument is silent");
  const double scale = peak * 127.0 / largest;
  std::vector<std::int8_t> data(static_cast<std::size_t>(lead), 0);
  data.reserve(signal.size() + static_cast<std::size_t>(lead) + 1);
  for (const double v : signal) {
    const long q = std::lround(v * scale);
    data.push_back(static_cast<std::int8_t>(std::clamp(q, -127L, 127L)));
  }
  return data;
}

// The loop length in samples (even) and the fundamental's cycles in it that come closest to
// the pitch, with the loop near the asked length.
struct LoopFit {
  long length = 0;
  long cycles = 0;
  double error_cents = 0.0;
};

// Tries the even lengths within about a fifth of the target, rounding the cycles for each. Pitch
// 440 at rate 16000 with 10 ms has the target 160, which would hold 4.4 cycles; 182 holds 5.005,
// so 182 with 5 cycles wins at 439.56 Hz, 1.7 cents flat.
LoopFit FitLoop(double pitch_hz, double rate, double loop_ms) {
  const double target = loop_ms * rate / 1000.0;
  const long low = std::max(2L, static_cast<long>(std::floor(target * 0.8)) & ~1L);
  const long high = static_cast<long>(std::ceil(target * 1.2));
  LoopFit best;
  double best_score = 1e300;
  for (long length = low; length <= high; length += 2) {
    const long cycles = std::max(1L, std::lround(pitch_hz * static_cast<double>(length) / rate));
    const double actual = static_cast<double>(cycles) * rate / static_cast<double>(length);
    const double cents = 1200.0 * std::log2(actual / pitch_hz);
    // Pitch first; among fits within a tenth of a cent, the length nearest the asked one.
    const double score =
        std::max(std::abs(cents), 0.1) * 1e6 + std::abs(static_cast<double>(length) - target);
    if (score < best_score) {
      best_score = score;
      best = {length, cycles, cents};
    }
  }
  return best;
}

SampleData MakeLooped(const Instrument& ins, double rate) {
  if (!ins.noises.empty()) Refuse(ins, "noise cannot be looped");
  double settle_ms = ins.attack_ms + ins.decay_ms;
  if (ins.filter.on && ins.filter.env_hz > 0.0)
    settle_ms = std::max(settle_ms, ins.filter.decay_ms);
  for (const Oscillator& osc : ins.oscillators) {
    if (osc.sweep_ms > 0.0) Refuse(ins, "a sweeping oscillator cannot be looped");
    settle_ms = std::max(settle_ms, osc.decay_ms);
  }
  if (ins.pitch_hz <= 0.0) Refuse(ins, "a looped instrument needs a pitch");

  const LoopFit fit = FitLoop(ins.pitch_hz, rate, ins.loop_ms);
  // Long enough for attack, decays and filter envelope to run out before the loop. Rounded up to
  // an even count, 100 stays 100 and 101 becomes 102, so the loop starts on an even byte.
  const long settle = (static_cast<long>(std::ceil(settle_ms * rate / 1000.0)) + 1) & ~1L;
  const long total = settle + fit.length;
  if (2 + total > kMaxBytes) Refuse(ins, "the sample is longer than 128 KB");

  struct Voice {
    const Oscillator* osc;
    long cycles;
    std::vector<Partial> partials;
  };
  std::vector<Voice> voices;
  for (const Oscillator& osc : ins.oscillators) {
    const double hz = OscillatorHz(ins, osc);
    // A whole number of cycles makes the loop's end meet its start, so each oscillator is moved to
    // a multiple of rate / fit.length.
    long cycles = std::lround(hz * static_cast<double>(fit.length) / rate);
    if (osc.detune_cents != 0.0 && osc.freq_hz <= 0.0) {
      // A detuned oscillator differs from its undetuned self by at least one cycle per loop.
      const long plain =
          std::lround(ins.pitch_hz * osc.ratio * static_cast<double>(fit.length) / rate);
      // Rounding can swallow a small detune: 5.03 cycles become 5, the same as plain, and the step
      // to 6 restores a difference.
      if (cycles == plain) cycles += osc.detune_cents > 0.0 ? 1 : -1;
    }
    if (cycles < 1) Refuse(ins, "an oscillator is too low for the loop");
    const double f = static_cast<double>(cycles) * rate / static_cast<double>(fit.length);
    Voice voice{&osc, cycles, {}};
    const int count = HarmonicCount(f, rate);
    for (int h = 1; h <= count; ++h) voice.partials.push_back(Harmonic(osc, h));
    voices.push_back(std::move(voice));
  }

  std::vector<double> signal(static_cast<std::size_t>(total));
  for (long n = 0; n < total; ++n) {
    // Time stands still from the loop start on, so envelopes, cutoff and levels are constant over
    // the loop.
    const double t_ms = static_cast<double>(std::min(n, settle)) * 1000.0 / rate;
    const double cutoff = Cutoff(ins.filter, t_ms);
    double sum = 0.0;
    for (const Voice& voice : voices) {
      const double level = voice.osc->level * Fall(t_ms, voice.osc->decay_ms);
      if (level == 0.0) continue;
      const double f = static_cast<double>(voice.cycles) * rate / static_cast<double>(fit.length);
      // The phase from whole numbers, so that the loop repeats exactly.
      const double turn =
          static_cast<double>((voice.cycles * n) % fit.length) / static_cast<double>(fit.length);
      double partial_sum = 0.0;
      for (std::size_t i = 0; i < voice.partials.size(); ++i) {
        const Partial& p = voice.partials[i];
        if (p.amp == 0.0) continue;
        const double h = static_cast<double>(i + 1);
        const double gain = BandWeight(h * f, rate) * FilterGain(ins.filter, cutoff, h * f);
        partial_sum += p.amp * gain * std::sin(kTwoPi * h * turn + p.phase);
      }
      sum += level * partial_sum;
    }
    signal[static_cast<std::size_t>(n)] = sum * AmpEnvelope(ins, t_ms);
  }

  SampleData out;
  out.data = Quantize(signal, ins.peak, 2, ins);
  out.loop_start = static_cast<int>(2 + settle);
  out.loop_length = static_cast<int>(fit.length);
  out.pitch_error_cents = fit.error_cents;
  return out;
}

SampleData MakeOneShot(const Instrument& ins, double rate) {
  const long total = std::lround(ins.length_ms * rate / 1000.0);
  if (total < 1) Refuse(ins, "the sample is shorter than one sample");
  if (2 + total + 1 > kMaxBytes) Refuse(ins, "the sample is longer than 128 KB");

  std::vector<double> signal(static_cast<std::size_t>(total), 0.0);
  for (const Oscillator& osc : ins.oscillators) {
    const double hz = OscillatorHz(ins, osc);
    // A sweep may pass through lower frequencies, where more harmonics fit the band. Counting at
    // the lowest one provides them, and BandWeight mutes those that are too high at a given
    // moment.
    const double lowest = osc.sweep_ms > 0.0 ? std::min(hz, osc.sweep_from_hz) : hz;
    std::vector<Partial> partials;
    const int count = HarmonicCount(lowest, rate);
    for (int h = 1; h <= count; ++h) partials.push_back(Harmonic(osc, h));
    double turn = 0.0;  // phase in cycles
    for (long n = 0; n < total; ++n) {
      const double t_ms = static_cast<double>(n) * 1000.0 / rate;
      double f = hz;
      // Exponential glide with sweep_ms as its time constant: from 400 to 50 Hz with 30 ms, f at
      // 30 ms is 50 + 350 * 0.368, about 179 Hz.
      if (osc.sweep_ms > 0.0) f = hz + (osc.sweep_from_hz - hz) * std::exp(-t_ms / osc.sweep_ms);
      const double cutoff = Cutoff(ins.filter, t_ms);
      double sum = 0.0;
      for (std::size_t i = 0; i < partials.size(); ++i) {
        const Partial& p = partials[i];
        if (p.amp == 0.0) continue;
        const double h = static_cast<double>(i + 1);
        const double gain = BandWeight(h * f, rate) * FilterGain(ins.filter, cutoff, h * f);
        if (gain == 0.0) continue;
        sum += p.amp * gain * std::sin(kTwoPi * h * turn + p.phase);
      }
      signal[static_cast<std::size_t>(n)] += osc.level * Fall(t_ms, osc.decay_ms) * sum;
      // With f changing, the phase has to be summed step by step. Whole cycles can be dropped
      // because h is an integer, and this keeps turn small and precise.
      turn += f / rate;
      turn -= std::floor(turn);
    }
  }
  for (std::size_t index = 0; index < ins.noises.size(); ++index) {
    const Noise& noise = ins.noises[index];
    // Seeding from instrument number and noise index repeats the same noise on each run, yet gives
    // two noises of one instrument different streams.
    NoiseSource source{static_cast<std::uint32_t>(ins.number * 7919 + index * 104729 + 1)};
    Biquad low = MakeBiquad(false, noise.lowpass_hz, rate);
    Biquad high = MakeBiquad(true, noise.highpass_hz, rate);
    for (long n = 0; n < total; ++n) {
      const double t_ms = static_cast<double>(n) * 1000.0 / rate;
      double v = source.Next();
      if (noise.lowpass_hz > 0.0) v = low.Run(v);
      if (noise.highpass_hz > 0.0) v = high.Run(v);
      signal[static_cast<std::size_t>(n)] += noise.level * Fall(t_ms, noise.decay_ms) * v;
    }
  }
  const double fade = kFadeMs * rate / 1000.0;
  for (long n = 0; n < total; ++n) {
    const double t_ms = static_cast<double>(n) * 1000.0 / rate;
    const double left = static_cast<double>(total - n);
    // At rate 16000 the fade is 48 samples long, and the last one has left = 1, a gain of 1/48. A
    // sample shorter than the fade starts below full gain.
    signal[static_cast<std::size_t>(n)] *= AmpEnvelope(ins, t_ms) * std::min(1.0, left / fade);
  }

  SampleData out;
  out.data = Quantize(signal, ins.peak, 2, ins);
  if (out.data.size() % 2) out.data.push_back(0);
  return out;
}

}  // namespace

SampleData Synthesize(const Instrument& instrument) {
  const double rate = NoteRate(instrument.base_note);
  return instrument.loop ? MakeLooped(instrument, rate) : MakeOneShot(instrument, rate);
}

SampleData SampleFromFile(const Instrument& ins) {
  WavSound sound;
  try {
    sound = ReadWav(ins.sound_file);
  } catch (const WavError& e) {
    Refuse(ins, e.what());
  }
  if (sound.loop_length > 0) {
    if (sound.loop_start % 2 || sound.loop_length % 2) {
      Refuse(ins, "the loop of " + ins.sound_file.string() + " does not start and end on a word");
    }
    // Play stays in the loop once it gets there, so what follows the loop end is cut off, before
    // it can count towards the size limit or the peak.
    sound.samples.resize(sound.loop_start + sound.loop_length);
  }
  if (2 + sound.samples.size() + 1 > static_cast<std::size_t>(kMaxBytes)) {
    Refuse(ins, "the sample is longer than 128 KB");
  }
  SampleData out;
  out.data = Quantize(sound.samples, ins.peak, 2, ins);
  if (sound.loop_length > 0) {
    out.loop_start = static_cast<int>(2 + sound.loop_start);
    out.loop_length = static_cast<int>(sound.loop_length);
  } else if (out.data.size() % 2) {
    out.data.push_back(0);
  }
  return out;
}

SampleData MakeSample(const Instrument& instrument) {
  return instrument.sound_file.empty() ? Synthesize(instrument) : SampleFromFile(instrument);
}

}  // namespace song
