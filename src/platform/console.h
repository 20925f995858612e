// SPDX-License-Identifier: GPL-2.0-or-later
// The text console: the current attribute, output at the cursor with wrap and scroll, the
// clear, and the millisecond delay. Text is code page 437.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The console's colour byte: bits 0-3 foreground, 4-6 background, 7 blink.
std::uint8_t TextAttribute();

// Takes the start attribute from the cell under the cursor, bit 7 cleared.
void StartConsole();

// All blanks in TextAttribute; cursor to the top left.
void ClearScreen();

// Bits 0-3 := k, bits 4-6 kept, bit 7 cleared; k above 15 sets bit 7 and gives its low bits.
void SetTextColour(std::uint8_t k);

// Writes at the cursor in TextAttribute, wrapping at the right edge and scrolling at the
// bottom. WriteLine then goes to the next line's start. Both honour a pending Ctrl-Break after
// the text is written.
void WriteText(std::string_view cp437);
void WriteLine(std::string_view cp437);

// Writes "^C" and a line end, without checking for a break (the break stop's own mark).
void WriteBreakMark();
// Writes at the cursor without checking for a break (the run-time error report).
void WriteUnchecked(std::string_view cp437, bool line_end);

// Waits n milliseconds (the program sleeps; it does not spin).
void DelayMs(std::uint32_t n);

}  // namespace platform
