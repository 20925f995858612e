// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "platform/vga.h"
#include "support/machine.h"

namespace {

using namespace platform;

using Vga = MachineTest;

// Puts one byte out on a port, as a program would, so that the tests go through the index and
// component counters the ports share. Results are mostly checked through DacState, which uses no
// port and so leaves those counters alone.
void Out(std::uint16_t port, std::uint8_t v) {
  OutPort(port, v);
}
// Each call takes one component from the data port and so moves the shared counter on: the order
// of calls in a test is part of what it checks.
std::uint8_t In() {
  return InPort(kDacDataPort);
}

// Six data writes fill two entries from a single index write. The mask keeps the low six bits:
// 0xFF and 0x7F become 63, 0x40 becomes 0.
TEST_F(Vga, WritesFillConsecutiveEntriesAndMaskToSixBits) {
  Out(kDacWriteIndexPort, 10);
  for (int v : {1, 2, 3, 0xFF, 0x40, 0x7F}) Out(kDacDataPort, static_cast<std::uint8_t>(v));
  EXPECT_EQ(DacState()[10], (DacEntry{1, 2, 3}));
  EXPECT_EQ(DacState()[11], (DacEntry{63, 0, 63}));
  // The write index has moved on to 12.
  Out(kDacDataPort, 9);
  Out(kDacDataPort, 8);
  Out(kDacDataPort, 7);
  EXPECT_EQ(DacState()[12], (DacEntry{9, 8, 7}));
}

// Red and green are held back until blue arrives, so after two writes the entry must still show
// its old 1, 1, 1.
TEST_F(Vga, AnEntryChangesOnlyOnceItsBlueIsIn) {
  WriteDac(5, 1, 1, 1);
  Out(kDacWriteIndexPort, 5);
  Out(kDacDataPort, 30);
  Out(kDacDataPort, 31);
  EXPECT_EQ(DacState()[5], (DacEntry{1, 1, 1}));
  Out(kDacDataPort, 32);
  EXPECT_EQ(DacState()[5], (DacEntry{30, 31, 32}));
}

TEST_F(Vga, ReadsAdvanceAfterBlueAndWrapAt255) {
  WriteDac(255, 10, 20, 30);
  WriteDac(0, 40, 50, 60);
  Out(kDacReadIndexPort, 255);
  EXPECT_EQ(In(), 10);
  EXPECT_EQ(In(), 20);
  EXPECT_EQ(In(), 30);
  EXPECT_EQ(In(), 40);  // index 0 next
  EXPECT_EQ(ReadDac(255), (DacEntry{10, 20, 30}));
}

// There is one counter for red, green and blue, but the read index and the write index are
// separate.
TEST_F(Vga, ReadAndWriteShareOneComponentCounter) {
  WriteDac(3, 11, 12, 13);
  WriteDac(4, 44, 45, 46);
  WriteDac(7, 0, 0, 0);
  // Setting either index restarts the counter.
  Out(kDacReadIndexPort, 3);
  EXPECT_EQ(In(), 11);
  // The counter restarts at red while the read index stays at entry 3.
  Out(kDacWriteIndexPort, 7);
  Out(kDacDataPort, 21);
  Out(kDacDataPort, 22);
  // The counter stands at blue: this read takes entry 3's blue and moves the read index on.
  EXPECT_EQ(In(), 13);
  // The counter is back at red, so the next write starts entry 7 again.
  Out(kDacDataPort, 31);
  Out(kDacDataPort, 32);
  Out(kDacDataPort, 33);
  // The 21 and 22 written earlier never reach the entry, because their blue was never written.
  EXPECT_EQ(DacState()[7], (DacEntry{31, 32, 33}));
  EXPECT_EQ(In(), 44);  // entry 4's red: the read index advanced after entry 3's blue
}

TEST_F(Vga, TextModeRestoresTheEgaColours) {
  SetVideoMode(kGraphicsMode);
  // Fills every entry with a colour found in none of the cases, so a leftover would show.
  for (int i = 0; i < 256; ++i) WriteDac(static_cast<std::uint8_t>(i), 1, 2, 3);
  SetVideoMode(kTextMode);
  struct Case {
    std::uint8_t colour;
    DacEntry shown;
  };
  const Case cases[] = {{0, {0, 0, 0}},     {1, {0, 0, 42}},    {2, {0, 42, 0}},
                        {3, {0, 42, 42}},   {4, {42, 0, 0}},    {5, {42, 0, 42}},
                        {6, {42, 21, 0}},   {7, {42, 42, 42}},  {8, {21, 21, 21}},
                        {9, {21, 21, 63}},  {10, {21, 63, 21}}, {12, {63, 21, 21}},
                        {14, {63, 63, 21}}, {15, {63, 63, 63}}};
  for (const Case& c : cases) {
    EXPECT_EQ(DacState()[TextColourDacIndex(c.colour)], c.shown) << int(c.colour);
  }
  // A text colour is not its own DAC index: colour 6 is shown through entry 20 and colour 8
  // through entry 56.
  EXPECT_EQ(TextColourDacIndex(6), 20);
  EXPECT_EQ(TextColourDacIndex(8), 56);
  EXPECT_EQ(DacState()[100], DacEntry{});
}

TEST_F(Vga, ModeSetsClearTheirScreens) {
  SetVideoMode(kGraphicsMode);
  Framebuffer()[12345] = 7;
  // Setting the mode that is already on must clear the screen too.
  SetVideoMode(kGraphicsMode);
  EXPECT_EQ(Framebuffer()[12345], 0);
  SetVideoMode(kTextMode);
  TextAt(3, 4) = TextCell{'x', 0x1F};
  SetCursorPosition(3, 5);
  SetCursorShape(kCursorHidden);
  SetVideoMode(kTextMode);
  EXPECT_EQ(TextAt(3, 4), (TextCell{' ', 0x07}));
  EXPECT_EQ(CursorRow(), 0);
  EXPECT_EQ(CursorColumn(), 0);
  EXPECT_TRUE(CursorVisible());
}

// The bit is counted in the shape's high byte: 0x26 has bit 5 (0x20) set, 0x05 does not.
TEST_F(Vga, CursorShapeHidesWithBitFive) {
  SetCursorShape(0x2607);
  EXPECT_FALSE(CursorVisible());
  SetCursorShape(0x0506);
  EXPECT_TRUE(CursorVisible());
}

}  // namespace
