// SPDX-License-Identifier: GPL-2.0-or-later
// The song as read from its text source: header, instruments, patterns and order list.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace song {

inline constexpr int kChannels = 4;
inline constexpr int kRows = 64;
inline constexpr int kMaxSamples = 31;
inline constexpr int kMaxPatterns = 64;
inline constexpr int kMaxOrders = 128;
inline constexpr int kNoteCount = 36;  // C-1 .. B-3

// One channel of one row. `note` is 0..35 (C-1 .. B-3) or -1 for none; `sample` 0 for none.
struct Cell {
  int note = -1;
  int sample = 0;
  int effect = 0;  // command nibble 0..F
  int param = 0;   // parameter byte
  bool operator==(const Cell&) const = default;
};

using Row = std::array<Cell, kChannels>;

struct Pattern {
  int number = 0;
  std::string label;
  std::array<Row, kRows> rows{};
  std::string where;  // file:line of its header, for messages
};

enum class Wave { kSine, kTriangle, kSaw, kSquare, kPulse };

struct Oscillator {
  Wave wave = Wave::kSine;
  double level = 1.0;
  double width = 0.5;          // pulse duty cycle
  double ratio = 1.0;          // frequency as a multiple of the instrument's pitch
  double detune_cents = 0.0;   // added to the ratio
  double freq_hz = 0.0;        // fixed frequency instead of pitch * ratio (0: follow pitch)
  double sweep_from_hz = 0.0;  // start frequency of a fall to the oscillator's frequency
  double sweep_ms = 0.0;       // time constant of that fall
  double decay_ms = 0.0;       // own decay to silence (0: none)
};

struct Noise {
  double level = 1.0;
  double decay_ms = 0.0;  // decay to silence (0: none)
  double lowpass_hz = 0.0;
  double highpass_hz = 0.0;
};

struct Filter {
  bool on = false;
  double cutoff_hz = 0.0;
  double resonance = 0.707;
  double env_hz = 0.0;    // added to the cutoff at the start, falling to 0
  double decay_ms = 0.0;  // time the added cutoff takes to fall
};

struct Instrument {
  int number = 0;  // 1..31
  std::string name;
  int volume = 64;
  int base_note = 12;     // the note whose playback rate the sample is made for (C-2)
  double pitch_hz = 0.0;  // pitch heard at the base note (0: unpitched)
  std::vector<Oscillator> oscillators;
  std::vector<Noise> noises;
  double attack_ms = 1.0;
  double decay_ms = 0.0;
  double sustain = 1.0;
  Filter filter;
  bool loop = false;
  double loop_ms = 0.0;              // length of the looped steady part
  double length_ms = 0.0;            // length of a one-shot sample
  double peak = 1.0;                 // peak of the sample relative to full scale
  std::filesystem::path sound_file;  // a rendered sound to make the sample from, instead of
                                     // the synthesiser's settings (empty: synthesised)
  std::string where;
};

struct Song {
  std::string title;
  int speed = 6;
  int tempo = 125;
  std::vector<int> order;
  std::vector<Instrument> instruments;  // sorted by number
  std::vector<Pattern> patterns;        // sorted by number
  std::vector<std::string> message;     // lines for the names of the slots without a sample
};

}  // namespace song
