// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/vga.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/trace.h"

namespace platform {
namespace {

// The cursor shape the BIOS programs for 16-line text cells.
constexpr std::uint16_t kDefaultCursorShape = 0x0D0E;

struct Vga {
  std::uint8_t mode = kTextMode;
  std::array<std::uint8_t, kFramebufferSize> framebuffer{};
  std::array<TextCell, kTextColumns * kTextRows> text{};
  std::array<DacEntry, 256> dac{};
  int cursor_row = 0;
  int cursor_column = 0;
  std::uint16_t cursor_shape = kDefaultCursorShape;
  // The DAC's port state: separate read and write indices and one component counter shared by
  // reads and writes, as on the hardware.
  std::uint8_t write_index = 0;
  std::uint8_t read_index = 0;
  int component = 0;
  // Components wait here until blue arrives, so an entry changes as a whole and a broken-off
  // triple leaves it untouched.
  std::array<std::uint8_t, 3> pending{};
};

Vga vga;

std::uint8_t& Component(DacEntry& e, int c) {
  return c == 0 ? e.red : (c == 1 ? e.green : e.blue);
}

// Shared by power-on and the switch to text mode. It restarts the component counter but leaves
// both DAC indices alone; ResetVga clears those itself.
void ResetTextMode() {
  vga.text.fill(TextCell{' ', 0x07});
  vga.cursor_row = 0;
  vga.cursor_column = 0;
  vga.cursor_shape = kDefaultCursorShape;
  for (int i = 0; i < 256; ++i) vga.dac[static_cast<std::size_t>(i)] = DefaultTextDac(i);
  vga.component = 0;
}

}  // namespace

// Index 20 has bits 2 and 4 set: red gets 42, green 21 and blue 0, which is brown. Index 63 has
// all six bits and gives 63 in each component, the 6-bit maximum.
DacEntry DefaultTextDac(int index) {
  if (index < 0 || index >= 64) return DacEntry{};
  // EGA colour bits: 0 blue, 1 green, 2 red at 2/3; 3 blue, 4 green, 5 red at 1/3.
  auto level = [index](int high_bit, int low_bit) {
    return static_cast<std::uint8_t>(((index >> high_bit) & 1) * 42 +
                                     ((index >> low_bit) & 1) * 21);
  };
  return DacEntry{level(2, 5), level(1, 4), level(0, 3)};
}

// Colour 6 goes to entry 20 for brown (42, 21, 0), where entry 6 would be dark yellow (42, 42, 0).
// The mask drops the higher bits, so 0x17 is looked up as 7.
std::uint8_t TextColourDacIndex(std::uint8_t colour) {
  static constexpr std::array<std::uint8_t, 16> kMap = {0,  1,  2,  3,  4,  5,  20, 7,
                                                        56, 57, 58, 59, 60, 61, 62, 63};
  return kMap[colour & 0x0F];
}

// Unlike SetVideoMode, this writes no mode event to the trace.
void ResetVga() {
  vga.mode = kTextMode;
  vga.framebuffer.fill(0);
  vga.write_index = 0;
  vga.read_index = 0;
  ResetTextMode();
}

// Every mode but 13h ends as text mode, and the trace gets the mode that was settled on. Entering
// graphics leaves the DAC as it was, so the caller loads its own palette.
void SetVideoMode(std::uint8_t mode) {
  vga.mode = mode;
  if (mode == kGraphicsMode) {
    vga.framebuffer.fill(0);
    vga.component = 0;
  } else {
    vga.mode = kTextMode;
    ResetTextMode();
  }
  TraceMode(vga.mode);
}

std::uint8_t VideoMode() {
  return vga.mode;
}

void OutPort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kDacWriteIndexPort:
      vga.write_index = value;
      vga.component = 0;
      break;
    case kDacReadIndexPort:
      vga.read_index = value;
      vga.component = 0;
      break;
    case kDacDataPort: {
      vga.pending[static_cast<std::size_t>(vga.component)] =
          static_cast<std::uint8_t>(value & 0x3F);
      // The third byte stores the entry, traces it and moves the index on. The index is 8 bits
      // wide, so 255 is followed by 0, and a whole palette can be sent after setting the index
      // once.
      if (++vga.component == 3) {
        vga.component = 0;
        DacEntry& e = vga.dac[vga.write_index];
        e = DacEntry{vga.pending[0], vga.pending[1], vga.pending[2]};
        TraceDac(vga.write_index, e);
        ++vga.write_index;
      }
      break;
    }
    default:
      break;
  }
}

std::uint8_t InPort(std::uint16_t port) {
  switch (port) {
    case kDacDataPort: {
      DacEntry& e = vga.dac[vga.read_index];
      // The component is read before the counter moves; after blue the read index advances and
      // also wraps from 255 to 0.
      const std::uint8_t v = Component(e, vga.component);
      if (++vga.component == 3) {
        vga.component = 0;
        ++vga.read_index;
      }
      return v;
    }
    case kInputStatusPort:
      return RetraceOnAt(Now()) ? kRetraceBit : 0;
    default:
      return 0xFF;
  }
}

// Setting the index restarts the component counter, so these three bytes land as red, green and
// blue even after an unfinished triple.
void WriteDac(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  OutPort(kDacWriteIndexPort, index);
  OutPort(kDacDataPort, red);
  OutPort(kDacDataPort, green);
  OutPort(kDacDataPort, blue);
}

DacEntry ReadDac(std::uint8_t index) {
  // This also drops a half-sent write, because reads and writes share the counter.
  OutPort(kDacReadIndexPort, index);
  DacEntry e;
  e.red = InPort(kDacDataPort);
  e.green = InPort(kDacDataPort);
  e.blue = InPort(kDacDataPort);
  return e;
}

bool InRetrace() {
  return (InPort(kInputStatusPort) & kRetraceBit) != 0;
}

void SetCursorShape(std::uint16_t shape) {
  vga.cursor_shape = shape;
}
std::uint16_t CursorShape() {
  return vga.cursor_shape;
}
bool CursorVisible() {
  const int start = (vga.cursor_shape >> 8) & 0x1F;
  const int end = vga.cursor_shape & 0x1F;
  return (vga.cursor_shape & 0x2000) == 0 && start <= end;
}

std::uint8_t* Framebuffer() {
  return vga.framebuffer.data();
}
TextCell* TextBuffer() {
  return vga.text.data();
}
int CursorRow() {
  return vga.cursor_row;
}
int CursorColumn() {
  return vga.cursor_column;
}
// Positions count from 0 here and are clamped: row 25 becomes 24, and negative values become 0.
void SetCursorPosition(int row, int column) {
  vga.cursor_row = std::clamp(row, 0, kTextRows - 1);
  vga.cursor_column = std::clamp(column, 0, kTextColumns - 1);
}

const std::array<DacEntry, 256>& DacState() {
  return vga.dac;
}

}  // namespace platform
