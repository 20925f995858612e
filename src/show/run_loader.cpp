// SPDX-License-Identifier: GPL-2.0-or-later
#include "show/run_loader.h"

#include <cstdint>
#include <cstring>

#include "driver/driver_calls.h"
#include "driver/driver_loader.h"
#include "endscreen/end_screen.h"
#include "picture/artwork.h"
#include "picture/palette_fades.h"
#include "picture/scroller.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/vga.h"
#include "show/setup.h"

namespace show {
namespace {

constexpr const char* kDriverFile = "VORN2_2.dat";
constexpr const char* kSongFile = "VORN2_1.dat";

// The panel covers screen columns 20 to 273 and rows 10 to 166. The tag is 19 rows by 21 columns;
// the offset of 36 moves its first row from 111 to 147, so it covers columns 279 to 299 and rows
// 147 to 165.
constexpr int kPanelColumns = 254;
constexpr int kPanelRows = 157;
constexpr int kPanelScreenX = 20;
constexpr int kPanelScreenY = 10;
constexpr int kTagColumn = 261;
constexpr int kTagFirstRow = 111;
constexpr int kTagLastRow = 129;
constexpr int kTagColumns = 21;
constexpr int kTagScreenX = 279;
constexpr int kTagRowOffset = 36;
constexpr int kMeterFirstEntry = 160;
constexpr int kMeterLastEntry = 224;
constexpr std::int16_t kFirstTextIndex = 1;
constexpr std::int16_t kLastTextIndex = 253;

// Held from its taking to the process's end, never given back.
std::uint8_t* VirtualScreen = nullptr;
std::int16_t TextIndex = kFirstTextIndex;

// Both ends are included. The counter is an int because an 8-bit one could never pass 255 and the
// loop wouldn't end.
void BlackOut(int first, int last) {
  for (int i = first; i <= last; ++i) platform::WriteDac(static_cast<std::uint8_t>(i), 0, 0, 0);
}

// Picture and screen both have rows of 320 bytes. Nothing is clipped, so the caller must keep both
// rectangles inside their buffers.
void CopyRows(int picture_x, int picture_y, int rows, int columns, int screen_x, int screen_y) {
  const std::uint8_t* picture = picture::Picture();
  std::uint8_t* framebuffer = platform::Framebuffer();
  for (int r = 0; r < rows; ++r) {
    std::memcpy(framebuffer + (screen_y + r) * platform::kScreenWidth + screen_x,
                picture + (picture_y + r) * platform::kScreenWidth + picture_x,
                static_cast<std::size_t>(columns));
  }
}

// The port choice holds the hexadecimal address written as a decimal number: 220 stands for 0x220.
// For any value but 210 and 220, ConfigureDriver isn't called.
void ConfigureFromChoices() {
  const SetupChoices& c = Choices();
  std::uint16_t io_base;
  if (c.Port == 210) {
    io_base = 0x210;
  } else if (c.Port == 220) {
    io_base = 0x220;
  } else {
    return;
  }
  driver::ConfigureDriver(c.CardType, c.Speed, 1, c.Irq, io_base);
}

void ScrollLoop() {
  TextIndex = kFirstTextIndex;
  for (;;) {
    picture::SetGlyphWidth(16);
    picture::SetScrollStep(2);
    picture::GlyphOrigin(picture::ScrollText()[TextIndex]);
    picture::ScrollGlyph();
    if (++TextIndex > kLastTextIndex) TextIndex = kFirstTextIndex;
    // The key is tested only after a glyph has been scrolled, so at least one is shown and the
    // loop ends between glyphs. After index 253 the text starts again at 1.
    if (platform::KeyWaiting()) break;
  }
}

}  // namespace

void RunLoader() {
  platform::StartConsole();
  StartSetupChoices();

  RunSetup();
  platform::SetVideoMode(platform::kTextMode);

  VirtualScreen = platform::GetMemory(platform::kFramebufferSize);
  if (!VirtualScreen) platform::StopWithError(203, "VirtualScreen");
  std::memset(VirtualScreen, 0, platform::kFramebufferSize);
  picture::UseVirtualScreen(VirtualScreen);

  driver::LoadDriver(kDriverFile);
  ConfigureFromChoices();
  driver::DriverInit();
  driver::LoadModule(kSongFile);

  platform::SetVideoMode(platform::kGraphicsMode);
  // The index is set once; the DAC advances by itself after every third palette byte.
  platform::OutPort(platform::kDacWriteIndexPort, 0);
  const std::uint8_t* palette = picture::ArtPalette();
  for (std::size_t i = 0; i < picture::kArtPaletteSize; ++i) {
    platform::OutPort(platform::kDacDataPort, palette[i]);
  }
  // The order matters: entries 160 to 224 go black before SavePalette and the rest after it, so
  // the picture's colours are still in the DAC when it runs. The rows are then copied with all 256
  // entries black, which keeps the drawing unseen until FadeIn.
  BlackOut(kMeterFirstEntry, kMeterLastEntry);
  picture::SavePalette();
  BlackOut(0, 255);

  CopyRows(0, 0, kPanelRows, kPanelColumns, kPanelScreenX, kPanelScreenY);
  CopyRows(kTagColumn, kTagFirstRow, kTagLastRow - kTagFirstRow + 1, kTagColumns, kTagScreenX,
           kTagFirstRow + kTagRowOffset);

  picture::FadeIn();
  driver::StartMusic();
  ScrollLoop();

  // The music is stopped before the driver is shut down, and the driver is freed last, since the
  // earlier calls still need it.
  driver::StopMusic();
  driver::DriverDone();
  driver::FreeDriver();

  picture::SavePalette();
  picture::FadeOut();

  // The mode set clears the text screen and puts back the text colours after the fade, ready for
  // the end screen.
  platform::SetVideoMode(platform::kTextMode);
  endscreen::ShowEndScreen();
}

}  // namespace show
