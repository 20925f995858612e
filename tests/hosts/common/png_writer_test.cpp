// SPDX-License-Identifier: GPL-2.0-or-later
// The PNG files the programs write (frames, screenshots) hold exactly the pixels they were
// given, written as RGB or as palette indices with their palette.
#include "hosts/common/png_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/capture_run.h"

namespace {

using vorn_test::ReadPng;

// Builds a picture of palette indices for each case, writes it once with its palette and once as
// the colours looked up in it, then reads both files back and compares them with the same expected
// pixels. A second test covers the calls the writer must refuse.
struct Case {
  const char* name;
  int width;
  int height;
  int colours;
};

// A picture of palette indices: runs, single pixels and every colour, as a display has them.
std::vector<std::uint8_t> Indices(const Case& c) {
  std::mt19937 random(static_cast<unsigned>(c.width * 7 + c.colours));
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(c.width * c.height));
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // Every seventh pixel is random and the rest follow runs of five. With 16 colours, pixels 1 to
    // 4 are 0, 5 and 6 are 1, 7 is random, 8 and 9 are 1. Both branches stay below the colour
    // count, so each index has a palette entry.
    indices[i] = static_cast<std::uint8_t>(i % 7 == 0 ? random() % static_cast<unsigned>(c.colours)
                                                      : (i / 5) % static_cast<unsigned>(c.colours));
  }
  return indices;
}

std::vector<std::uint32_t> Palette(int colours) {
  std::vector<std::uint32_t> palette;
  // The mask drops what passes 24 bits: entry 255 comes to 0x14201FB and is kept as 0x4201FB.
  for (int i = 0; i < colours; ++i) {
    // Two entries with the same colour, as a palette may have.
    palette.push_back(i == 1 ? 0x000000U
                             : static_cast<std::uint32_t>(i * 0x010305 + 0x400000) & 0xFFFFFFU);
  }
  return palette;
}

void ExpectPixels(const std::string& path, const Case& c, const std::vector<std::uint32_t>& rgb) {
  const auto image = ReadPng(path);
  ASSERT_TRUE(image) << path;
  // The size must match before the loop, whose positions come from the case and not from the
  // image.
  ASSERT_EQ(image->width, c.width);
  ASSERT_EQ(image->height, c.height);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      ASSERT_EQ(image->At(x, y), rgb[static_cast<std::size_t>(y * c.width + x)])
          << c.name << " at " << x << "," << y;
    }
  }
}

TEST(PngWriter, BothKindsHoldThePixelsTheyWereGiven) {
  const Case cases[] = {
      {"the graphics mode", 320, 200, 256},
      {"the text mode", 720, 400, 16},
      {"one colour", 3, 2, 1},
      {"one pixel", 1, 1, 2},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> indices = Indices(c);
    const std::vector<std::uint32_t> palette = Palette(c.colours);
    platform::DisplayImage image{c.width, c.height, {}};
    for (const std::uint8_t i : indices) image.pixels.push_back(palette[i]);
    const std::string dir = vorn_test::FreshDirectory(std::string("png_writer_") + c.name);

    const std::string indexed = dir + "/indexed.png";
    std::FILE* f = std::fopen(indexed.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const hosts::PalettePicture picture{c.width, c.height, indices.data(), palette.data(),
                                        c.colours};
    EXPECT_TRUE(hosts::WritePng(f, picture)) << c.name;
    // Closed before the file is read back, so that buffered bytes have reached it.
    ASSERT_EQ(std::fclose(f), 0);
    ExpectPixels(indexed, c, image.pixels);

    const std::string rgb = dir + "/rgb.png";
    EXPECT_TRUE(hosts::WritePng(rgb, image)) << c.name;
    ExpectPixels(rgb, c, image.pixels);
  }
}

TEST(PngWriter, RefusesAPaletteItCannotWrite) {
  const std::uint8_t indices[4] = {};
  const std::vector<std::uint32_t> palette(300, 0);
  const std::string dir = vorn_test::FreshDirectory("png_writer_refused");
  // Just outside the counts that fit: one-byte indices can tell at most 256 entries apart.
  for (const int colours : {0, 257}) {
    std::FILE* f = std::fopen((dir + "/refused.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(hosts::WritePng(f, hosts::PalettePicture{2, 2, indices, palette.data(), colours}))
        << colours;
    std::fclose(f);
  }
  // The first test writes a one-colour palette, so the refusal here rests on the null file.
  EXPECT_FALSE(hosts::WritePng(static_cast<std::FILE*>(nullptr),
                               hosts::PalettePicture{2, 2, indices, palette.data(), 1}));
}

}  // namespace
