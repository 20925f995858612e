// SPDX-License-Identifier: GPL-2.0-or-later
// The glyph scroller: the scroll text runs right to left through a 16-pixel band below the
// picture, 2 pixels a display frame, in 16x16 glyphs cut from the picture. The band is built in
// the off-screen VirtualScreen and copied to the framebuffer right after each retrace begins.
#pragma once

#include <cstdint>

namespace picture {

// The scroll band: rows 175..190, columns 20..295 of VirtualScreen and of the framebuffer.
// Text occupies columns 20..273 and new glyph columns enter at its right edge; columns 274..295
// are only ever copied from zeros.
inline constexpr int kBandTop = 175;
inline constexpr int kBandRows = 16;
inline constexpr int kBandLeft = 20;
inline constexpr int kBandTextEnd = 274;  // one past the last text column
inline constexpr int kBandShiftBytes = 274;
inline constexpr int kBandPresentBytes = 276;

// The meter's entries, blacked at the end of every frame before the meter lights them.
inline constexpr int kBlackOutFirstEntry = 160;
inline constexpr int kBlackOutLastEntry = 224;

// The off-screen buffer the band is built in (64000 bytes, the screen's layout); the program
// takes it and clears it before the show.
void UseVirtualScreen(std::uint8_t* virtual_screen);

void SetGlyphWidth(std::int16_t width);
void SetScrollStep(std::int16_t step);

// Picks the cell for a character; a character without a glyph keeps the previous one.
void GlyphOrigin(std::uint8_t character);
// The current cell's top-left pixel in the picture. Before the first character with a glyph it
// is the blank cell.
std::uint16_t GlyphX();
std::uint16_t GlyphY();

// Frames one glyph takes: round(width / step), halves away from zero; 0 for a step of 0.
std::int16_t FramesForGlyph(std::int16_t width, std::int16_t step);

// Moves the current glyph into the band, one strip a frame, each frame at a retrace; then
// returns. Does nothing when the glyph would take less than one frame.
void ScrollGlyph();

// The steps of one frame, in the order ScrollGlyph runs them around its wait for the retrace:
// ComposeBand (shift the band left by ScrollStep, then the strip of the current cell from
// glyph_column enters at the right), WaitRetrace, PresentBand (the band to the framebuffer),
// BlackOutMeter (DAC entries 160..224 black), UpdateVuMeter.
void ComposeBand(std::uint16_t glyph_column);
void PresentBand();
void BlackOutMeter();

// Returns at the start of the next vertical retrace: while a retrace is on, sleeps to its end,
// then sleeps to the start of the next one. Called during a retrace, it waits for the following.
void WaitRetrace();

// Copies count bytes in ascending address order, as count / 2 16-bit words and then, if count
// is odd, one last byte. It may copy to a lower address inside the region it reads from.
void MoveBytes(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t count);

}  // namespace picture
