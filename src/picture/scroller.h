// The glyph scroller: the scroll text runs right to left through a 16-pixel band below the
// picture, 2 pixels a display frame, in 16x16 glyphs cut from the picture.
#pragma once

#include <cstdint>

namespace picture {

// The off-screen buffer the band is built in (64000 bytes, the screen's layout); the program
// takes it and clears it before the show.
void UseVirtualScreen(std::uint8_t* virtual_screen);

void SetGlyphWidth(std::int16_t width);
void SetScrollStep(std::int16_t step);

// Picks the cell for a character; a character without a glyph keeps the previous one.
void GlyphOrigin(std::uint8_t character);
// Moves the current glyph into the band, one strip a frame, each frame at a retrace.
void ScrollGlyph();
// Returns at the start of the next vertical retrace.
void WaitRetrace();
// Copies count bytes upwards, as words and then a last odd byte.
void MoveBytes(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t count);

}  // namespace picture
