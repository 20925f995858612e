// SPDX-License-Identifier: GPL-2.0-or-later
// Listening to a recording as the tests do: the notes in it (where each begins and ends, its
// pitch, how many periods it lasts, how loud it is) and its loudness over time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vorn_test {

// A recording: its rate and its two sides as samples of -1..1.
struct Recording {
  double rate = 0;
  std::vector<float> left;
  std::vector<float> right;
};

// A 16-bit PCM WAV file (mono or stereo; a mono one gives both sides the same samples).
std::optional<Recording> ReadWav(const std::string& path);
// Raw signed 16-bit little-endian stereo frames, as SDL's disk audio writes them.
Recording RawStereo16(const std::string& bytes, double rate);

enum class Side { kLeft, kRight, kMix };
std::vector<float> SideOf(const Recording& recording, Side side);

// A note heard: a run of periods of one pitch.
struct HeardNote {
  double start = 0;  // seconds: the first period's start (a rising crossing of the middle)
  double end = 0;    // seconds: the last whole period's end
  int periods = 0;   // whole periods from start to end
  double Hz() const { return end > start ? periods / (end - start) : 0; }
  double rms = 0;  // the loudness over those periods, 0..1
};

// The notes in a recording, in order. The middle is found over a window of 10 ms (which takes
// out any steady offset and the speaker's slow drift), and a period runs from one rising crossing
// of it to the next, with a hysteresis of a tenth of the loudest sample. A note ends where a
// period is more than 25 % longer or shorter than the note's periods so far (a tone made at a
// low sample rate has periods a sample longer or shorter than their mean), or at silence; runs
// of fewer than min_periods periods are not notes.
std::vector<HeardNote> FindNotes(const std::vector<float>& samples, double rate,
                                 int min_periods = 8);

// The loudness (RMS) in consecutive windows of window_seconds.
std::vector<double> LoudnessOverTime(const std::vector<float>& samples, double rate,
                                     double window_seconds);

}  // namespace vorn_test
