// SPDX-License-Identifier: GPL-2.0-or-later
// The window drawn on the processor. The enlargement gives the same pixels as SDL's software
// renderer doing the sharp then smooth enlargement (as the window drew before, and still draws
// where the window's surface cannot take our pixels), at any window size; pieces redrawn where
// the picture changed join into the same output as a whole redraw; the changed rectangles cover
// every change; and the pictures kept up to date in place are what RenderDisplay draws.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "hosts/sdl/frame_changes.h"
#include "hosts/sdl/frame_scaling.h"
#include "platform/display.h"
#include "platform/vga.h"

namespace hosts::sdl {
void PrintTo(const Rect& r, std::ostream* out) {
  *out << r.w << "x" << r.h << " at (" << r.x << ", " << r.y << ")";
}
}  // namespace hosts::sdl

namespace {

using hosts::sdl::ChangedRects;
using hosts::sdl::GraphicsPicture;
using hosts::sdl::MarkChanged;
using hosts::sdl::OutputRect;
using hosts::sdl::PictureArea;
using hosts::sdl::PlanScaling;
using hosts::sdl::Rect;
using hosts::sdl::ResetChanges;
using hosts::sdl::ScaleInto;
using hosts::sdl::Scaling;
using hosts::sdl::SharpFactorsFor;
using hosts::sdl::TextPicture;
using hosts::sdl::TileChanges;
using hosts::sdl::UpdateGraphicsPicture;
using hosts::sdl::UpdateTextPicture;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

Picture RandomPicture(int width, int height, std::mt19937& random) {
  Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
  for (std::uint32_t& pixel : p.pixels) pixel = random() & 0xFFFFFFU;
  return p;
}

// SDL's software renderer drawing the picture into a width x height output: the whole factors
// with sharp pixels into a texture of their own, then smoothly to the 4:3 area.
std::vector<std::uint32_t> RendererOutput(const Picture& picture, int width, int height) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height), 0);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(out.data(), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  EXPECT_NE(renderer, nullptr) << SDL_GetError();
  if (renderer == nullptr) {
    SDL_FreeSurface(surface);
    return out;
  }
  SDL_Texture* texture = SDL_CreateTexture(
      renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
  SDL_UpdateTexture(texture, nullptr, picture.pixels.data(), picture.width * 4);
  const Rect a = PictureArea(width, height);
  const SDL_Rect area{a.x, a.y, a.w, a.h};
  const auto factors = SharpFactorsFor(picture.width, picture.height, a);
  SDL_Texture* source = texture;
  SDL_Texture* sharp = nullptr;
  if (factors.exact) {
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  } else if (factors.x > 1 || factors.y > 1) {
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    sharp = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                              factors.x * picture.width, factors.y * picture.height);
    SDL_SetTextureScaleMode(sharp, SDL_ScaleModeLinear);
    SDL_SetRenderTarget(renderer, sharp);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    source = sharp;
  } else {
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, source, nullptr, &area);
  SDL_RenderPresent(renderer);
  if (sharp) SDL_DestroyTexture(sharp);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  for (std::uint32_t& pixel : out) pixel &= 0xFFFFFFU;
  return out;
}

std::vector<std::uint32_t> OurOutput(Scaling& scaling, const Picture& picture, int width,
                                     int height) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height), 0);
  ScaleInto(scaling, picture.pixels.data(), scaling.area, out.data(), width);
  return out;
}

// The first pixel where two outputs differ, for the failure message.
std::string FirstDifference(const std::vector<std::uint32_t>& a,
                            const std::vector<std::uint32_t>& b, int width) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "at (%d, %d): %06X, not %06X",
                    static_cast<int>(i % static_cast<std::size_t>(width)),
                    static_cast<int>(i / static_cast<std::size_t>(width)), a[i], b[i]);
      return text;
    }
  }
  return "none";
}

struct Size {
  int width;
  int height;
};

// Window sizes: as it opens, exact multiples, wide and tall, the smallest, fullscreen on common
// screens, and odd sizes where every fraction comes out uneven.
const Size kWindowSizes[] = {{960, 720},   {1280, 960},  {1200, 600}, {1280, 1024}, {1920, 1080},
                             {2560, 1440}, {800, 600},   {641, 481},  {1000, 700},  {333, 777},
                             {320, 240},   {1279, 1001}, {1366, 768}, {720, 540},   {3840, 2160}};
// The graphics mode's picture and the text mode's.
const Size kPictureSizes[] = {{320, 200}, {720, 400}};

TEST(WindowSurface, MatchesTheSoftwareRendererAtEverySize) {
  std::mt19937 random(4711);
  for (const Size& picture_size : kPictureSizes) {
    const Picture picture = RandomPicture(picture_size.width, picture_size.height, random);
    for (const Size& window : kWindowSizes) {
      SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height) + " in " +
                   std::to_string(window.width) + "x" + std::to_string(window.height));
      Scaling scaling;
      PlanScaling(picture.width, picture.height, PictureArea(window.width, window.height), scaling);
      const auto ours = OurOutput(scaling, picture, window.width, window.height);
      const auto sdl = RendererOutput(picture, window.width, window.height);
      EXPECT_TRUE(ours == sdl) << "first difference " << FirstDifference(ours, sdl, window.width);
    }
  }
}

// Marks the pixels where `now` differs from `before`, run by run within each tile.
void FindChanges(const std::uint32_t* before, const std::uint32_t* now, TileChanges& changes) {
  for (int y = 0; y < changes.height; ++y) {
    for (int x = 0; x < changes.width;) {
      const std::size_t at = static_cast<std::size_t>(y * changes.width + x);
      if (before[at] == now[at]) {
        ++x;
        continue;
      }
      const int tile_end =
          std::min((x / changes.tile_width + 1) * changes.tile_width, changes.width);
      int end = x + 1;
      while (end < tile_end && before[at + static_cast<std::size_t>(end - x)] !=
                                   now[at + static_cast<std::size_t>(end - x)]) {
        ++end;
      }
      MarkChanged(changes, y, x, end);
      x = end;
    }
  }
}

// The picture as the show changes it: a band moved left by 2 with a new strip at its end, a few
// colours changed in a box, and single pixels here and there.
void ShowLikeChange(Picture& p, std::mt19937& random) {
  const int band_top = p.height * 7 / 8;
  const int band_bottom = std::min(p.height, band_top + p.height / 12);
  for (int y = band_top; y < band_bottom; ++y) {
    std::uint32_t* row = &p.pixels[static_cast<std::size_t>(y * p.width)];
    for (int x = p.width / 16; x < p.width * 14 / 16; ++x) row[x] = row[x + 2];
    row[p.width * 14 / 16] = random() & 0xFFFFFFU;
  }
  for (int y = p.height / 2; y < p.height / 2 + 10; ++y) {
    for (int x = p.width * 3 / 4; x < p.width * 3 / 4 + 12; ++x) {
      if (random() % 3 == 0) p.pixels[static_cast<std::size_t>(y * p.width + x)] ^= 0x102030U;
    }
  }
  for (int i = 0; i < 3; ++i) {
    p.pixels[random() % p.pixels.size()] = random() & 0xFFFFFFU;
  }
}

TEST(WindowSurface, PiecesRedrawnJoinIntoTheWhole) {
  std::mt19937 random(1991);
  for (const Size& picture_size : kPictureSizes) {
    for (const Size& window :
         {Size{960, 720}, Size{800, 600}, Size{1279, 1001}, Size{333, 777}, Size{641, 481}}) {
      SCOPED_TRACE(std::to_string(picture_size.width) + " in " + std::to_string(window.width) +
                   "x" + std::to_string(window.height));
      Picture picture = RandomPicture(picture_size.width, picture_size.height, random);
      Scaling scaling;
      PlanScaling(picture.width, picture.height, PictureArea(window.width, window.height), scaling);
      auto shown = OurOutput(scaling, picture, window.width, window.height);
      std::vector<Rect> rects;
      for (int frame = 0; frame < 6; ++frame) {
        const Picture before = picture;
        ShowLikeChange(picture, random);
        TileChanges changes;
        ResetChanges(changes, picture.width, picture.height, 8, 8);
        FindChanges(before.pixels.data(), picture.pixels.data(), changes);
        ChangedRects(changes, rects);
        ASSERT_FALSE(rects.empty());
        for (const Rect& r : rects) {
          ScaleInto(scaling, picture.pixels.data(), OutputRect(scaling, r), shown.data(),
                    window.width);
        }
        const auto whole = OurOutput(scaling, picture, window.width, window.height);
        ASSERT_TRUE(shown == whole) << "frame " << frame << ": first difference "
                                    << FirstDifference(shown, whole, window.width);
      }
    }
  }
}

bool Inside(const std::vector<Rect>& rects, int x, int y) {
  for (const Rect& r : rects) {
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
  }
  return false;
}

TEST(WindowSurface, ChangedRectsCoverEveryChange) {
  constexpr int kWidth = 320;
  constexpr int kHeight = 200;
  const struct {
    const char* what;
    std::vector<Size> changed;  // pixels changed
    std::size_t most_rects;
    int most_area;  // pixels the rectangles cover at most
  } cases[] = {
      {"nothing", {}, 0, 0},
      {"one pixel", {{100, 50}}, 1, 1},
      {"the corners, at the picture's edges", {{0, 0}, {319, 0}, {0, 199}, {319, 199}}, 4, 4},
      {"two pixels side by side in one tile", {{8, 8}, {9, 8}}, 1, 2},
      {"a short line across tiles", {{5, 40}, {6, 40}, {7, 40}, {8, 40}, {9, 40}}, 1, 5},
      {"a diagonal within a few tiles", {{3, 3}, {12, 12}, {20, 20}}, 1, 18 * 18},
      {"far apart, kept apart", {{10, 10}, {300, 190}}, 2, 2},
      {"everywhere", {}, 1, kWidth * kHeight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> before(kWidth * kHeight, 0x123456);
    std::vector<std::uint32_t> now = before;
    std::vector<Size> changed = c.changed;
    if (std::string(c.what) == "everywhere") {
      for (int y = 0; y < kHeight; y += 3) {
        for (int x = 0; x < kWidth; x += 5) changed.push_back({x, y});
      }
    }
    for (const Size& p : changed) now[static_cast<std::size_t>(p.height * kWidth + p.width)] = 1;
    TileChanges changes;
    ResetChanges(changes, kWidth, kHeight, 8, 8);
    FindChanges(before.data(), now.data(), changes);
    std::vector<Rect> rects{{1, 2, 3, 4}};
    ChangedRects(changes, rects);
    EXPECT_LE(rects.size(), c.most_rects);
    int area = 0;
    for (const Rect& r : rects) {
      EXPECT_GE(r.x, 0);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.x + r.w, kWidth);
      EXPECT_LE(r.y + r.h, kHeight);
      area += r.w * r.h;
    }
    EXPECT_LE(area, c.most_area);
    for (const Size& p : changed) {
      EXPECT_TRUE(Inside(rects, p.width, p.height)) << p.width << "," << p.height;
    }
  }
  // Tiles of the text mode's cells, where the picture's width is not a multiple of them.
  std::vector<std::uint32_t> before(723 * 400, 0);
  std::vector<std::uint32_t> now = before;
  now[399 * 723 + 722] = 7;
  now[390 * 723 + 719] = 7;
  TileChanges changes;
  ResetChanges(changes, 723, 400, 9, 16);
  FindChanges(before.data(), now.data(), changes);
  std::vector<Rect> rects;
  ChangedRects(changes, rects);
  ASSERT_EQ(rects.size(), 1U);
  EXPECT_EQ(rects[0], (Rect{719, 390, 4, 10}));
}

// The graphics mode's picture kept up to date in place: after each change of the framebuffer or
// the DAC it is what RenderDisplay draws, and the rectangles hold every pixel whose colour
// changed (a colour change reaches every row using the entry, however far from the last write).
TEST(WindowSurface, TheGraphicsPictureFollowsTheFramebufferAndTheDac) {
  platform::ResetVga();
  platform::SetVideoMode(platform::kGraphicsMode);
  std::uint8_t* fb = platform::Framebuffer();
  std::mt19937 random(1234);
  // Stripes of entries, with the meter's entries in a box and nowhere else.
  for (int i = 0; i < platform::kFramebufferSize; ++i) {
    fb[i] = static_cast<std::uint8_t>((i / platform::kScreenWidth) % 150);
  }
  for (int y = 120; y < 135; ++y) {
    for (int x = 250; x < 270; ++x)
      fb[y * platform::kScreenWidth + x] = static_cast<std::uint8_t>(160 + (x + y) % 64);
  }
  for (int i = 0; i < 256; ++i) {
    platform::WriteDac(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(random() % 64),
                       static_cast<std::uint8_t>(random() % 64),
                       static_cast<std::uint8_t>(random() % 64));
  }
  const auto change = [&](int step) {
    switch (step % 5) {
      case 0:  // the band moves
        for (int y = 175; y < 191; ++y) {
          std::uint8_t* row = fb + y * platform::kScreenWidth;
          std::memmove(row + 20, row + 22, 274);
          row[294] = static_cast<std::uint8_t>(random());
        }
        break;
      case 1:  // the meter's entries black out and light again
        for (int i = 160; i < 225; ++i) platform::WriteDac(static_cast<std::uint8_t>(i), 0, 0, 0);
        for (int i = 160; i < 160 + static_cast<int>(random() % 64); ++i) {
          platform::WriteDac(static_cast<std::uint8_t>(i), 63, 40,
                             static_cast<std::uint8_t>(i % 64));
        }
        break;
      case 2:  // an entry of the stripes changes
        platform::WriteDac(static_cast<std::uint8_t>(random() % 150), 1, 2, 3);
        break;
      case 3:  // nothing
        break;
      case 4: {  // an entry nothing uses, and an entry written as it stands
        platform::WriteDac(250, 5, 6, 7);
        const platform::DacEntry e = platform::DacState()[3];
        platform::WriteDac(3, e.red, e.green, e.blue);
        break;
      }
    }
  };
  GraphicsPicture picture;
  TileChanges changes;
  std::vector<Rect> rects;
  platform::DisplayImage expected;
  UpdateGraphicsPicture(picture, changes);
  ChangedRects(changes, rects);
  ASSERT_EQ(rects.size(), 1U);
  EXPECT_EQ(rects[0], (Rect{0, 0, 320, 200}));
  for (int step = 0; step < 25; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::vector<std::uint32_t> before = picture.image.pixels;
    change(step);
    UpdateGraphicsPicture(picture, changes);
    platform::RenderDisplay(0, expected);
    ASSERT_TRUE(picture.image.pixels == expected.pixels);
    ChangedRects(changes, rects);
    int changed = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * 320 + x);
        if (before[i] == picture.image.pixels[i]) continue;
        ++changed;
        ASSERT_TRUE(Inside(rects, x, y)) << x << "," << y;
      }
    }
    if (changed == 0) {
      EXPECT_TRUE(rects.empty());
    }
  }
}

// The text mode's picture kept up to date cell by cell: after each change it is what
// RenderDisplay draws for the same frame, the rectangles hold every pixel whose colour changed,
// and a blink of the cursor alone redraws only the cursor's lines.
TEST(WindowSurface, TheTextPictureFollowsTheTextBufferTheCursorAndTheDac) {
  platform::ResetVga();
  std::mt19937 random(77);
  for (int row = 0; row < platform::kTextRows; ++row) {
    for (int column = 0; column < platform::kTextColumns; ++column) {
      // Letters, line-drawing characters (their ninth column) and blinking attributes.
      platform::TextAt(row, column) = {
          static_cast<std::uint8_t>(random()),
          static_cast<std::uint8_t>(random() % 3 == 0 ? random() : 0x07)};
    }
  }
  // The cursor on a blank cell, in lines 13 and 14.
  platform::TextAt(12, 40) = {' ', 0x07};
  platform::SetCursorPosition(12, 40);
  platform::SetCursorShape(0x0D0E);
  const struct {
    const char* what;
    int frames;  // frames on after the change
    void (*change)(std::mt19937&);
  } steps[] = {
      {"nothing, the same phases", 1, [](std::mt19937&) {}},
      {"the cursor's phase", 8, [](std::mt19937&) {}},
      {"the blink's phase (the cursor's back where it was)", 16, [](std::mt19937&) {}},
      {"a character", 1,
       [](std::mt19937&) {
         platform::TextAt(3, 5) = {0xC4, 0x1E};
       }},
      {"the cursor moves", 1, [](std::mt19937&) { platform::SetCursorPosition(24, 79); }},
      {"the cursor's shape", 1, [](std::mt19937&) { platform::SetCursorShape(0x0010); }},
      {"the cursor hidden", 1,
       [](std::mt19937&) { platform::SetCursorShape(platform::kCursorHidden); }},
      {"the cursor shown again", 1, [](std::mt19937&) { platform::SetCursorShape(0x0D0E); }},
      {"a text colour's DAC entry", 1, [](std::mt19937&) { platform::WriteDac(1, 63, 0, 9); }},
      {"a DAC entry no text colour uses", 1,
       [](std::mt19937&) { platform::WriteDac(100, 1, 2, 3); }},
      {"a row scrolled", 1,
       [](std::mt19937& r) {
         for (int column = 0; column < platform::kTextColumns; ++column) {
           platform::TextAt(7, column) = {static_cast<std::uint8_t>(r()), 0x4F};
         }
       }},
  };
  TextPicture picture;
  TileChanges changes;
  std::vector<Rect> rects;
  platform::DisplayImage expected;
  std::int64_t frame = 0;
  UpdateTextPicture(frame, picture, changes);
  platform::RenderDisplay(frame, expected);
  ASSERT_TRUE(picture.image.pixels == expected.pixels);
  ChangedRects(changes, rects);
  ASSERT_EQ(rects.size(), 1U);
  EXPECT_EQ(rects[0], (Rect{0, 0, 720, 400}));
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const std::vector<std::uint32_t> before = picture.image.pixels;
    step.change(random);
    frame += step.frames;
    UpdateTextPicture(frame, picture, changes);
    platform::RenderDisplay(frame, expected);
    ASSERT_TRUE(picture.image.pixels == expected.pixels);
    ChangedRects(changes, rects);
    int changed = 0;
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * expected.width + x);
        if (before[i] == picture.image.pixels[i]) continue;
        ++changed;
        ASSERT_TRUE(Inside(rects, x, y)) << x << "," << y;
      }
    }
    if (changed == 0) {
      EXPECT_TRUE(rects.empty());
    }
    if (std::string(step.what) == "the cursor's phase") {
      // Only the cursor's lines.
      ASSERT_EQ(rects.size(), 1U);
      EXPECT_EQ(rects[0], (Rect{40 * 9, 12 * 16 + 13, 9, 2}));
    }
  }
}

}  // namespace
