// SPDX-License-Identifier: GPL-2.0-or-later
// Reading and writing the PNG files of the artwork tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artwork {

struct Rgb8 {
  std::uint8_t r;
  std::uint8_t g;
  std::uint8_t b;
};
static_assert(sizeof(Rgb8) == 3);

// An 8-bit indexed image: one palette index a pixel, rows from the top.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<Rgb8> palette;  // as stored in PLTE, 8 bits a component
};

// Reads an indexed PNG. Only 8-bit palette images are accepted; on failure returns false and
// says why in *error.
bool ReadIndexedPng(const std::string& path, IndexedImage* image, std::string* error);

bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string* error);

// Writes a truecolour PNG (rgb holds width * height pixels, row by row).
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<Rgb8>& rgb,
                 std::string* error);

// Writes a truecolour PNG with an alpha channel (rgba holds 4 bytes a pixel, row by row).
bool WriteRgbaPng(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& rgba, std::string* error);

}  // namespace artwork
