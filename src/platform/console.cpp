// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/console.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace platform {
namespace {

std::uint8_t attribute = 0x07;
// The instant the last delay was due; back-to-back delays run from it, so a run of them lasts
// exactly their sum however late each wake-up is.
Ticks last_delay_due = -1;

void ScrollUp() {
  TextCell* cells = TextBuffer();
  std::copy(cells + kTextColumns, cells + kTextColumns * kTextRows, cells);
  std::fill(cells + kTextColumns * (kTextRows - 1), cells + kTextColumns * kTextRows,
            TextCell{' ', attribute});
}

void LineFeed() {
  int row = CursorRow() + 1;
  if (row >= kTextRows) {
    ScrollUp();
    row = kTextRows - 1;
  }
  SetCursorPosition(row, CursorColumn());
}

// Teletype output of one byte: CR, LF, BEL and BS act; every other byte is drawn.
void PutByte(std::uint8_t c) {
  switch (c) {
    case '\r':
      SetCursorPosition(CursorRow(), 0);
      return;
    case '\n':
      LineFeed();
      return;
    case 0x07:
      return;
    case 0x08:
      SetCursorPosition(CursorRow(), std::max(0, CursorColumn() - 1));
      return;
    default:
      break;
  }
  TextAt(CursorRow(), CursorColumn()) = TextCell{c, attribute};
  if (CursorColumn() + 1 >= kTextColumns) {
    SetCursorPosition(CursorRow(), 0);
    LineFeed();
  } else {
    SetCursorPosition(CursorRow(), CursorColumn() + 1);
  }
}

void Write(std::string_view cp437, bool line_end) {
  const int row = CursorRow() + 1;
  const int column = CursorColumn() + 1;
  for (const char c : cp437) PutByte(static_cast<std::uint8_t>(c));
  if (line_end) {
    PutByte('\r');
    PutByte('\n');
  }
  if (TraceOn()) {
    std::string traced(cp437);
    if (line_end) traced += '\n';
    TraceText(row, column, attribute, traced);
  }
}

}  // namespace

std::uint8_t TextAttribute() {
  return attribute;
}

void StartConsole() {
  attribute = static_cast<std::uint8_t>(TextAt(CursorRow(), CursorColumn()).attribute & 0x7F);
  last_delay_due = -1;
}

void ClearScreen() {
  std::fill(TextBuffer(), TextBuffer() + kTextColumns * kTextRows, TextCell{' ', attribute});
  SetCursorPosition(0, 0);
}

void SetTextColour(std::uint8_t k) {
  std::uint8_t a = static_cast<std::uint8_t>((attribute & 0x70) | (k & 0x0F));
  if (k > 15) a = static_cast<std::uint8_t>(a | 0x80);
  attribute = a;
}

void WriteText(std::string_view cp437) {
  Write(cp437, false);
  HonourBreak();
}

void WriteLine(std::string_view cp437) {
  Write(cp437, true);
  HonourBreak();
}

void WriteBreakMark() {
  Write("^C", true);
}

void WriteUnchecked(std::string_view cp437, bool line_end) {
  Write(cp437, line_end);
}

void DelayMs(std::uint32_t n) {
  const Ticks now = Now();
  // A delay that follows the last one at once continues from its due time.
  const bool follows =
      last_delay_due >= 0 && now >= last_delay_due && now - last_delay_due < 2 * kTicksPerMs;
  const Ticks due = (follows ? last_delay_due : now) + static_cast<Ticks>(n) * kTicksPerMs;
  SleepUntil(due);
  last_delay_due = due;
}

}  // namespace platform
