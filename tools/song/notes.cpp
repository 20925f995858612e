// SPDX-License-Identifier: GPL-2.0-or-later
#include "notes.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "song_model.h"

namespace song {

namespace {

// The index is the note number, twelve to an octave, so C-2 is entry 12 with period 428. Periods
// fall as pitch rises.
constexpr std::array<int, kNoteCount> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // octave 3
};

// NoteRate divides this by twice the period: C-2 gives 7093789.2 / (2 * 428), about 8287 Hz.
constexpr double kPalClock = 7093789.2;

constexpr std::array<const char*, 12> kNames = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                "F#", "G-", "G#", "A-", "A#", "B-"};

// Semitone of a letter within the octave, C = 0.
int LetterSemitone(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    case 'B':
      return 11;
    default:
      return -1;
  }
}

}  // namespace

// A note outside 0..35 makes at() throw std::out_of_range. That includes -1, the "no note" value
// of a Cell, which the cast turns into a huge index.
int NotePeriod(int note) {
  return kPeriods.at(static_cast<std::size_t>(note));
}

double NoteRate(int note) {
  return kPalClock / (2.0 * NotePeriod(note));
}

// Letters are taken in either case. "C#2" gives 12 + 0 + 1 = 13, and "E#1" is accepted as 5, the
// same note as "F-1".
std::optional<int> ParseTrackerNote(std::string_view text) {
  if (text.size() != 3) return std::nullopt;
  const int semitone = LetterSemitone(text[0]);
  if (semitone < 0) return std::nullopt;
  int offset = 0;
  if (text[1] == '#') {
    offset = 1;
  } else if (text[1] != '-') {
    return std::nullopt;
  }
  if (text[2] < '1' || text[2] > '3') return std::nullopt;
  const int note = (text[2] - '1') * 12 + semitone + offset;
  if (note >= kNoteCount) return std::nullopt;  // B#3
  return note;
}

// The inverse of ParseTrackerNote for 0..35: 13 gives kNames[1] and the digit '1' + 1, so "C#2".
std::string TrackerNoteName(int note) {
  return std::string(kNames.at(static_cast<std::size_t>(note % 12))) +
         static_cast<char>('1' + note / 12);
}

// A leading letter A..G selects the note name form and anything else is read as a frequency. The
// octave is a single digit, so "A10" is rejected.
std::optional<double> ParsePitch(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const int semitone = LetterSemitone(text[0]);
  if (semitone >= 0 && !std::isdigit(static_cast<unsigned char>(text[0]))) {
    std::size_t i = 1;
    int offset = 0;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
      offset = text[i] == '#' ? 1 : -1;
      ++i;
    }
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
      return std::nullopt;
    }
    const int octave = text[i] - '0';
    // "C4" gives 5 * 12 + 0 = 60, nine semitones below A4, hence about 261.63 Hz.
    const int midi = (octave + 1) * 12 + semitone + offset;  // A4 = 69
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  }
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double hz = std::strtod(copy.c_str(), &end);
  // Trailing text, zero and negative values are rejected; writing the test as !(hz > 0.0) turns
  // NaN away as well.
  if (end == copy.c_str() || *end != '\0' || !(hz > 0.0)) return std::nullopt;
  return hz;
}

}  // namespace song
