// SPDX-License-Identifier: GPL-2.0-or-later
#include "picture/scroller.h"

#include <array>
#include <cstring>
#include <functional>

#include "picture/artwork.h"
#include "picture/character_table.h"
#include "picture/vu_meter.h"
#include "platform/clock.h"
#include "platform/vga.h"

namespace picture {
namespace {

// Scrolls the current glyph into the band, a strip of scroll_step columns per frame. GlyphOrigin
// picks the cell, then ScrollGlyph loops: it composes off screen, waits for the retrace, copies
// the band out and redraws the meter. The cell, step and width live in file-level variables that
// persist between calls, and UseVirtualScreen must supply the buffer before anything is composed
// or presented.
constexpr int kRow = platform::kScreenWidth;

struct GlyphEntry {
  bool has_glyph = false;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

// Every byte value: its glyph's cell, or none.
constexpr std::array<GlyphEntry, 256> kGlyphs = [] {
  std::array<GlyphEntry, 256> table{};
  for (const GlyphCell& cell : kCharacterTable) {
    // The cast keeps the index in 0..255 for characters above 127. If a character is listed twice,
    // the later cell wins.
    table[static_cast<std::uint8_t>(cell.character)] = GlyphEntry{true, cell.x, cell.y};
  }
  return table;
}();

constexpr GlyphEntry kBlankCell = kGlyphs[static_cast<std::uint8_t>(' ')];
// The blank is the starting cell, so a table without one stops the build.
static_assert(kBlankCell.has_glyph);

std::uint8_t* virtual_screen = nullptr;
std::int16_t glyph_width = 16;
std::int16_t scroll_step = 2;
std::uint16_t glyph_x = kBlankCell.x;
std::uint16_t glyph_y = kBlankCell.y;
std::uint16_t glyph_column = 0;

}  // namespace

void UseVirtualScreen(std::uint8_t* screen) {
  virtual_screen = screen;
}

void SetGlyphWidth(std::int16_t width) {
  glyph_width = width;
}

void SetScrollStep(std::int16_t step) {
  scroll_step = step;
}

void GlyphOrigin(std::uint8_t character) {
  const GlyphEntry& entry = kGlyphs[character];
  if (!entry.has_glyph) return;
  glyph_x = entry.x;
  glyph_y = entry.y;
}

std::uint16_t GlyphX() {
  return glyph_x;
}

std::uint16_t GlyphY() {
  return glyph_y;
}

std::int16_t FramesForGlyph(std::int16_t width, std::int16_t step) {
  if (step == 0) return 0;
  const int n = width < 0 ? -width : width;
  const int d = step < 0 ? -step : step;
  // Adding half the divisor before dividing rounds to nearest: 16 / 3 gives (32 + 3) / 6 = 5, and
  // 15 / 2 gives (30 + 2) / 4 = 8.
  const int rounded = (2 * n + d) / (2 * d);
  return static_cast<std::int16_t>((width < 0) != (step < 0) ? -rounded : rounded);
}

void ComposeBand(std::uint16_t column) {
  const int step = scroll_step;
  std::uint8_t* band = virtual_screen + kBandTop * kRow;
  for (int r = 0; r < kBandRows; ++r) {
    std::uint8_t* row = band + r * kRow;
    // The shift must come before the strip is drawn. With step 2, columns 22..295 move to 20..293,
    // and the strip then overwrites columns 272..273.
    MoveBytes(row + kBandLeft + step, row + kBandLeft, kBandShiftBytes);
  }
  const std::uint8_t* cell = Picture() + glyph_y * kRow + glyph_x + column;
  for (int r = 0; r < kBandRows; ++r) {
    MoveBytes(cell + r * kRow, band + r * kRow + kBandTextEnd - step,
              static_cast<std::uint16_t>(step));
  }
}

void PresentBand() {
  const int first = kBandTop * kRow + kBandLeft;
  std::uint8_t* framebuffer = platform::Framebuffer();
  for (int r = 0; r < kBandRows; ++r) {
    MoveBytes(virtual_screen + first + r * kRow, framebuffer + first + r * kRow, kBandPresentBytes);
  }
}

void BlackOutMeter() {
  for (int i = kBlackOutFirstEntry; i <= kBlackOutLastEntry; ++i) {
    platform::WriteDac(static_cast<std::uint8_t>(i), 0, 0, 0);
  }
}

void ScrollGlyph() {
  const std::int16_t frames = FramesForGlyph(glyph_width, scroll_step);
  if (frames < 1) return;
  glyph_column = 0;
  for (std::int16_t frame = 0; frame < frames; ++frame) {
    // Composing before the wait leaves just the copy to do once the retrace begins.
    ComposeBand(glyph_column);
    WaitRetrace();
    PresentBand();
    // With width 16 and step 2, eight frames take columns 0, 2, ... 14.
    glyph_column = static_cast<std::uint16_t>(glyph_column + scroll_step);
    // Must precede UpdateVuMeter, which writes lit steps but never darkens one.
    BlackOutMeter();
    UpdateVuMeter();
  }
}

void WaitRetrace() {
  using platform::Now;
  using platform::RetracesBegun;
  // The retrace that is on is the last one begun; its end, then the next one's start.
  if (platform::InRetrace()) platform::SleepUntil(platform::RetraceEnd(RetracesBegun(Now()) - 1));
  // Retraces count from 0, so the number begun is the next one's index: after 0..4, it is 5.
  platform::SleepUntil(platform::RetraceStart(RetracesBegun(Now())));
}

void MoveBytes(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t count) {
  // Unless the destination starts inside the source (above its first byte), ascending words
  // give the same bytes as memmove.
  const std::less_equal<const std::uint8_t*> at_or_below;
  // std::less_equal orders even unrelated pointers, which the built-in comparison does not
  // guarantee.
  if (at_or_below(destination, source) || at_or_below(source + count, destination)) {
    std::memmove(destination, source, count);
    return;
  }
  const std::uint16_t words = count / 2;
  for (std::uint16_t i = 0; i < words; ++i) {
    // Both bytes are read before either is written, because with the destination one byte up the
    // first write would change the second.
    const std::uint8_t low = source[2 * i];
    const std::uint8_t high = source[2 * i + 1];
    destination[2 * i] = low;
    destination[2 * i + 1] = high;
  }
  if (count % 2 != 0) destination[count - 1] = source[count - 1];
}

}  // namespace picture
