// SPDX-License-Identifier: GPL-2.0-or-later
// What the picture tests read back from a headless run: the show's palette work split from the
// trace into its parts (palette load, fade-in levels, scroll frames, fade-out levels), and small
// artwork blocks with known pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "picture/artwork.h"
#include "platform/vga.h"
#include "support/capture_run.h"

namespace picture_test {

using Palette = std::array<platform::DacEntry, 256>;

struct DacWrite {
  int index = 0;
  platform::DacEntry value;
  long retrace = 0;  // the trace's `f`
  double seconds = 0;
};

// One fade level: 256 writes, in order.
struct FadeLevel {
  std::vector<DacWrite> writes;
  long retrace = 0;
};

// One frame of the scroll: the black-out of entries 160..224, the levels the meter read and the
// entries it lit.
struct ScrollFrame {
  long retrace = 0;  // the retrace at whose start the band was presented
  std::vector<DacWrite> black_out;
  std::vector<std::uint16_t> levels;
  std::vector<DacWrite> lit;
};

struct ShowTrace {
  bool ok = false;
  std::string problem;  // what did not look like the show, when !ok
  Palette loaded{};     // the palette as the picture set-up left it, meter entries black
  std::vector<FadeLevel> fade_in;
  std::vector<ScrollFrame> frames;
  Palette before_fade_out{};  // the DAC as the last scroll frame left it
  std::vector<FadeLevel> fade_out;
};

// Splits a run's trace into the show's parts.
ShowTrace ReadShowTrace(const std::string& trace_path);

// An artwork block: a picture with a distinct index at every pixel of the glyph cells (some of
// them 0), a palette in which entries 0..159 all differ (0 black), and the given scroll text
// (256 bytes; shorter text is padded with zeros).
std::vector<std::uint8_t> TestArtwork(const std::string& scroll_text);
// The index the test artwork's palette shows as this colour, or -1.
int IndexOfShown(const std::vector<std::uint8_t>& block, std::uint32_t rgb);

std::string WriteArtwork(const std::string& name, const std::vector<std::uint8_t>& block);

// The key script: the setup keys, then Space at the start of display frame `frame` (between
// retraces frame - 1 and frame).
std::string KeysEndingAtFrame(long frame);

}  // namespace picture_test
