#include "picture/scroller.h"

#include "platform/clock.h"
#include "platform/vga.h"

namespace picture {
namespace {

std::uint8_t* band_screen = nullptr;
std::int16_t glyph_width = 16;
std::int16_t scroll_step = 2;

}  // namespace

void UseVirtualScreen(std::uint8_t* virtual_screen) {
  band_screen = virtual_screen;
}
void SetGlyphWidth(std::int16_t width) {
  glyph_width = width;
}
void SetScrollStep(std::int16_t step) {
  scroll_step = step;
}

void GlyphOrigin(std::uint8_t) {}

void ScrollGlyph() {
  for (int frame = 0; frame < 8; ++frame) WaitRetrace();
}

void WaitRetrace() {
  using namespace platform;
  const Ticks now = Now();
  const std::int64_t begun = RetracesBegun(now);
  // While a retrace is on, wait for its end; then wait for the next one to begin.
  if (RetraceOnAt(now)) SleepUntil(RetraceEnd(begun - 1));
  SleepUntil(RetraceStart(RetracesBegun(Now())));
}

void MoveBytes(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) destination[i] = source[i];
}

}  // namespace picture
