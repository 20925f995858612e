// SPDX-License-Identifier: GPL-2.0-or-later
// window-still: the loader's picture standing still in the window, for measuring what showing
// it costs. The artwork is put on the screen in its own palette, and the program then waits
// for a key as the show does (a look at the keyboard once per retrace) for the given number of
// seconds (default 20), or until a key is pressed.
#include <cstdlib>
#include <cstring>

#include "hosts/sdl/sdl_host.h"
#include "picture/artwork.h"
#include "picture/scroller.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/vga.h"

namespace {

platform::Ticks still_for = 20 * platform::kTicksPerSecond;

void StillPicture() {
  platform::SetVideoMode(platform::kGraphicsMode);
  std::memcpy(platform::Framebuffer(), picture::Picture(), picture::kPictureSize);
  platform::OutPort(platform::kDacWriteIndexPort, 0);
  for (std::size_t i = 0; i < picture::kArtPaletteSize; ++i) {
    platform::OutPort(platform::kDacDataPort, picture::ArtPalette()[i]);
  }
  const platform::Ticks until = platform::Now() + still_for;
  while (!platform::KeyWaiting() && platform::Now() < until) picture::WaitRetrace();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    still_for = static_cast<platform::Ticks>(std::atof(argv[1]) *
                                             static_cast<double>(platform::kTicksPerSecond));
  }
  return hosts::sdl::HostMain(1, argv, StillPicture);
}
