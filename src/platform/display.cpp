// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/display.h"

#include "platform/vga.h"

namespace platform {
namespace {

std::uint32_t Rgb(const DacEntry& e) {
  return (static_cast<std::uint32_t>(DacToByte(e.red)) << 16) |
         (static_cast<std::uint32_t>(DacToByte(e.green)) << 8) | DacToByte(e.blue);
}

void RenderGraphics(DisplayImage& image) {
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.pixels.resize(static_cast<std::size_t>(kFramebufferSize));
  std::uint32_t colours[256];
  const auto& dac = DacState();
  for (int i = 0; i < 256; ++i) colours[i] = Rgb(dac[static_cast<std::size_t>(i)]);
  const std::uint8_t* fb = Framebuffer();
  for (int i = 0; i < kFramebufferSize; ++i)
    image.pixels[static_cast<std::size_t>(i)] = colours[fb[i]];
}

// The text screen, each pixel one of `colours` (indexed by text colour number).
template <typename Pixel>
void DrawText(std::int64_t frame, const Pixel (&colours)[16], Pixel* pixels) {
  const bool blink_on = (frame / 16) % 2 == 0;
  const bool cursor_on = (frame / 8) % 2 == 0;
  const int cursor_start = (CursorShape() >> 8) & 0x1F;
  const int cursor_end = CursorShape() & 0x1F;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell cell = TextAt(row, column);
      const Pixel fg = colours[cell.attribute & 0x0F];
      const Pixel bg = colours[(cell.attribute >> 4) & 0x07];
      const bool hidden = (cell.attribute & 0x80) != 0 && !blink_on;
      const bool line_graphics = cell.character >= 0xC0 && cell.character <= 0xDF;
      const bool cursor_here =
          cursor_on && CursorVisible() && row == CursorRow() && column == CursorColumn();
      for (int y = 0; y < 16; ++y) {
        const std::uint8_t bits = kFont8x16[cell.character * 16 + y];
        Pixel* out =
            &pixels[static_cast<std::size_t>((row * 16 + y) * kTextPixelWidth + column * 9)];
        const bool cursor_line = cursor_here && y >= cursor_start && y <= cursor_end;
        for (int x = 0; x < 9; ++x) {
          bool on;
          if (x < 8) {
            on = (bits & (0x80 >> x)) != 0;
          } else {
            on = line_graphics && (bits & 0x01) != 0;
          }
          out[x] = (cursor_line || (on && !hidden)) ? fg : bg;
        }
      }
    }
  }
}

void RenderText(std::int64_t frame, DisplayImage& image) {
  image.width = kTextPixelWidth;
  image.height = kTextPixelHeight;
  image.pixels.assign(static_cast<std::size_t>(kTextPixelWidth * kTextPixelHeight), 0);
  const auto& dac = DacState();
  std::uint32_t colours[16];
  for (std::uint8_t c = 0; c < 16; ++c) colours[c] = Rgb(dac[TextColourDacIndex(c)]);
  DrawText(frame, colours, image.pixels.data());
}

}  // namespace

void RenderTextColours(std::int64_t frame, std::vector<std::uint8_t>& colours) {
  colours.resize(static_cast<std::size_t>(kTextPixelWidth * kTextPixelHeight));
  static constexpr std::uint8_t kNumbers[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                8, 9, 10, 11, 12, 13, 14, 15};
  DrawText(frame, kNumbers, colours.data());
}

void RenderDisplay(std::int64_t frame, DisplayImage& image) {
  if (VideoMode() == kGraphicsMode) {
    RenderGraphics(image);
  } else {
    RenderText(frame, image);
  }
}

}  // namespace platform
