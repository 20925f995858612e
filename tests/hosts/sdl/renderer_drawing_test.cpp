// SPDX-License-Identifier: GPL-2.0-or-later
// The window drawn with SDL's software renderer (on a surface in memory), fed as the window feeds
// it: the pictures kept up to date from the machine's display, and the rectangles where they
// changed. After a whole drawing, each frame of the show (the scroll band moving, the meter's
// colours changing) or of a text screen (the cursor blinking, a character typed) draws again
// only rows that it sends, leaves the rest of the window as it was, and leaves the window as a
// whole drawing of the same picture looks, at window sizes from the smallest to 4K.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hosts/sdl/frame_changes.h"
#include "hosts/sdl/frame_scaling.h"
#include "hosts/sdl/sdl_drawing.h"
#include "picture/artwork.h"
#include "picture/scroller.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/vga.h"

namespace {

using hosts::sdl::Rect;

// A window of SDL's software renderer in memory.
struct MemoryWindow {
  MemoryWindow(int width, int height)
      : pixels(static_cast<std::size_t>(width * height), 0x123456),
        surface(SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4,
                                                   SDL_PIXELFORMAT_RGB888)),
        renderer(SDL_CreateSoftwareRenderer(surface)) {}
  ~MemoryWindow() {
    hosts::sdl::StopRendererDrawing();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  MemoryWindow(const MemoryWindow&) = delete;
  MemoryWindow& operator=(const MemoryWindow&) = delete;
  std::vector<std::uint32_t> pixels;
  SDL_Surface* surface;
  SDL_Renderer* renderer;
};

// The picture drawn whole, as SDL's software renderer draws it (the processor's enlargement gives
// the same pixels), black bars included.
std::vector<std::uint32_t> WholeDrawing(const platform::DisplayImage& picture, int width,
                                        int height) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height), 0);
  hosts::sdl::Scaling scaling;
  hosts::sdl::PlanScaling(picture.width, picture.height, hosts::sdl::PictureArea(width, height),
                          scaling);
  hosts::sdl::ScaleInto(scaling, picture.pixels.data(), scaling.area, out.data(), width);
  return out;
}

int Difference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    most = std::max(most, d < 0 ? -d : d);
  }
  return most;
}

bool Inside(const std::vector<SDL_Rect>& rects, int x, int y) {
  return std::any_of(rects.begin(), rects.end(), [x, y](const SDL_Rect& r) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
  });
}

void SetDac(int entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  platform::OutPort(platform::kDacWriteIndexPort, static_cast<std::uint8_t>(entry));
  for (const std::uint8_t v : {r, g, b}) platform::OutPort(platform::kDacDataPort, v);
}

// The show's picture: the artwork in its palette.
void ShowPicture() {
  platform::ResetVga();
  platform::SetVideoMode(platform::kGraphicsMode);
  std::memcpy(platform::Framebuffer(), picture::Picture(), picture::kPictureSize);
  platform::OutPort(platform::kDacWriteIndexPort, 0);
  for (std::size_t i = 0; i < picture::kArtPaletteSize; ++i) {
    platform::OutPort(platform::kDacDataPort, picture::ArtPalette()[i]);
  }
}

// A frame of the show: the band moved left by 2 with new columns at its end, and the meter's
// colours changed.
void ShowFrame(std::mt19937& random) {
  std::uint8_t* screen = platform::Framebuffer();
  for (int y = picture::kBandTop; y < picture::kBandTop + picture::kBandRows; ++y) {
    std::uint8_t* row = screen + y * platform::kScreenWidth + picture::kBandLeft;
    std::memmove(row, row + 2, picture::kBandShiftBytes);
    row[picture::kBandShiftBytes] = static_cast<std::uint8_t>(random());
    row[picture::kBandShiftBytes + 1] = static_cast<std::uint8_t>(random());
  }
  for (int entry = picture::kBlackOutFirstEntry; entry < picture::kBlackOutFirstEntry + 8;
       ++entry) {
    SetDac(entry, static_cast<std::uint8_t>(random() % 64),
           static_cast<std::uint8_t>(random() % 64), static_cast<std::uint8_t>(random() % 64));
  }
}

// A text screen with a menu on it, the cursor after its question.
void TextScreen() {
  platform::ResetVga();
  platform::SetVideoMode(platform::kTextMode);
  platform::StartConsole();
  platform::ClearScreen();
  platform::SetTextColour(14);
  platform::WriteLine("  Which sound card do you have?");
  platform::SetTextColour(7);
  for (const char* line : {"", "  1  Sound Blaster", "  2  Sound Blaster Pro", "  3  PC speaker",
                           "  4  No sound", "", "  Your choice: "}) {
    platform::WriteLine(line);
  }
  platform::SetCursorPosition(7, 16);
}

struct Size {
  int width;
  int height;
};

// How far the window may lie from a whole drawing: SDL rounds the start of the smooth step in
// each piece a little differently, and a piece that starts or ends between rows that differ
// (where no rows alike are near) mixes at its edge only its own rows.
constexpr int kLevels = 16;

void PrintTo(const Size& s, std::ostream* out) {
  *out << s.width << "x" << s.height;
}

class WindowRenderer : public ::testing::TestWithParam<Size> {};

TEST_P(WindowRenderer, SoftwareRendererDrawsOnlyTheChangedRows) {
  const Size window = GetParam();
  std::mt19937 random(2024);
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text ? "text mode" : "graphics mode");
    hosts::sdl::GraphicsPicture graphics;
    hosts::sdl::TextPicture text_picture;
    hosts::sdl::TileChanges changes;
    std::vector<Rect> changed;
    std::int64_t frame = 0;
    auto update = [&]() -> const platform::DisplayImage& {
      if (text) {
        hosts::sdl::UpdateTextPicture(frame, text_picture, changes);
        return text_picture.image;
      }
      hosts::sdl::UpdateGraphicsPicture(graphics, changes);
      return graphics.image;
    };
    if (text) {
      TextScreen();
    } else {
      ShowPicture();
    }
    MemoryWindow shown(window.width, window.height);
    hosts::sdl::StartRendererDrawing(shown.renderer, nullptr);
    ASSERT_TRUE(hosts::sdl::DrawWithRenderer(update(), {}, true));
    ASSERT_TRUE(hosts::sdl::RendererIsSoftware());
    for (int step = 0; step < 6; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      if (text) {
        // The cursor's blink (every 8 frames), and a key typed.
        frame += 8;
        platform::WriteText(std::string(1, static_cast<char>('1' + step)));
      } else {
        ++frame;
        ShowFrame(random);
      }
      const platform::DisplayImage& picture = update();
      ASSERT_TRUE(changes.any);
      hosts::sdl::ChangedRects(changes, changed);
      const std::vector<std::uint32_t> before = shown.pixels;
      ASSERT_TRUE(hosts::sdl::DrawWithRenderer(picture, changed, false));
      const std::vector<SDL_Rect> sent = hosts::sdl::RendererRectsSent();
      ASSERT_FALSE(sent.empty());
      const std::vector<std::uint32_t> whole = WholeDrawing(picture, window.width, window.height);
      std::int64_t sent_pixels = 0;
      int drawn_outside = 0;
      int most = 0;
      for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
          const std::size_t at = static_cast<std::size_t>(y * window.width + x);
          const std::uint32_t now = shown.pixels[at] & 0xFFFFFFU;
          if (Inside(sent, x, y)) {
            ++sent_pixels;
          } else if (now != (before[at] & 0xFFFFFFU)) {
            ++drawn_outside;
          }
          most = std::max(most, Difference(now, whole[at]));
        }
      }
      EXPECT_EQ(drawn_outside, 0) << "drawn where nothing was sent";
      EXPECT_LE(most, kLevels) << "the window differs from a whole drawing";
      EXPECT_LT(sent_pixels, std::int64_t{window.width} * window.height / 4)
          << "most of the window drawn again";
    }
  }
}

// As the window opens, fullscreen on common screens, the smallest, odd sizes where every
// fraction comes out uneven, an exact multiple, and 4K.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowRenderer,
                         ::testing::Values(Size{960, 720}, Size{1280, 1024}, Size{1920, 1080},
                                           Size{320, 240}, Size{641, 481}, Size{1001, 751},
                                           Size{1600, 1200}, Size{3840, 2160}),
                         [](const ::testing::TestParamInfo<Size>& p) {
                           return std::to_string(p.param.width) + "x" +
                                  std::to_string(p.param.height);
                         });

}  // namespace
