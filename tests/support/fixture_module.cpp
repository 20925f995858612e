// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/fixture_module.h"

#include <algorithm>
#include <cstring>

namespace driver_test {
namespace {

// Writes a ProTracker module in memory: title, 31 sample headers, order table, patterns, then
// sample data. The format stores no offsets, so the data at the end must follow the order and
// lengths the headers gave; both use the same length constants.
constexpr int kSamples = 31;
constexpr std::size_t kSquareLength = 64;  // bytes
constexpr std::size_t kNoiseLength = 4096;
constexpr std::size_t kConstantLength = 256;

void PutBe16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t v) {
  out[at] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

// Fills a field of exactly n bytes, cutting longer text and padding with zeros: "fixture" in 20
// bytes leaves 13 zeros.
void Append(std::vector<std::uint8_t>& out, const char* text, std::size_t n) {
  std::vector<std::uint8_t> bytes(n, 0);
  std::memcpy(bytes.data(), text, std::min(n, std::strlen(text)));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendSampleHeader(std::vector<std::uint8_t>& out, const char* name, std::size_t length) {
  const std::size_t at = out.size();
  Append(out, name, 22);
  out.resize(at + 30, 0);
  if (length == 0) {
    // An unused sample has length 0 and a loop of one word, the format's way of saying that
    // nothing loops.
    PutBe16(out, at + 28, 1);
    return;
  }
  // Lengths are stored in 16-bit words: 4096 bytes are written as 2048.
  PutBe16(out, at + 22, length / 2);
  out[at + 24] = 0;   // finetune
  out[at + 25] = 64;  // volume
  PutBe16(out, at + 26, 0);
  PutBe16(out, at + 28, length / 2);  // the whole sample loops
}

}  // namespace

std::vector<std::uint8_t> MakeFixtureModule(const std::vector<FixtureNote>& notes, int patterns) {
  std::vector<std::uint8_t> out;
  Append(out, "fixture", 20);
  AppendSampleHeader(out, "square", kSquareLength);
  AppendSampleHeader(out, "noise", kNoiseLength);
  AppendSampleHeader(out, "constant", kConstantLength);
  for (int s = 3; s < kSamples; ++s) AppendSampleHeader(out, "", 0);
  out.push_back(static_cast<std::uint8_t>(patterns));
  out.push_back(127);
  // The table has 128 entries whatever the song length: two patterns give 0, 1 and then zeros.
  for (int i = 0; i < 128; ++i) out.push_back(static_cast<std::uint8_t>(i < patterns ? i : 0));
  Append(out, "M.K.", 4);

  const std::size_t pattern_bytes = kRowsPerPattern * kChannels * 4;
  const std::size_t first_pattern = out.size();
  out.resize(first_pattern + pattern_bytes * static_cast<std::size_t>(patterns), 0);
  for (const FixtureNote& n : notes) {
    // A cell is 4 bytes, a pattern 64 * 4 * 4 = 1024. Row 2, channel 1 of pattern 0 lies 36 bytes
    // in. Nothing is range-checked here, so notes must stay within the module's patterns, rows and
    // channels.
    const std::size_t at = first_pattern + pattern_bytes * static_cast<std::size_t>(n.pattern) +
                           static_cast<std::size_t>((n.row * kChannels + n.channel) * 4);
    // The sample number is split over two bytes around the period. Sample 1, period 428 (0x1AC),
    // effect C, parameter 0x40 gives 01 AC 1C 40. A later note for the same cell replaces the
    // earlier one.
    out[at] = static_cast<std::uint8_t>((n.sample & 0xF0) | ((n.period >> 8) & 0x0F));
    out[at + 1] = static_cast<std::uint8_t>(n.period & 0xFF);
    out[at + 2] = static_cast<std::uint8_t>(((n.sample & 0x0F) << 4) | (n.effect & 0x0F));
    out[at + 3] = static_cast<std::uint8_t>(n.param);
  }

  for (std::size_t i = 0; i < kSquareLength; ++i) {
    // Samples are signed 8-bit, so -100 is stored as 156.
    out.push_back(static_cast<std::uint8_t>(i < kSquareLength / 2 ? 100 : -100));
  }
  // The fixed seed makes the noise the same in every run.
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < kNoiseLength; ++i) {
    seed = seed * 1103515245u + 12345u;
    out.push_back(static_cast<std::uint8_t>(seed >> 24));
  }
  out.insert(out.end(), kConstantLength, std::uint8_t{100});
  return out;
}

}  // namespace driver_test
