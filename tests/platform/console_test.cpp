// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/vga.h"
#include "support/machine.h"

namespace {

using namespace platform;

using Console = MachineTest;

// Trailing blanks are dropped, so an empty row reads as "" and spaces written at the end of a line
// cannot be seen through this.
std::string Row(int row) {
  std::string s;
  for (int c = 0; c < kTextColumns; ++c) s += static_cast<char>(TextAt(row, c).character);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Blink is bit 7 of the attribute: 0x9E without it is 0x1E.
TEST_F(Console, StartAttributeIsTheCellUnderTheCursorWithoutBlink) {
  SetCursorPosition(4, 9);
  TextAt(4, 9).attribute = 0x9E;
  StartConsole();
  EXPECT_EQ(TextAttribute(), 0x1E);
}

// The low four bits of the colour replace the foreground, and a colour above 15 sets blink. So 17
// on 0x10 gives 0x10 + 1 + 0x80 = 0x91. In the 0x97 case blink is already gone after StartConsole,
// hence 0x12.
TEST_F(Console, SetTextColourKeepsTheBackground) {
  struct Case {
    std::uint8_t start;
    std::uint8_t k;
    std::uint8_t result;
  };
  const Case cases[] = {
      {0x17, 4, 0x14}, {0x97, 2, 0x12}, {0x10, 17, 0x91}, {0x70, 31, 0xFF}, {0x4F, 0, 0x40},
  };
  for (const Case& c : cases) {
    SetCursorPosition(0, 0);
    // Must be in place before StartConsole, which picks up the attribute under the cursor.
    TextAt(0, 0).attribute = c.start;
    StartConsole();
    SetTextColour(c.k);
    EXPECT_EQ(TextAttribute(), c.result) << std::hex << int(c.start) << " " << int(c.k);
  }
}

TEST_F(Console, ClearScreenFillsWithTheAttributeAndHomesTheCursor) {
  TextAt(0, 0).attribute = 0x1F;
  StartConsole();
  // Moved away from the corner so that homing can be seen.
  SetCursorPosition(10, 10);
  ClearScreen();
  EXPECT_EQ(CursorRow(), 0);
  EXPECT_EQ(CursorColumn(), 0);
  for (int i = 0; i < kTextColumns * kTextRows; ++i) {
    ASSERT_EQ(TextBuffer()[i], (TextCell{' ', 0x1F})) << i;
  }
}

TEST_F(Console, TextWrapsAtTheRightEdge) {
  StartConsole();
  SetTextColour(3);
  // 85 characters are one full row of 80 and 5 more.
  WriteText(std::string(85, 'x'));
  EXPECT_EQ(Row(0), std::string(80, 'x'));
  EXPECT_EQ(Row(1), std::string(5, 'x'));
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(TextAt(1, 4).attribute, 0x03);
}

TEST_F(Console, WriteLineGoesToTheNextLineAndScrollsAtTheBottom) {
  StartConsole();
  // The first 24 line ends bring the cursor to row 24; the 25th has no row left and scrolls by
  // one.
  for (int i = 0; i < 25; ++i) WriteLine("line " + std::to_string(i));
  // 25 line ends from the top: the first line has scrolled away.
  EXPECT_EQ(Row(0), "line 1");
  EXPECT_EQ(Row(23), "line 24");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(CursorColumn(), 0);
  SetTextColour(4);
  WriteText("Select:");
  EXPECT_EQ(CursorColumn(), 7);
  // An empty line writes no characters but still ends the row, so "Select:" scrolls from row 24 to
  // row 23.
  WriteLine("");
  // The new bottom line is blank in the attribute of the moment.
  EXPECT_EQ(Row(23), "Select:");
  EXPECT_EQ(TextAt(24, 0), (TextCell{' ', 0x04}));
}

TEST_F(Console, WritesCodePage437BytesAsTheyAre) {
  StartConsole();
  // Bytes above 0x7F have to reach the cells unchanged, one cell each, not be read as UTF-8.
  WriteText("\xDA\xC4\xBF\xFE");
  EXPECT_EQ(TextAt(0, 0).character, 0xDA);
  EXPECT_EQ(TextAt(0, 3).character, 0xFE);
}

TEST_F(Console, DelaysRunBackToBackWithoutDrift) {
  const Ticks start = Now();
  for (int i = 0; i < 64; ++i) DelayMs(5);
  // The 64 delays of 5 ms must add up to exactly 320 ms; rounding in each call would pile up and
  // show here.
  EXPECT_EQ(Now() - start, 320 * kTicksPerMs);
}

}  // namespace
