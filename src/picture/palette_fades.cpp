// SPDX-License-Identifier: GPL-2.0-or-later
#include "picture/palette_fades.h"

#include <cstddef>

#include "picture/scroller.h"
#include "platform/vga.h"

namespace picture {
namespace {

std::array<std::uint8_t, 768> saved_palette{};

// Leaves what the DAC shows on screen for kFadeHoldRetraces retraces, returning as the last of
// them begins: the next level is then written right after a retrace begins, like the first.
void HoldLevel() {
  for (int i = 0; i < kFadeHoldRetraces; ++i) WaitRetrace();
}

}  // namespace

void SavePalette() {
  platform::OutPort(platform::kDacReadIndexPort, 0);
  for (std::uint8_t& c : saved_palette) c = platform::InPort(platform::kDacDataPort);
}

void WriteFadeLevel(int level) {
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint8_t* saved = &saved_palette[3 * i];
    platform::WriteDac(static_cast<std::uint8_t>(i), FadeComponent(saved[0], level),
                       FadeComponent(saved[1], level), FadeComponent(saved[2], level));
  }
}

void FadeIn() {
  WaitRetrace();
  for (int level = 1; level <= kFadeLevels; ++level) {
    WriteFadeLevel(level);
    HoldLevel();
  }
}

void FadeOut() {
  WaitRetrace();
  for (int level = kFadeLevels; level >= 0; --level) {
    WriteFadeLevel(level);
    HoldLevel();
  }
}

const std::array<std::uint8_t, 768>& SavedPalette() {
  return saved_palette;
}

}  // namespace picture
