// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA: the video mode, the 320x200 framebuffer, the 256-entry DAC behind its ports, the
// 80x25 text buffer with its cursor, and the vertical-retrace status.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr std::uint8_t kTextMode = 0x03;
inline constexpr std::uint8_t kGraphicsMode = 0x13;

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kFramebufferSize = kScreenWidth * kScreenHeight;  // 64000
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

inline constexpr std::uint16_t kDacReadIndexPort = 0x3C7;
inline constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kDacDataPort = 0x3C9;
inline constexpr std::uint16_t kInputStatusPort = 0x3DA;
inline constexpr std::uint8_t kRetraceBit = 0x08;

inline constexpr std::uint16_t kCursorHidden = 0x2607;

struct DacEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const DacEntry&) const = default;
};

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const TextCell&) const = default;
};

// BIOS video mode set: 3 is 80x25 colour text (screen cleared, cursor home and shown, the DAC
// reset to the text mode's 64 EGA colours); 13h is 320x200 in 256 colours (framebuffer cleared).
void SetVideoMode(std::uint8_t mode);
std::uint8_t VideoMode();

// Port access. 3C7h sets the DAC read index, 3C8h the write index, 3C9h reads or writes one
// component (6 bits; the index advances after blue); 3DAh bit 3 is the vertical retrace.
void OutPort(std::uint16_t port, std::uint8_t value);
std::uint8_t InPort(std::uint16_t port);

// One DAC entry through the ports: index to 3C8h, then red, green and blue to 3C9h.
void WriteDac(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Index to 3C7h, then three reads of 3C9h.
DacEntry ReadDac(std::uint8_t index);

bool InRetrace();

// BIOS video function 01h: start line in the high byte (bit 5 hides), end line in the low byte.
void SetCursorShape(std::uint16_t shape);
std::uint16_t CursorShape();
bool CursorVisible();

// The framebuffer at segment A000h (64000 bytes, pixel (x, y) at y * 320 + x).
std::uint8_t* Framebuffer();

// The text buffer at segment B800h, row by row.
TextCell* TextBuffer();
inline TextCell& TextAt(int row, int column) {
  return TextBuffer()[row * kTextColumns + column];
}
int CursorRow();
int CursorColumn();
void SetCursorPosition(int row, int column);

// The DAC as it stands (for the display and the trace; not through the ports).
const std::array<DacEntry, 256>& DacState();

// The DAC entry a text colour (0..15) is shown through: 0..5, 20, 7, 56..63.
std::uint8_t TextColourDacIndex(std::uint8_t colour);

// The text mode's default DAC entry i: the 64 EGA colours, black from 64 on.
DacEntry DefaultTextDac(int index);

// Puts the machine as it is at power-on, in text mode (used at start and by tests).
void ResetVga();

}  // namespace platform
