// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal's screen as a grid of cells: what the host wants shown, what was last sent, and
// the escape sequences that bring the terminal from one to the other. Only the cells that
// differ are sent; the colours go out as 24-bit, or as the nearest of 256 or 16 colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hosts::term {

enum class ColourMode { kTrueColour, k256, k16 };

struct Cell {
  char32_t character = U' ';
  std::uint32_t foreground = 0;  // 0xRRGGBB
  std::uint32_t background = 0;
  bool operator==(const Cell&) const = default;
};

// The terminal's cursor as the text mode shows it.
struct CursorState {
  bool visible = false;
  int row = 0;
  int column = 0;
  bool block = false;  // a block rather than an underline
  bool operator==(const CursorState&) const = default;
};

// A new size: every cell is wanted blank and black, and nothing is known to be on the terminal,
// so the next encoding clears it and sends every cell that is not blank.
void ResizeScreen(int columns, int rows, ColourMode mode);
int ScreenColumns();
int ScreenRows();
ColourMode ScreenColourMode();

// Forgets what the terminal shows (after it was cleared or changed behind the host's back).
void ForgetShown();

// The cell wanted at (row, column), 0-based; outside the screen writes go nowhere.
void Want(int row, int column, const Cell& cell);
const Cell& Wanted(int row, int column);
void WantCursor(const CursorState& cursor);

// Appends to `out` what brings the terminal to the wanted cells and cursor, and takes them as
// shown. Nothing is appended when nothing differs.
void EncodeChanges(std::string& out);

// Appends one line of cells as the terminal's normal screen takes them where the cursor stands,
// each in its colours (in the screen's colour mode), then the pen reset: no position, no
// clearing. Nothing of the screen's own state changes.
void EncodeLine(const std::vector<Cell>& cells, std::string& out);

// The colour index sent for `rgb`: the nearest of the 240 colours 16..255 of a 256-colour
// terminal, or of the 16 standard ones.
std::uint8_t Nearest256(std::uint32_t rgb);
std::uint8_t Nearest16(std::uint32_t rgb);

}  // namespace hosts::term
