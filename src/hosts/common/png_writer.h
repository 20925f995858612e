// SPDX-License-Identifier: GPL-2.0-or-later
// Writes an image as a PNG file: an RGB picture, or palette indices with their palette.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/display.h"

namespace hosts {

// The image is written as shown, 0xRRGGBB pixels to 8-bit RGB; false on failure.
bool WritePng(const std::string& path, const platform::DisplayImage& image);
// The same into an open file, which the caller closes (and so knows whether all was written).
bool WritePng(std::FILE* file, const platform::DisplayImage& image);

// A picture of palette indices (width x height bytes, row by row, each below `colours`) and its
// palette of `colours` entries (0xRRGGBB, at most 256), written as an indexed PNG with that
// palette: the same pixels as the RGB picture, at a fraction of the work and the size.
struct PalettePicture {
  int width = 0;
  int height = 0;
  const std::uint8_t* indices = nullptr;
  const std::uint32_t* palette = nullptr;
  int colours = 0;
};
bool WritePng(std::FILE* file, const PalettePicture& picture);

}  // namespace hosts
