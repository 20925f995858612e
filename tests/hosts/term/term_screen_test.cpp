// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal's cells: only what changed goes out, and colours keep to what the terminal has.
#include "hosts/term/term_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/display.h"
#include "platform/vga.h"

namespace {

using namespace hosts::term;

std::string Encode() {
  std::string out;
  EncodeChanges(out);
  return out;
}

TEST(TermScreen, SendsOnlyTheCellsThatChanged) {
  ResizeScreen(80, 25, ColourMode::kTrueColour);
  Want(3, 10, Cell{U'A', 0xAAAAAA, 0x0000AA});
  const std::string first = Encode();
  // The first time, the screen is cleared and every cell sent.
  EXPECT_EQ(first.find("\x1b[2J"), 4U);
  EXPECT_NE(first.find("\x1b[38;2;170;170;170;48;2;0;0;170mA\x1b[48;2;0;0;0m "), std::string::npos)
      << first;
  EXPECT_EQ(Encode(), "");
  Want(3, 10, Cell{U'B', 0xAAAAAA, 0x0000AA});
  // The foreground is still in the pen; the background went back to black for the cells after.
  EXPECT_EQ(Encode(), "\x1b[4;11H\x1b[48;2;0;0;170mB");
  Want(20, 0, Cell{U'\u2588', 0x55FF55, 0x123456});
  EXPECT_EQ(Encode(),
            "\x1b[21H\x1b[38;2;85;255;85m\xe2\x96\x88");  // a full block shows no background
}

TEST(TermScreen, ARunOfOneColourTakesOnePen) {
  ResizeScreen(40, 2, ColourMode::kTrueColour);
  Encode();
  for (int column = 0; column < 5; ++column) Want(1, column, Cell{U'x', 0xFFFFFF, 0x0000AA});
  Want(1, 7, Cell{U'y', 0xFFFFFF, 0x0000AA});
  // The two black blanks between are not in the pen: the cursor jumps over them.
  EXPECT_EQ(Encode(), "\x1b[2H\x1b[38;2;255;255;255;48;2;0;0;170mxxxxx\x1b[2Cy");
}

TEST(TermScreen, ANewSizeDrawsEverythingAgain) {
  ResizeScreen(10, 2, ColourMode::kTrueColour);
  Want(0, 0, Cell{U'a', 0xFFFFFF, 0});
  Encode();
  ResizeScreen(10, 2, ColourMode::kTrueColour);
  Want(0, 0, Cell{U'a', 0xFFFFFF, 0});
  EXPECT_NE(Encode().find('a'), std::string::npos);
}

// The PC's 16 text colours (the text mode's default DAC) are the terminal's 16 colours, each
// to its own: blue is the terminal's 4, brown its 3 (yellow), light grey its 7, and so on.
TEST(TermScreen, ThePcsTextColoursAreTheTerminals16) {
  constexpr int kTerminalColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (std::uint8_t c = 0; c < 16; ++c) {
    const platform::DacEntry e = platform::DefaultTextDac(platform::TextColourDacIndex(c));
    EXPECT_EQ(Nearest16(platform::DacColour(e)), kTerminalColour[c]) << "text colour " << int(c);
  }
}

TEST(TermScreen, Nearest256TakesTheCubeAndTheGreys) {
  EXPECT_EQ(Nearest256(0x000000), 16);
  EXPECT_EQ(Nearest256(0xFFFFFF), 231);
  EXPECT_EQ(Nearest256(0x5F87AF), 67);
  EXPECT_EQ(Nearest256(0x5F87B0), 67);
  EXPECT_EQ(Nearest256(0x808080), 244);
  EXPECT_EQ(Nearest256(0x0000AA), 19);
}

TEST(TermScreen, IndexedColoursGoOutAsTheTerminalsOwn) {
  ResizeScreen(4, 1, ColourMode::k256);
  Encode();
  Want(0, 1, Cell{U'a', 0xFFFFFF, 0x0000AA});
  EXPECT_EQ(Encode(), "\x1b[1;2H\x1b[38;5;231;48;5;19ma");
  ResizeScreen(4, 1, ColourMode::k16);
  Encode();
  Want(0, 1, Cell{U'a', 0xFFFF55, 0x0000AA});
  EXPECT_EQ(Encode(), "\x1b[1;2H\x1b[93;44ma");
}

TEST(TermScreen, TheCursorMovesAndHides) {
  ResizeScreen(80, 25, ColourMode::kTrueColour);
  WantCursor(CursorState{true, 3, 7, false});
  const std::string shown = Encode();
  EXPECT_NE(shown.find("\x1b[4 q\x1b[4;8H\x1b[?25h"), std::string::npos) << shown;
  EXPECT_EQ(Encode(), "");
  WantCursor(CursorState{false, 3, 7, false});
  EXPECT_EQ(Encode(), "\x1b[?25l");
}

}  // namespace
