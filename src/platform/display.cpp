// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/display.h"

namespace platform {
namespace {

// Turns the current display state into pixels. RenderDisplay chooses by video mode: graphics looks
// framebuffer bytes up in a table of DAC colours, while text takes two stages. LookAtText first
// settles colours, blink and cursor into one look per cell, then DrawText paints the looks with
// the scan lines CellLine gives. RenderTextColours enters at the second stage, with looks its
// caller already has. The frame number affects only the text phases.
void RenderGraphics(DisplayImage& image) {
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.pixels.resize(static_cast<std::size_t>(kFramebufferSize));
  std::uint32_t colours[256];
  const auto& dac = DacState();
  for (int i = 0; i < 256; ++i) colours[i] = DacColour(dac[static_cast<std::size_t>(i)]);
  const std::uint8_t* fb = Framebuffer();
  for (int i = 0; i < kFramebufferSize; ++i)
    image.pixels[static_cast<std::size_t>(i)] = colours[fb[i]];
}

// The text screen, each pixel one of `colours` (indexed by text colour number).
template <typename Pixel>
void DrawText(const TextLooks& looks, const Pixel* colours, Pixel* pixels) {
  for (int i = 0; i < kTextCells; ++i) {
    const CellLook& look = looks[static_cast<std::size_t>(i)];
    const Pixel fg = colours[look.foreground];
    const Pixel bg = colours[look.background];
    // Cell 81 is row 1, column 1, so it starts at pixel 1 * 16 * 720 + 9 = 11529.
    Pixel* cell = pixels +
                  static_cast<std::ptrdiff_t>(i / kTextColumns * kCellHeight) * kTextPixelWidth +
                  i % kTextColumns * kCellWidth;
    for (int y = 0; y < kCellHeight; ++y) {
      const std::uint16_t line = CellLine(look, y);
      Pixel* out = cell + static_cast<std::ptrdiff_t>(y) * kTextPixelWidth;
      // Bit 8 is the leftmost pixel, so x = 0 shifts by 8 and x = 8 by 0.
      for (int x = 0; x < kCellWidth; ++x) out[x] = (line >> (kCellWidth - 1 - x) & 1U) ? fg : bg;
    }
  }
}

void RenderText(std::int64_t frame, DisplayImage& image) {
  image.width = kTextPixelWidth;
  image.height = kTextPixelHeight;
  image.pixels.assign(static_cast<std::size_t>(kTextPixelWidth * kTextPixelHeight), 0);
  TextLooks looks;
  LookAtText(TextPhaseAt(frame), looks);
  DrawText(looks, TextColours().data(), image.pixels.data());
}

}  // namespace

std::array<std::uint32_t, 16> TextColours() {
  std::array<std::uint32_t, 16> colours{};
  const auto& dac = DacState();
  for (std::uint8_t c = 0; c < 16; ++c) colours[c] = DacColour(dac[TextColourDacIndex(c)]);
  return colours;
}

TextPhase TextPhaseAt(std::int64_t frame) {
  // Frame 20 gives 20 / 16 = 1, odd, so blinking text is off, and 20 / 8 = 2, even, so the cursor
  // is on.
  return {(frame / 16) % 2 == 0, (frame / 8) % 2 == 0};
}

TextCursor CursorAt(TextPhase phase) {
  if (!phase.cursor_on || !CursorVisible()) return {};
  const std::uint16_t shape = CursorShape();
  return {true, CursorRow(), CursorColumn(), (shape >> 8) & 0x1F, shape & 0x1F};
}

void LookAtText(TextPhase phase, TextLooks& looks) {
  const TextCell* cells = TextBuffer();
  for (int i = 0; i < kTextCells; ++i) {
    const TextCell cell = cells[i];
    CellLook& look = looks[static_cast<std::size_t>(i)];
    look.character = cell.character;
    // Attribute 0x9E splits into foreground 14, background 1 and the blink bit.
    look.foreground = cell.attribute & 0x0F;
    look.background = (cell.attribute >> 4) & 0x07;
    look.hidden = (cell.attribute & 0x80) != 0 && !phase.blink_on;
    // First above last is an empty range, so CellLine finds no cursor line here unless the
    // cursor's cell is filled in below.
    look.cursor_first = 1;
    look.cursor_last = 0;
  }
  const TextCursor cursor = CursorAt(phase);
  // A cursor outside the text screen is dropped, as its index would miss its cell or run past the
  // array.
  if (cursor.shown && cursor.row >= 0 && cursor.row < kTextRows && cursor.column >= 0 &&
      cursor.column < kTextColumns) {
    CellLook& look = looks[static_cast<std::size_t>(cursor.row * kTextColumns + cursor.column)];
    look.cursor_first = static_cast<std::int8_t>(cursor.first_line);
    look.cursor_last = static_cast<std::int8_t>(cursor.last_line);
  }
}

std::uint16_t CellLine(const CellLook& look, int y) {
  constexpr std::uint16_t kAll = (1U << kCellWidth) - 1;
  // Tested before hidden, so the cursor still shows over a character that has blinked off.
  if (y >= look.cursor_first && y <= look.cursor_last) return kAll;
  if (look.hidden) return 0;
  const unsigned bits = kFont8x16[look.character * kCellHeight + y];
  const bool line_graphics = look.character >= 0xC0 && look.character <= 0xDF;
  // The font's 8 bits move up one to make room for the ninth column: 0xFF becomes 0x1FF for a
  // line-drawing character and 0x1FE for others.
  return static_cast<std::uint16_t>(bits << 1 | (line_graphics ? bits & 1U : 0U));
}

void RenderTextColours(const TextLooks& looks, std::vector<std::uint8_t>& colours) {
  colours.resize(static_cast<std::size_t>(kTextPixelWidth * kTextPixelHeight));
  // The identity table makes DrawText store the colour number itself instead of an RGB value.
  static constexpr std::uint8_t kNumbers[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                8, 9, 10, 11, 12, 13, 14, 15};
  DrawText(looks, kNumbers, colours.data());
}

void RenderDisplay(std::int64_t frame, DisplayImage& image) {
  // Any mode other than the graphics one is drawn as text.
  if (VideoMode() == kGraphicsMode) {
    RenderGraphics(image);
  } else {
    RenderText(frame, image);
  }
}

}  // namespace platform
