// SPDX-License-Identifier: GPL-2.0-or-later
// The display enlarged with sharp pixels, as emulator users know it: each output pixel is the
// display pixel under it, no blending. The window's screenshots get a 4:3 copy so, the capture
// runner's frames and video their chosen size. Where the output's width is a whole multiple of
// the display's, every display pixel takes the same number of columns.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace hosts {

// The display pixel an output pixel shows, along one axis: output pixel x of `out` shows display
// pixel x * size / out.
inline int SourcePixel(int x, int size, int out) {
  return x * size / out;
}

// `source` (width x height pixels, row by row) enlarged or reduced to out_width x out_height.
template <typename Pixel>
void ScaleSharp(const Pixel* source, int width, int height, int out_width, int out_height,
                std::vector<Pixel>& out) {
  out.resize(static_cast<std::size_t>(out_width) * static_cast<std::size_t>(out_height));
  std::vector<int> columns(static_cast<std::size_t>(out_width));
  for (int x = 0; x < out_width; ++x) {
    columns[static_cast<std::size_t>(x)] = SourcePixel(x, width, out_width);
  }
  int made_from = -1;
  for (int y = 0; y < out_height; ++y) {
    const int sy = SourcePixel(y, height, out_height);
    Pixel* row = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out_width);
    if (sy == made_from) {
      // The same display row as the row above: a copy of it.
      std::memcpy(row, row - out_width, static_cast<std::size_t>(out_width) * sizeof(Pixel));
      continue;
    }
    made_from = sy;
    const Pixel* from = source + static_cast<std::size_t>(sy) * static_cast<std::size_t>(width);
    for (int x = 0; x < out_width; ++x) row[x] = from[columns[static_cast<std::size_t>(x)]];
  }
}

// A size of the 4:3 shape the display is shown at.
struct FourByThree {
  int width = 0;
  int height = 0;
};

// The aspect-correct copy of a display `width` pixels wide: the smallest whole multiple of its
// width of at least 1280, at 4:3 (320x200 gives 1280x960, 720x400 gives 1440x1080).
constexpr FourByThree AspectCopySize(int width) {
  const int copy = (1280 + width - 1) / width * width;
  return {copy, copy * 3 / 4};
}

}  // namespace hosts
